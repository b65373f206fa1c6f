#include "kivapp/kiv_htsql.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "golden_tree.h"
#include "platform/text/utf16le.h"
#include "terminal_fixture.h"

namespace kiv::app {
namespace {

constexpr const char16_t* kFile = u"\\KIV\\HTOUT\\orders.txt";
constexpr const char16_t* kCopy = u"\\KIV\\HTOUT\\orders_LOG.txt";

// _DBDef.ini as the generator writes it: Orders (CODE 6, NAME 10, QTY 4: records of 24
// characters), Empty (no section), Wide (a field wider than the store's field buffer).
constexpr char16_t kDefinitions[] =
    u"[Orders]\r\nFIELD=CODE,NAME,QTY\r\nFIELDLEN=6,10,4\r\nFIELDLENA=6,12,5\r\nTYPE=LINEAR\r\n\r\n"
    u"[Wide]\r\nFIELD=A,B\r\nFIELDLEN=300,1\r\nFIELDLENA=300,1\r\nTYPE=LINEAR\r\n\r\n"
    u"[Master]\r\nFIELD=CODE,NAME\r\nFIELDLEN=4,4\r\nFIELDLENA=4,4\r\nTYPE=BINARY\r\n\r\n";

// A record of Orders, padded here by hand.
std::u16string Record(std::u16string code, std::u16string name, std::u16string quantity) {
  code.resize(6, u' ');
  name.resize(10, u' ');
  quantity.resize(4, u' ');
  return code + u"\t" + name + u"\t" + quantity + u"\r\n";
}

const std::u16string kThree = Record(u"A1", u"Widget", u"3") + Record(u"B2", u"Bolt", u"12") + Record(u"C3", u"Nut", u"7");

class RecordStoreTest : public testing::TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    WriteUtf16("INI/_DBDef.ini", kDefinitions);
    MakeDir("device/KIV/HTOUT");
    ASSERT_EQ(store_.Connect(u"\\KIV\\INI\\_DBDef.ini"), 0);
  }

  std::string FileBytes(const char* relative = "HTOUT/orders.txt") { return Content(std::filesystem::path("device/KIV") / relative); }

  CKivHTSQL store_;
};

TEST_F(RecordStoreTest, LayoutFromTheDefinitionFile) {
  EXPECT_EQ(store_.SetRecordSize(u"Orders"), 24);
  EXPECT_EQ(store_.GetRecordSize(u"Orders"), 48);
  EXPECT_EQ(store_.GetRecordType(u"Orders"), u'L');
  EXPECT_EQ(store_.GetRecordType(u"Master"), u'B');
  std::int32_t offset = -1;
  std::int32_t display = -1;
  EXPECT_EQ(store_.GetFieldSize(u"Orders", u"QTY", offset, &display), 4);
  EXPECT_EQ(offset, 18);
  EXPECT_EQ(display, 5);
  EXPECT_EQ(store_.GetFieldSize(u"Orders", u"NOSUCH", offset, &display), 0);
  EXPECT_EQ(offset, 0);
  std::int32_t count = -1;
  EXPECT_EQ(store_.GetFieldCount(u"Orders", count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(store_.GetFieldName(u"Orders", 1), u"NAME");
  EXPECT_EQ(store_.GetFieldCount(u"NotLoaded", count), -1);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(store_.GetRecordSize(u"Empty"), 0);  // no section: no layout, not a bare line end
  ::testing::internal::GetCapturedStderr();
  CKivHTSQL unconnected;
  EXPECT_EQ(unconnected.Connect(u"\\KIV\\INI\\missing.ini"), -1);
}

TEST_F(RecordStoreTest, LayoutsWiderThanTheBuffersAreRefused) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(store_.SetRecordSize(u"Wide"), 0);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("[Wide]"), std::string::npos);
  EXPECT_EQ(store_.Insert(u"Wide", kFile, u"A,B", u"x\ty"), 11074);
  std::int32_t count = 0;
  EXPECT_EQ(store_.GetRecordCount(u"Wide", kFile, count), 11074);
  EXPECT_FALSE(std::filesystem::exists(HostPath("HTOUT/orders.txt")));

  // 17 fields of 259 characters make a record of 4421 characters: more than its buffer holds.
  std::u16string fields, widths;
  for (int i = 0; i < 17; ++i) {
    fields += (i > 0 ? u"," : u"") + std::u16string(1, static_cast<char16_t>(u'A' + i));
    widths += i > 0 ? u",259" : u"259";
  }
  WriteUtf16("INI/_DBDef.ini", std::u16string(kDefinitions) + u"[Long]\r\nFIELD=" + fields + u"\r\nFIELDLEN=" + widths + u"\r\n");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(store_.SetRecordSize(u"Long"), 0);
  ::testing::internal::GetCapturedStderr();
}

