// The statements the output and select sections hand to the data server, filled as the server
// fills them and run by the sqlite3 program against tables made from the field lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "kivgene/app_ini_outputs.h"
#include "kivgene/app_ini_writer.h"
#include "kivgene/exit_codes.h"
#include "output_test_support.h"

namespace kiv::gene {
namespace {

using testing::OutputTest;
using testing::RunHostProgram;
using testing::SectionValue;
using testing::U8;

// Gives one item more than there are commas, so an empty list yields one empty item. For "a,b" the
// loop stores "a" and moves start to 2; the rest, "b", is added after the loop.
std::vector<std::string> CommaItems(const std::string& list) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (std::size_t comma = list.find(','); comma != std::string::npos; comma = list.find(',', start)) {
    items.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  items.push_back(list.substr(start));
  return items;
}

// "[a],[b]" for "a,b".
std::string Bracketed(const std::string& list) {
  std::string names;
  for (const std::string& item : CommaItems(list)) names += (names.empty() ? "[" : ",[") + item + "]";
  return names;
}

// Proves the printed statements by running them: PrintOutputs gives the section text, Fill puts
// values into a statement, Run executes it and Query reads the table back. Run and Query each
// start a new sqlite3 process, so the database file is all that carries over from one call to the
// next.
class OutputStatements : public OutputTest {
 protected:
  // Each "%s" takes the next value as an SQL string body (quotes doubled); "%%" is a percent sign.
  static std::string Fill(const std::u16string& statement, const std::vector<std::string>& values) {
    const std::string text = U8(statement);
    std::string filled;
    std::size_t next = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
      if (text[at] != '%') {
        filled += text[at];
        continue;
      }
      // A percent sign at the very end gives a zero character, which fails the check below and
      // avoids a read past the text.
      const char conversion = at + 1 < text.size() ? text[++at] : '\0';
      if (conversion == '%') {
        filled += '%';
        continue;
      }
      EXPECT_EQ(conversion, 's') << text;
      EXPECT_LT(next, values.size()) << "more placeholders than values: " << text;
      // The expectation above only records the failure and goes on, so this return keeps the loop
      // from reading past the last value.
      if (next >= values.size()) return filled;
      // O'Neil becomes O''Neil, which SQL reads back as one quote inside the literal.
      for (const char c : values[next++]) filled += c == '\'' ? std::string("''") : std::string(1, c);
    }
    EXPECT_EQ(next, values.size()) << "fewer placeholders than values: " << text;
    return filled;
  }

  std::string Database() const { return (root_ / "book.sqlite").string(); }

  void Run(const std::vector<std::string>& statements) {
    // With -bail the program stops at the first statement that fails and returns a non-zero code,
    // which the check below relies on.
    std::vector<std::string> arguments = {"sqlite3", "-bail", Database()};
    for (const std::string& statement : statements) {
      // An empty statement stays empty through Fill and is dropped here, so callers can pass ARG2
      // without testing it.
      if (!statement.empty()) arguments.push_back(statement);
    }
    EXPECT_EQ(RunHostProgram(arguments), 0) << ::testing::PrintToString(statements);
  }

