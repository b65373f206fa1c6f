#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "chain_fixture.h"
#include "kivgene/exit_codes.h"
#include "kivgene/main_flow.h"
#include "kivgene/terminal_chain.h"

namespace kiv::gene {
namespace {

using testing::FailingOutput;
using At = FailingOutput::At;

// Every file of a tree with its bytes, by its path below the tree.
std::map<std::string, std::string> TreeFiles(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const std::filesystem::path& relative : testing::FilesBelow(folder)) {
    std::ifstream in(folder / relative, std::ios::binary);
    files[relative.generic_string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// The golden trees of a whole run; KIV_WRITE_GOLDEN=<folder> writes this run's trees there
// instead of comparing, for a reviewed update.
struct GoldenTree {
  const char* golden;  // below generator/KivGene/tests/golden/chain
  const char* onC;     // the tree on drive C:
};
constexpr std::array<GoldenTree, 3> kGoldenTrees{{
    {"generated_ini", "Data/SPEC"},
    {"WORK/HTSEND", "Data/WORK/HTSEND"},
    {"VUVUDUZ", "Kiv/VUVUDUZ"},
}};

class OutputChain : public testing::ChainTest {
 protected:
  std::set<std::string> Scripts() const {
    std::set<std::string> names;
    for (const char* name : {"MTRecv.scr", "PRTRcv.scr", "ApRcv9.scr", "TimeSet.scr"}) {
      if (std::filesystem::is_regular_file(Vuvuduz(name))) names.insert(name);
    }
    return names;
  }
  bool SpecHoldsIni(const std::string& type) const {
    for (const auto& file : testing::FilesBelow(GeneratedIniFolder(type))) {
      if (file.extension() == ".ini") return true;
    }
    return false;
  }
};

// A whole run of two types and a copied type, compared with the golden trees file by file,
// byte by byte, as diff -r compares them.
TEST_F(OutputChain, FullRunEqualsTheGoldenTrees) {
  ASSERT_EQ(KivGene_MakeIni(WriteDesignIni(testing::kChainDesign)), kOk);
  const char* write = std::getenv("KIV_WRITE_GOLDEN");
  for (const GoldenTree& tree : kGoldenTrees) {
    const std::map<std::string, std::string> made = TreeFiles(OnC(tree.onC));
    if (write != nullptr) {
      for (const auto& [name, bytes] : made) {
        const std::filesystem::path target = std::filesystem::path(write) / tree.golden / name;
        std::filesystem::create_directories(target.parent_path());
        std::ofstream(target, std::ios::binary) << bytes;
      }
      continue;
    }
    const std::map<std::string, std::string> golden =
        TreeFiles(testing::SourceFile(std::string("generator/KivGene/tests/golden/chain/") + tree.golden));
    ASSERT_FALSE(golden.empty()) << tree.golden;
    std::vector<std::string> madeNames;
    std::vector<std::string> goldenNames;
    for (const auto& entry : made) madeNames.push_back(entry.first);
    for (const auto& entry : golden) goldenNames.push_back(entry.first);
    EXPECT_EQ(madeNames, goldenNames) << tree.golden;
    for (const auto& [name, bytes] : golden) {
      const auto found = made.find(name);
      if (found != made.end()) {
        EXPECT_EQ(found->second, bytes) << tree.golden << "/" << name;
      }
    }
  }
}

// Each failure the chain can report, how it is provoked, and what it leaves: never INI files
// below SPEC, never a staging folder or an application transfer script of the failed type;
// the other scripts are those written before the failing step.
struct FailureCase {
  const char* name;
  std::int32_t code;
  std::function<void(testing::ChainTest&)> provoke;
  std::set<std::string> scriptsLeft;
  bool dbIniWritten;
  std::string obstacle = {};  // what the provoking step put into the type's HTSEND folder
};
void PrintTo(const FailureCase& failure, std::ostream* out) { *out << failure.name; }

class ChainFailures : public OutputChain, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ChainFailures, LeaveNoSetThatCouldBeSent) {
  const FailureCase& failure = GetParam();
  PrepareRun(testing::kChainDesign);
  ASSERT_EQ(KivGene_CreateIni(), kOk);  // a complete earlier set
  ASSERT_TRUE(std::filesystem::exists(Staging("9") / "_Menu.ini"));
  for (const char* name : {"MTRecv.scr", "PRTRcv.scr", "ApRcv9.scr", "TimeSet.scr", "KivDB.ini"})
    std::filesystem::remove(Vuvuduz(name));

  failure.provoke(*this);
  EXPECT_EQ(KivGene_CreateIni(), failure.code);
  EXPECT_FALSE(SpecHoldsIni("9"));
  EXPECT_FALSE(std::filesystem::exists(Staging("9")));
  EXPECT_EQ(Scripts(), failure.scriptsLeft);
  EXPECT_EQ(std::filesystem::exists(Vuvuduz("KivDB.ini")), failure.dbIniWritten);
  std::vector<std::filesystem::path> left = testing::FilesBelow(OnC("Data/WORK/HTSEND/9"));
  std::erase(left, std::filesystem::path(failure.obstacle));
  EXPECT_TRUE(left.empty());
}

const std::set<std::string> kBeforeAppRecv{"MTRecv.scr", "PRTRcv.scr"};

INSTANTIATE_TEST_SUITE_P(
    EveryCode, ChainFailures,
    ::testing::Values(
        FailureCase{"AppIniCreate", kAppIniCreate,
                    [](testing::ChainTest& t) {
                      std::filesystem::remove_all(t.GeneratedIniFolder("9"));
                      t.WriteOnC("Data/SPEC/Shop/9", "not a folder");
                    },
                    {}, false},
        FailureCase{"AppIniFolderInTheWay", kAppIniCreate,
                    [](testing::ChainTest& t) {
                      std::filesystem::remove(t.GeneratedIniFolder("9") / "Orders.ini");
                      std::filesystem::create_directories(t.GeneratedIniFolder("9") / "Orders.ini");
                    },
                    {}, false},
        // A line longer than the terminal reads would be cut there: the file is not written.
        FailureCase{"AppIniWrite", kAppIniWrite,
                    [](testing::ChainTest& t) {
                      std::u16string design(testing::kChainDesign);
                      const std::u16string cell = u"A=Code,ABC-1\n";
                      design.replace(design.find(cell), cell.size(),
                                     u"A=Code,ABC-1,,check_char=" + std::u16string(1100, u'X') + u"\n");
                      t.PrepareRun(design);
                    },
                    {}, false},
        // A set the staging copy could not hold (C:\Data\WORK\HTSEND\9\~INI.new\<name>.ini
        // passes 259 characters) is refused before anything of the type is written.
        FailureCase{"PathLongerThanMaxPath", kAppIniCreate,
                    [](testing::ChainTest& t) {
                      std::u16string design(testing::kChainDesign);
                      const std::u16string name = u"SHEETNAME=Orders\n";
                      design.replace(design.find(name), name.size(), u"SHEETNAME=" + std::u16string(225, u'O') + u"\n");
                      t.PrepareRun(design);
                    },
                    {}, false},
        FailureCase{"LookupSheetUnknown", kLookupSheetUnknown,
                    [](testing::ChainTest& t) {
                      t.PrepareRun(std::u16string(testing::kChainDesign) +
                                   u"[SHEET7]\nSHEETNAME=Find\nFLDCNT=1\nA=Code,1,,lookup=Nowhere\n");
                    },
                    {}, false},
        FailureCase{"OutputSheetUnknown", kOutputSheetUnknown,
                    [](testing::ChainTest& t) {
                      t.PrepareRun(std::u16string(testing::kChainDesign) +
                                   u"[SHEET7]\nSHEETNAME=Keep\nFLDCNT=1\nA=Code,1,,output=Nowhere\n");
                    },
                    {}, false},
        FailureCase{"DataTableTwice", kDataSheetTwice,
                    [](testing::ChainTest& t) {
                      // The records of the application Sales would go to the data sheet's table.
                      t.PrepareRun(std::u16string(testing::kChainDesign) +
                                   u"[SHEET7]\nSHEETNAME=Sales\nFLDCNT=1\nA=Code,1\n");
                    },
                    {}, false},
        FailureCase{"DBDefCreate", kDBDefCreate,
                    [](testing::ChainTest& t) {
                      std::filesystem::remove(t.GeneratedIniFolder("9") / "_DBDef.ini");
                      std::filesystem::create_directories(t.GeneratedIniFolder("9") / "_DBDef.ini");
                    },
                    {}, false},
        FailureCase{"DBDefWrite", kDBDefWrite,
                    [](testing::ChainTest& t) { t.FailOutput({u"_DBDef.ini", At::Close}); }, {}, false},
        FailureCase{"MTRecvCreate", kRecvScriptCreate,
                    [](testing::ChainTest& t) { std::filesystem::create_directories(t.Vuvuduz("MTRecv.scr")); },
                    {}, true},
        FailureCase{"MTRecvWrite", kRecvScriptWrite,
                    [](testing::ChainTest& t) { t.FailOutput({u"MTRecv.scr", At::Write}); }, {}, true},
        FailureCase{"MTUsedCreate", kMTUsedCreate,
                    [](testing::ChainTest& t) { t.FailOutput({u"_MTUsed.ini", At::Open}); }, {"MTRecv.scr"}, true},
        FailureCase{"MTUsedWrite", kMTUsedWrite,
                    [](testing::ChainTest& t) { t.FailOutput({u"_MTUsed.ini", At::Close}); }, {"MTRecv.scr"},
                    true},
        FailureCase{"PRTRcvCreate", kRecvScriptCreate,
                    [](testing::ChainTest& t) { t.FailOutput({u"PRTRcv.scr", At::Open}); }, {"MTRecv.scr"}, true},
        FailureCase{"PRTRcvWrite", kRecvScriptWrite,
                    [](testing::ChainTest& t) { t.FailOutput({u"PRTRcv.scr", At::Write}); }, {"MTRecv.scr"}, true},
        FailureCase{"AppRecvCreate", kAppRecvCreate,
                    [](testing::ChainTest& t) { std::filesystem::create_directories(t.Vuvuduz("ApRcv9.scr")); },
                    kBeforeAppRecv, true},
        FailureCase{"AppRecvWrite", kAppRecvWrite,
                    [](testing::ChainTest& t) { t.FailOutput({u"ApRcv9.scr", At::Close}); }, kBeforeAppRecv, true},
        FailureCase{"TimeSetCreate", kTimeSetCreate,
                    [](testing::ChainTest& t) { t.FailOutput({u"TimeSet.scr", At::Open}); }, kBeforeAppRecv, true},
        FailureCase{"TimeSetWrite", kTimeSetWrite,
                    [](testing::ChainTest& t) { t.FailOutput({u"TimeSet.scr", At::Write}); }, kBeforeAppRecv, true},
        // The earlier set stays in place until the new one is assembled; a file where the old set
        // is parked meanwhile makes the swap fail, and the earlier set must go with the failure.
        FailureCase{"StagingCopy", kStagingCopy,
                    [](testing::ChainTest& t) { t.WriteOnC("Data/WORK/HTSEND/9/~INI.old", "in the way"); },
                    {"MTRecv.scr", "PRTRcv.scr", "TimeSet.scr"}, true, "~INI.old"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kiv::gene