TEST_F(RecordStoreTest, FieldsAndRecordsReadBack) {
  WriteUtf16("HTOUT/orders.txt", kThree);
  std::int32_t count = 0;
  EXPECT_EQ(store_.GetRecordCount(u"Orders", kFile, count), 0);
  EXPECT_EQ(count, 3);
  std::u16string record;
  EXPECT_EQ(store_.GetRecordData(u"Orders", kFile, 1, record), 0);
  EXPECT_EQ(record, Record(u"B2", u"Bolt", u"12"));
  EXPECT_EQ(store_.GetFieldData(u"Orders", record, u"NAME"), u"Bolt");
  EXPECT_EQ(store_.GetFieldData(u"Orders", record, u"NOSUCH"), u"");

  char16_t buffer[kRecordBufferCharacters];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_EQ(store_.GetRecordBuf(u"Orders", kFile, 3, buffer), 0);  // past the end: untouched
  EXPECT_EQ(buffer[0], u'#');
  EXPECT_EQ(store_.GetRecordBuf(u"Orders", u"\\KIV\\HTOUT\\none.txt", 0, buffer), 11076);
  EXPECT_EQ(store_.GetRecordCount(u"Orders", u"\\KIV\\HTOUT\\none.txt", count), 0);
  EXPECT_EQ(count, 0);

  std::int32_t position = -1;
  EXPECT_EQ(store_.Select(u"Orders", kFile, u"CODE=C3", position, record), 0);
  EXPECT_EQ(position, 2 + 2 * 48);
  EXPECT_EQ(store_.Select(u"Orders", kFile, u"CODE=C3 ", position, record), 11053);  // blanks count in the value
  EXPECT_EQ(store_.Select(u"Orders", kFile, u"CODE=c3", position, record), 11053);
  EXPECT_EQ(store_.Select(u"Orders", kFile, u"NOSUCH=1", position, record), 11071);
  EXPECT_EQ(store_.Select(u"Orders", kFile, u"", position, record), 11071);

  WriteUtf16("HTOUT/orders.txt", kThree, false);  // no mark: records from byte 0
  EXPECT_EQ(store_.GetRecordData(u"Orders", kFile, 0, record), 0);
  EXPECT_EQ(record, Record(u"A1", u"Widget", u"3"));
  EXPECT_EQ(store_.Select(u"Orders", kFile, u"CODE=B2", position, record), 0);
  EXPECT_EQ(position, 48);
}

// The reader keeps the file it opened: its reads equal the store's, and a change that replaces
// the file shows only once it is opened again.
TEST_F(RecordStoreTest, AnOpenReaderReadsAsTheStoreDoes) {
  WriteUtf16("HTOUT/orders.txt", kThree);
  CKivRecordReader reader;
  EXPECT_EQ(reader.Read(0), u"") << "not open";
  EXPECT_EQ(reader.Open(store_, u"Wide", kFile), 11074) << "a refused layout";
  EXPECT_EQ(reader.Open(store_, u"Empty", kFile), 11077) << "no layout";
  EXPECT_EQ(reader.Open(store_, u"Orders", u"\\KIV\\HTOUT\\none.txt"), 11076);
  EXPECT_EQ(reader.Read(0), u"");
  ASSERT_EQ(reader.Open(store_, u"Orders", kFile), 0);
  for (const std::int32_t index : {2, 0, 1, 3, -1}) {
    std::u16string expected;
    store_.GetRecordData(u"Orders", kFile, index, expected);
    EXPECT_EQ(reader.Read(index), expected) << index;
  }
  EXPECT_EQ(reader.Read(3), u"") << "past the end";

  ASSERT_EQ(store_.DeleteRecord(u"Orders", kFile, 0), 0);
  EXPECT_EQ(reader.Read(0), Record(u"A1", u"Widget", u"3")) << "the file it opened";
  ASSERT_EQ(reader.Open(store_, u"Orders", kFile), 0);
  EXPECT_EQ(reader.Read(0), Record(u"B2", u"Bolt", u"12"));
  EXPECT_EQ(reader.Read(2), u"");
}

