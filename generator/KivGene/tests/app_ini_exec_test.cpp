/*
 * Builds small models in memory, has KivGene_PrintEtc write the sections made from the fields'
 * extra attributes, and compares the whole text, line ends included. A key is cut at its last dot:
 * what stands before it names a section, what follows names the entry. Each section name gets a
 * numbered list of the fields that use it, then one section per field headed by the field's id.
 * One test varies the keys of a single field, the other the order in which several fields arrive.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "gene_test_support.h"
#include "kivgene/app_ini_exec.h"
#include "kivgene/app_ini_writer.h"
#include "kivgene/control_man.h"

namespace kiv::gene {
namespace {

using testing::U8;

using ExtraSections = testing::GeneTest;

void Add(CKivGeneMan& model, int id, std::u16string name, std::map<std::u16string, std::u16string> attributes) {
  auto control = std::make_unique<CKivGene>();
  control->controlKind = id >= kFirstDisplayId ? kDisplayField : kEntryField;
  control->controlId = id;
  control->fieldName = std::move(name);
  control->extraAttributes = std::move(attributes);
  model.controls.push_back(std::move(control));
}

std::string Extra(const CKivGeneMan& model) {
  AppIniText out;
  KivGene_PrintEtc(out, model);
  return U8(out.Text());
}

TEST_F(ExtraSections, AttributeKeysGiveSectionsEntriesAndLines) {
  struct Case {
    const char* name;
    std::map<std::u16string, std::u16string> attributes;
    const char* expected;
  };
  // A section takes in the keys that start with its name, so in the nested group
  // exec.enter.run.app appears as run.app under 2003.exec.enter and as app under
  // 2003.exec.enter.run. Values go between quotes unchanged, so a value that brings its own quotes
  // ends up with two pairs.
  const Case cases[] = {
      {"program and argument of a confirmed field",
       {{u"exec.enter.app", u"\"scan.exe\""}, {u"exec.enter.arg", u"$2003"}},
       "\r\n[exec]\r\n01=2003.exec.enter\r\n"
       "\r\n[2003.exec.enter]\r\n_name=\"Item\"\r\napp=\"\"scan.exe\"\"\r\narg=\"$2003\"\r\n"},
      {"upper-case keys", {{u"Exec.Enter.App", u"x"}},
       "\r\n[exec]\r\n01=2003.exec.enter\r\n\r\n[2003.exec.enter]\r\n_name=\"Item\"\r\napp=\"x\"\r\n"},
      {"one level only", {{u"exec.app", u"x"}}, "\r\n[exec]\r\n01=2003.exec\r\n\r\n[2003.exec]\r\n_name=\"Item\"\r\napp=\"x\"\r\n"},
      {"nested group", {{u"exec.enter.app", u"a"}, {u"exec.enter.run.app", u"b"}},
       "\r\n[exec]\r\n01=2003.exec.enter\r\n02=2003.exec.enter.run\r\n"
       "\r\n[2003.exec.enter]\r\n_name=\"Item\"\r\napp=\"a\"\r\nrun.app=\"b\"\r\n"
       "\r\n[2003.exec.enter.run]\r\n_name=\"Item\"\r\napp=\"b\"\r\n"},
      {"passed-through section", {{u"prt.align", u"R"}}, "\r\n[prt]\r\n01=2003.prt\r\n\r\n[2003.prt]\r\n_name=\"Item\"\r\nalign=\"R\"\r\n"},
      {"names that are no section", {{u"my exec.app", u"x"}, {u"pr-t.a", u"y"}, {u".app", u"z"}, {u"plain", u"w"}}, ""},
      {"group without keys", {{u"exec.enter.", u"x"}}, "\r\n[exec]\r\n01=2003.exec.enter\r\n\r\n[2003.exec.enter]\r\n_name=\"Item\"\r\n"},
  };
  for (const Case& c : cases) {
    CKivGeneMan model;
    Add(model, 2003, u"Item", c.attributes);
    EXPECT_EQ(Extra(model), c.expected) << c.name;
  }
}

// Names and entries sorted without regard to case, lines sorted by key, entries of several
// fields in one list.
TEST_F(ExtraSections, SectionsAndEntriesAreSorted) {
  // The fields go in as 2002, 3001, 2001, so a list in insertion order would fail here. Prt.align
  // of 3001 has to join prt.size of 2002 under one [prt], and App has to come out as app.
  CKivGeneMan model;
  Add(model, 2002, u"Qty", {{u"prt.size", u"2"}, {u"exec.enter.set", u"Qty=1"}, {u"exec.enter.bezel", u"0"}});
  Add(model, 3001, u"Name", {{u"Prt.align", u"R"}});
  Add(model, 2001, u"Code", {{u"exec.enter.disp", u"0"}, {u"exec.enter.App", u"a.exe"}});
  EXPECT_EQ(Extra(model),
            "\r\n[exec]\r\n01=2001.exec.enter\r\n02=2002.exec.enter\r\n"
            "\r\n[2001.exec.enter]\r\n_name=\"Code\"\r\napp=\"a.exe\"\r\ndisp=\"0\"\r\n"
            "\r\n[2002.exec.enter]\r\n_name=\"Qty\"\r\nbezel=\"0\"\r\nset=\"Qty=1\"\r\n"
            "\r\n[prt]\r\n01=2002.prt\r\n02=3001.prt\r\n"
            "\r\n[2002.prt]\r\n_name=\"Qty\"\r\nsize=\"2\"\r\n"
            "\r\n[3001.prt]\r\n_name=\"Name\"\r\nalign=\"R\"\r\n");
}

}  // namespace
}  // namespace kiv::gene