  std::string Query(const std::string& statement) {
    const std::string result = (root_ / "query.txt").string();
    // Without this, a query that writes nothing could be judged by the result of the one before.
    std::filesystem::remove(result);
    // The output is in sqlite3's default form, with a bar between columns and a line feed after
    // each row.
    EXPECT_EQ(RunHostProgram({"sqlite3", "-bail", Database(), ".output " + result, statement}), 0) << statement;
    std::ifstream in(result, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::u16string PrintOutputs() {
    AppIniText out;
    EXPECT_EQ(KivGene_PrintOUTPUT(out, Model()), kOk);
    return out.Text();
  }
};

// Pairs a file type with the way its tables are named: Orders is [Orders$] for XLS and
// [Orders.csv] for CSV.
struct FileKind {
  const char16_t* type;
  std::string (*table)(const std::string& name);
};

const std::vector<FileKind> kFileKinds = {
    {u"XLS", [](const std::string& name) { return "[" + name + "$]"; }},
    {u"CSV", [](const std::string& name) { return "[" + name + ".csv]"; }},
};

TEST_F(OutputStatements, RecordInsertTakesOneValueAColumn) {
  const std::map<std::string, std::string> entered = {
      {"$2001", "O'Neil"}, {"$2002", "3"}, {"$3001", "Widget"}, {"$DATE", "20261217"}, {"$USER", "it's me"}};
  for (const FileKind& kind : kFileKinds) {
    SCOPED_TRACE(U8(kind.type));
    StartScreen();
    UseDesign(kind.type, u"REALTIME");
    UseExtraFields(u"Stamp,User", u"8,4", u"$DATE,$USER");
    AddOrderFields();
    const std::u16string text = PrintOutputs();
    std::vector<std::string> values;
    // The values follow the order of DATA while the table below takes its columns from SETFIELD,
    // so the row comes out right only if the two lists agree. An item that is not in the map makes
    // at() throw and fails the test.
    for (const std::string& item : CommaItems(U8(SectionValue(text, u"OUTPUT_01", u"DATA")))) values.push_back(entered.at(item));
    const std::string table = kind.table("Orders");
    Run({"CREATE TABLE " + table + "(" + Bracketed(U8(SectionValue(text, u"OUTPUT_01", u"SETFIELD"))) + ");",
         Fill(SectionValue(text, u"OUTPUT_01", u"ARG2"), {}), Fill(SectionValue(text, u"OUTPUT_01", u"ARG3"), values)});
    EXPECT_EQ(Query("SELECT * FROM " + table + ";"), "O'Neil|3|Widget|20261217|it's me\n");
  }
}

// The master is updated on the terminal; its records go to the log table by key and the whole
// master file replaces the sheet.
TEST_F(OutputStatements, UpdateWithLogCopiesMasterLines) {
  const std::vector<std::string> masterLine = {"O'Neil", "Widget", "20261217"};
  for (const FileKind& kind : kFileKinds) {
    SCOPED_TRACE(U8(kind.type));
    // Each file kind starts without tables or rows from the one before.
    std::filesystem::remove(Database());
    StartScreen();
    UseDesign(kind.type, u"REALTIME");
    UseExtraFields(u"Stamp", u"8", u"$DATE");
    AddOrderFields();
    Model().outputMode = u"UPDATE";
    Model().outputSheet = u"ITEM";
    Model().outputLogFlag = 1;
    const std::u16string text = PrintOutputs();
    // The steps below depend on which section fills the log and which replaces the sheet, so a
    // different mode ends the test here.
    ASSERT_EQ(SectionValue(text, u"OUTPUT_02", u"MODE"), u"SELECT_INSERT");
    ASSERT_EQ(SectionValue(text, u"OUTPUT_03", u"MODE"), u"FILE_COPY");
    const std::string item = kind.table("ITEM");
    const std::string log = kind.table("ITEM_LOG");
    // The OLD row is there to be replaced: it is missing from the final result only if the
    // statements of OUTPUT_03 clear the sheet before they insert.
    Run({"CREATE TABLE " + item + "([CODE],[NAME],[Stamp]);", "CREATE TABLE " + log + "([CODE],[NAME],[Stamp]);",
         "INSERT INTO " + item + " VALUES('OLD','gone','1');"});
    Run({Fill(SectionValue(text, u"OUTPUT_02", u"ARG2"), {}), Fill(SectionValue(text, u"OUTPUT_02", u"ARG3"), masterLine)});
    Run({Fill(SectionValue(text, u"OUTPUT_03", u"ARG2"), {}), Fill(SectionValue(text, u"OUTPUT_03", u"ARG3"), masterLine)});
    EXPECT_EQ(Query("SELECT * FROM " + log + ";"), "O'Neil|Widget|20261217\n");
    EXPECT_EQ(Query("SELECT * FROM " + item + ";"), "O'Neil|Widget|20261217\n");
  }
}

TEST_F(OutputStatements, SelectFindsTheMasterRowByItsFirstColumn) {
  CKivGene& code = AddField(kEntryField, 2001, u"CODE");
  code.selectName = u"ITEM";
  code.selectItems = {u"NAME=NAME"};
  AppIniText out;
  KivGene_PrintSELECT(out, Model());
  // These statements do not pass through Fill, so the quote in O'Neil is doubled by hand.
  Run({"CREATE TABLE [ITEM$]([CODE],[NAME],[PRICE]);", "INSERT INTO [ITEM$] VALUES('A1','Bolt','2');",
       "INSERT INTO [ITEM$] VALUES('O''Neil','Widget','12');"});
  // The whole row comes back, PRICE included, although selectItems names only NAME.
  EXPECT_EQ(Query(Fill(SectionValue(out.Text(), u"SELECT_2001", u"ARG2"), {"O'Neil"})), "O'Neil|Widget|12\n");
  // With its quotes doubled the value is compared with CODE as one text, so no row matches;
  // undoubled, its OR part would hold for every row.
  EXPECT_EQ(Query(Fill(SectionValue(out.Text(), u"SELECT_2001", u"ARG2"), {"x' OR '1'='1"})), "");
}

}  // namespace
}  // namespace kiv::gene