TEST(WhereTextTest, PairsAndValuesWithCommasOrEquals) {
  EXPECT_EQ(ParseWhere(u"CODE=A12"), (Where{{u"CODE", u"A12"}}));
  EXPECT_EQ(ParseWhere(u"CODE=1,SHOP=2"), (Where{{u"CODE", u"1"}, {u"SHOP", u"2"}}));
  EXPECT_EQ(ParseWhere(u"NAME=a,b,CODE=x=y"), (Where{{u"NAME", u"a,b"}, {u"CODE", u"x=y"}}));
  EXPECT_EQ(ParseWhere(u""), Where{});
}

// The store's operations on a file of three records (or none, or as seeded), compared with the
// golden bytes of the file they leave.
struct Operation {
  const char* name;
  std::u16string seed;  // the file's text before, with its mark; "-" for no file
  std::function<std::int32_t(CKivHTSQL&)> run;
  std::int32_t expected;
};

void PrintTo(const Operation& operation, std::ostream* out) { *out << operation.name; }

class StoreOperationTest : public RecordStoreTest, public ::testing::WithParamInterface<Operation> {};

TEST_P(StoreOperationTest, LeavesTheGoldenFile) {
  const Operation& operation = GetParam();
  if (operation.seed != u"-") WriteUtf16("HTOUT/orders.txt", operation.seed);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(operation.run(store_), operation.expected);
  ::testing::internal::GetCapturedStderr();
  testing::ExpectGoldenTree(HostPath("HTOUT"), std::string("store/") + operation.name);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, StoreOperationTest,
    ::testing::Values(
        Operation{"insert_into_a_new_file", u"-",
                  [](CKivHTSQL& s) { return s.Insert(u"Orders", kFile, u"CODE,NAME,QTY", u"D4\tGear\t5"); }, 0},
        Operation{"insert_twice_one_mark", u"-",
                  [](CKivHTSQL& s) {
                    return s.Insert(u"Orders", kFile, u"QTY,CODE", u"5\tD4") + s.Insert(u"Orders", kFile, u"NAME", u"Gear");
                  },
                  0},
        Operation{"insert_cuts_to_the_width_never_inside_a_pair", u"-",
                  [](CKivHTSQL& s) {
                    // Ten characters of NAME end in the first half of a surrogate pair.
                    return s.Insert(u"Orders", kFile, u"CODE,NAME", u"TOOLONGCODE\t123456789\U0001F600x");
                  },
                  0},
        Operation{"add_a_new_key", kThree,
                  [](CKivHTSQL& s) { return s.Add(u"Orders", kFile, u"CODE=D4", u"CODE,NAME", u"D4\tGear"); }, 0},
        Operation{"add_an_existing_key", kThree,
                  [](CKivHTSQL& s) { return s.Add(u"Orders", kFile, u"CODE=B2", u"CODE,NAME", u"B2\tOther"); },
                  11024},
        Operation{"add_where_every_pair_must_match", kThree,
                  [](CKivHTSQL& s) {
                    const std::int32_t both = s.Add(u"Orders", kFile, Where{{u"CODE", u"B2"}, {u"NAME", u"Bolt"}},
                                                    u"CODE,NAME", u"B2\tBolt");
                    const std::int32_t one = s.Add(u"Orders", kFile, Where{{u"CODE", u"B2"}, {u"NAME", u"Screw"}},
                                                   u"CODE,NAME", u"B2\tScrew");
                    return both == 11024 ? one : -1;
                  },
                  0},
        Operation{"update_by_key_keeps_the_other_fields", kThree,
                  [](CKivHTSQL& s) { return s.Update(u"Orders", kFile, u"CODE=B2", u"QTY", u"99"); }, 0},
        Operation{"update_a_missing_key", kThree,
                  [](CKivHTSQL& s) { return s.Update(u"Orders", kFile, u"CODE=Z9", u"QTY", u"99"); }, 11034},
        Operation{"update_record_blanks_the_fields_not_named", kThree,
                  [](CKivHTSQL& s) { return s.UpdateRecord(u"Orders", kFile, 2, u"NAME", u"Washer"); }, 0},
        Operation{"update_record_past_the_end", kThree,
                  [](CKivHTSQL& s) { return s.UpdateRecord(u"Orders", kFile, 3, u"NAME", u"Washer"); }, 11032},
        Operation{"delete_the_first_match", kThree,
                  [](CKivHTSQL& s) { return s.Delete(u"Orders", kFile, u"CODE=A1"); }, 0},
        Operation{"delete_a_missing_key", kThree, [](CKivHTSQL& s) { return s.Delete(u"Orders", kFile, u"CODE=Z9"); }, 0},
        Operation{"delete_record_zero_moves_the_rest_up", kThree,
                  [](CKivHTSQL& s) { return s.DeleteRecord(u"Orders", kFile, 0); }, 0},
        Operation{"delete_the_only_record_leaves_the_mark", Record(u"A1", u"Widget", u"3"),
                  [](CKivHTSQL& s) { return s.DeleteRecord(u"Orders", kFile, 0); }, 0},
        Operation{"delete_record_past_the_end", kThree,
                  [](CKivHTSQL& s) { return s.DeleteRecord(u"Orders", kFile, 7); }, 11041},
        Operation{"select_insert_copies_the_match", kThree,
                  [](CKivHTSQL& s) { return s.SelectInsert(u"Orders", kFile, u"CODE=C3", kCopy); }, 0},
        Operation{"select_insert_of_a_missing_key", kThree,
                  [](CKivHTSQL& s) { return s.SelectInsert(u"Orders", kFile, u"CODE=Z9", kCopy); }, 11053},
        Operation{"unknown_key_field", kThree,
                  [](CKivHTSQL& s) { return s.Add(u"Orders", kFile, u"NOSUCH=1", u"CODE", u"X"); }, 11071},
        Operation{"append_cuts_a_partial_record", kThree + u"D4    \tGe",
                  [](CKivHTSQL& s) { return s.Insert(u"Orders", kFile, u"CODE", u"E5"); }, 0},
        Operation{"append_refuses_a_file_of_another_layout", u"CODE\tNAME\r\n4711\tWidg\r\n",
                  [](CKivHTSQL& s) { return s.Insert(u"Orders", kFile, u"CODE", u"E5"); }, 11010}));

TEST_F(RecordStoreTest, ReadOnlyFilesAreNotChanged) {
  WriteUtf16("HTOUT/orders.txt", kThree);
  std::filesystem::permissions(HostPath("HTOUT/orders.txt"), std::filesystem::perms::owner_read);
  const std::string before = FileBytes();
  EXPECT_EQ(store_.Insert(u"Orders", kFile, u"CODE", u"E5"), 11010);
  EXPECT_EQ(store_.Update(u"Orders", kFile, u"CODE=B2", u"QTY", u"1"), 11030);
  EXPECT_EQ(store_.DeleteRecord(u"Orders", kFile, 0), 11040);
  EXPECT_EQ(FileBytes(), before);
}

// A value would be dropped from a record that reads as stored: a name the table lacks (SETFIELD
// "NAM" for NAME), a value without a name, a field without a width. The record is refused with
// its code and a log line, and the file stays as it was.
TEST_F(RecordStoreTest, AValueWithoutItsPlaceRefusesTheRecord) {
  WriteUtf16("INI/_DBDef.ini", std::u16string(kDefinitions) +
                                   u"[Short]\r\nFIELD=A,B,C\r\nFIELDLEN=4,10\r\n\r\n"
                                   u"[Zero]\r\nFIELD=A,B\r\nFIELDLEN=4,0\r\n\r\n"
                                   u"[Letter]\r\nFIELD=A,B\r\nFIELDLEN=4,x\r\n");
  WriteUtf16("HTOUT/orders.txt", kThree);
  const std::string before = FileBytes();
  struct Case {
    const char* name;
    std::function<std::int32_t(CKivHTSQL&)> run;
    std::int32_t code;
    const char* logged;
  };
  const Case cases[] = {
      {"insert naming a field the table lacks",
       [](CKivHTSQL& s) { return s.Insert(u"Orders", kFile, u"CODE,NAM", u"D4\tGear"); }, 11072, "NAM"},
      {"a value behind the last name", [](CKivHTSQL& s) { return s.Insert(u"Orders", kFile, u"CODE", u"D4\tGear"); },
       11072, "value 2"},
      {"add", [](CKivHTSQL& s) { return s.Add(u"Orders", kFile, u"CODE=D4", u"CODE,NAM", u"D4\tGear"); }, 11072, "NAM"},
      {"update by key", [](CKivHTSQL& s) { return s.Update(u"Orders", kFile, u"CODE=B2", u"QTYS", u"1"); }, 11072,
       "QTYS"},
      {"update by index", [](CKivHTSQL& s) { return s.UpdateRecord(u"Orders", kFile, 1, u"NAM", u"x"); }, 11072, "NAM"},
      {"fewer widths than fields", [](CKivHTSQL& s) { return s.Insert(u"Short", kFile, u"A", u"1"); }, 11074,
       "2 widths for 3 fields (C has none)"},
      {"a width of 0", [](CKivHTSQL& s) { return s.Insert(u"Zero", kFile, u"A", u"1"); }, 11074, "B has the width 0"},
      {"a width that is no number", [](CKivHTSQL& s) { return s.Insert(u"Letter", kFile, u"A", u"1"); }, 11074,
       "B has the width 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKivHTSQL store;
    ASSERT_EQ(store.Connect(u"\\KIV\\INI\\_DBDef.ini"), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(c.run(store), c.code);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_EQ(FileBytes(), before);
  }
  // An empty value behind the names loses nothing.
  EXPECT_EQ(store_.Insert(u"Orders", kFile, u"CODE", u"D4\t"), 0);
}

// The link's terminal-side move takes a data file away under another name while the screen
// runs: the next entry goes into a new file of the file's name, never into the one moved away.
TEST_F(RecordStoreTest, AFileMovedAwayIsNeverWrittenAgain) {
  ASSERT_EQ(store_.Insert(u"Orders", kFile, u"CODE", u"A1"), 0);
  std::filesystem::rename(HostPath("HTOUT/orders.txt"), HostPath("HTOUT/sent.txt"));
  std::int32_t count = -1;
  EXPECT_EQ(store_.GetRecordCount(u"Orders", kFile, count), 0);
  EXPECT_EQ(count, 0) << "the file of the name is gone";
  ASSERT_EQ(store_.Insert(u"Orders", kFile, u"CODE", u"B2"), 0);
  EXPECT_EQ(FileBytes(), "\xFF\xFE" + kiv::utf16le::ToBytes(Record(u"B2", u"", u"")));
  EXPECT_EQ(FileBytes("HTOUT/sent.txt"), "\xFF\xFE" + kiv::utf16le::ToBytes(Record(u"A1", u"", u"")));
  // Moved back over the name, it is the file of the name again.
  std::filesystem::rename(HostPath("HTOUT/sent.txt"), HostPath("HTOUT/orders.txt"));
  ASSERT_EQ(store_.Insert(u"Orders", kFile, u"CODE", u"C3"), 0);
  EXPECT_EQ(FileBytes(), "\xFF\xFE" + kiv::utf16le::ToBytes(Record(u"A1", u"", u"") + Record(u"C3", u"", u"")));
}

TEST_F(RecordStoreTest, AFileReplacedBetweenAppendsIsFollowed) {
  ASSERT_EQ(store_.Insert(u"Orders", kFile, u"CODE", u"A1"), 0);
  // The record browser deletes through a new file; the menu removes sent files.
  ASSERT_EQ(store_.DeleteRecord(u"Orders", kFile, 0), 0);
  ASSERT_EQ(store_.Insert(u"Orders", kFile, u"CODE", u"B2"), 0);
  std::filesystem::remove(HostPath("HTOUT/orders.txt"));
  ASSERT_EQ(store_.Insert(u"Orders", kFile, u"CODE", u"C3"), 0);
  EXPECT_EQ(FileBytes(), "\xFF\xFE" + kiv::utf16le::ToBytes(Record(u"C3", u"", u"")));
}

}  // namespace
}  // namespace kiv::app
