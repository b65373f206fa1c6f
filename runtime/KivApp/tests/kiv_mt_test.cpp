#include "kivapp/kiv_mt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/codepage/format.h"
#include "terminal_fixture.h"

namespace kiv::app {
namespace {

std::u16string Padded(std::u16string text, std::size_t width) {
  text.resize(std::max(width, text.size()), u' ');
  return text;
}

// A master file as the PC side prepares it: every line as long as the header, sorted keys.
std::u16string MasterText(const std::u16string& header, const std::vector<std::u16string>& keys) {
  std::u16string text = header + u"\r\n";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::u16string line = Padded(keys[i], 6) + u"\t" + kiv::text::Format(u"rec%04d", static_cast<int>(i));
    text += Padded(line, header.size()) + u"\r\n";
  }
  return text;
}

class KivMTTest : public testing::TerminalTest {
 protected:
  // Looks key up through the C interface; the record, or "-" with the result when none.
  std::u16string Find(const char16_t* path, std::u16string_view key, std::uint64_t* reads = nullptr) {
    KIVMT_HANDLE handle = KivMT_Open(path);
    if (handle == nullptr) return u"<no header>";
    char16_t out[2048];
    const std::int32_t result = KivMT_Lookup(handle, std::u16string(key).c_str(), out, 2048);
    if (reads != nullptr) *reads = handle->LinesRead();
    KivMT_Close(handle);
    return result == 1 ? std::u16string(out) : kiv::text::Format(u"-%d", result);
  }
};

TEST_F(KivMTTest, BinarySearchAgreesWithALinearScan) {
  std::mt19937 random(20240301);
  for (int n = 0; n <= 200; ++n) {
    {
      // The header line takes part in the search: its first item lies above or below every key.
      const std::u16string header = n % 3 == 0 ? u"!     \tNAME   " : u"CODE  \tNAME   ";
      std::vector<std::u16string> keys;
      for (int i = 0; i < n; ++i) keys.push_back(kiv::text::Format(u"%03d", static_cast<int>(random() % 300) + 1));
      std::sort(keys.begin(), keys.end());
      const bool withMark = (n % 2) == 0;
      WriteUtf16("MT/m.txt", MasterText(header, keys), withMark);

      const std::set<std::u16string> present(keys.begin(), keys.end());
      std::vector<std::u16string> probes{u"000", u"999", u"0", u"00", u"1000", u"", u"~"};
      for (int k = 0; k <= 302; ++k) probes.push_back(kiv::text::Format(u"%03d", k));
      const double bound = 2 * std::log2(std::max(n, 1)) + 3;
      for (const std::u16string& key : probes) {
        std::uint64_t reads = 0;
        const std::u16string found = Find(u"\\KIV\\MT\\m.txt", key, &reads);
        if (present.count(key) != 0) {
          ASSERT_EQ(found.substr(0, 7), Padded(key, 6) + u"\t") << "n=" << n << " key present";
        } else {
          ASSERT_EQ(found, u"-0") << "n=" << n << " key absent";
        }
        ASSERT_LE(static_cast<double>(reads), bound) << "n=" << n;
      }
    }
  }
}

TEST_F(KivMTTest, OneRecordAndKeysAroundIt) {
  WriteUtf16("MT/one.txt", u"CODE\tNAME\r\n4711\tWidg\r\n");
  EXPECT_EQ(Find(u"\\KIV\\MT\\one.txt", u"4711"), u"4711\tWidg");
  EXPECT_EQ(Find(u"\\KIV\\MT\\one.txt", u"0001"), u"-0");
  EXPECT_EQ(Find(u"\\KIV\\MT\\one.txt", u"9999"), u"-0");
}

TEST_F(KivMTTest, PaddedKeysMatchButKeysWithBlanksDoNot) {
  WriteUtf16("MT/pad.txt", u"CODE    \tN\r\nA1      \tx\r\nB2      \ty\r\n");
  EXPECT_EQ(Find(u"\\KIV\\MT\\pad.txt", u"B2"), u"B2      \ty");
  EXPECT_EQ(Find(u"\\KIV\\MT\\pad.txt", u"B2 "), u"-0");
  EXPECT_EQ(Find(u"\\KIV\\MT\\pad.txt", u"b2"), u"-0");  // code-unit order, letter case counts
}

TEST_F(KivMTTest, CallerBufferTooSmall) {
  WriteUtf16("MT/cap.txt", u"CODE\tNAME\r\n4711\tWidg\r\n");
  KIVMT_HANDLE handle = KivMT_Open(u"\\KIV\\MT\\cap.txt");
  ASSERT_NE(handle, nullptr);
  char16_t out[16];
  std::fill(std::begin(out), std::end(out), u'#');
  EXPECT_EQ(KivMT_Lookup(handle, u"4711", out, 9), -2);  // the record has nine characters
  EXPECT_EQ(out[0], u'\0');
  EXPECT_EQ(out[1], u'#');
  EXPECT_EQ(KivMT_Lookup(handle, u"4711", out, 10), 1);
  EXPECT_EQ(std::u16string(out), u"4711\tWidg");
  EXPECT_EQ(KivMT_Lookup(handle, u"4711", nullptr, 10), 1);
  EXPECT_EQ(KivMT_Lookup(nullptr, u"4711", out, 10), -1);
  EXPECT_EQ(KivMT_Close(handle), 0);
  EXPECT_EQ(KivMT_Close(nullptr), -1);
}

TEST_F(KivMTTest, MissingOrEmptyFilesHaveNoHeader) {
  EXPECT_EQ(KivMT_Open(u"\\KIV\\MT\\none.txt"), nullptr);
  WriteUtf16("MT/empty.txt", u"");
  EXPECT_EQ(KivMT_Open(u"\\KIV\\MT\\empty.txt"), nullptr);
  WriteUtf16("MT/gone.txt", u"CODE\r\n1   \r\n");
  KIVMT_HANDLE handle = KivMT_Open(u"\\KIV\\MT\\gone.txt");
  ASSERT_NE(handle, nullptr);
  std::filesystem::remove(HostPath("MT/gone.txt"));  // replaced by the PC between open and search
  char16_t out[16] = u"x";
  EXPECT_EQ(KivMT_Lookup(handle, u"1", out, 16), -1);
  EXPECT_EQ(out[0], u'\0');
  KivMT_Close(handle);
}

struct MalformedCase {
  const char* name;
  std::u16string text;
  std::u16string key;
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class MalformedMasterTest : public KivMTTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedMasterTest, ProbedLineOfAnotherShapeRefusesTheFile) {
  WriteUtf16("MT/bad.txt", GetParam().text);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Find(u"\\KIV\\MT\\bad.txt", GetParam().key), u"--1");
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("bad.txt"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Files, MalformedMasterTest,
    ::testing::Values(
        MalformedCase{"line feeds alone", u"CODE\tNAME\n1   \tone \n2   \ttwo \n3   \tthree\n", u"2"},
        MalformedCase{"a short record", u"CODE\tNAME \r\n1   \tone  \r\n2\ttwo\r\n3   \tthree\r\n4   \tfour \r\n", u"3"},
        MalformedCase{"a long record", u"CODE\tNAME \r\n1   \tone  \r\n2   \ttwo and more\r\n3   \tthree\r\n", u"3"},
        MalformedCase{"a last record without its line end", u"CODE\tNAME\r\nX1\tWidget", u"X1"},
        MalformedCase{"no line end within a line's room", std::u16string(3000, u'x'), u"x"}));

TEST_F(KivMTTest, ReplacedFileIsSearchedAnewAndAGoneOneIsNotFound) {
  WriteUtf16("MT/r.txt", u"CODE\tNAME\r\n4711\tWidg\r\n");
  KIVMT_HANDLE handle = KivMT_Open(u"\\KIV\\MT\\r.txt");
  ASSERT_NE(handle, nullptr);
  char16_t out[64];
  ASSERT_EQ(KivMT_Lookup(handle, u"4711", out, 64), 1);

  // Replaced as the PC side replaces files, with lines of another length.
  WriteUtf16("MT/r.new", u"CODE  \tNAME    \r\n4711  \tGadget  \r\n4712  \tWidget  \r\n");
  std::filesystem::rename(HostPath("MT/r.new"), HostPath("MT/r.txt"));
  EXPECT_EQ(KivMT_Lookup(handle, u"4712", out, 64), 1);
  EXPECT_EQ(std::u16string(out), u"4712  \tWidget  ");

  // Written anew in place, one record fewer.
  WriteUtf16("MT/r.txt", u"CODE  \tNAME    \r\n4712  \tThing   \r\n");
  EXPECT_EQ(KivMT_Lookup(handle, u"4711", out, 64), 0);
  EXPECT_EQ(KivMT_Lookup(handle, u"4712", out, 64), 1);
  EXPECT_EQ(std::u16string(out), u"4712  \tThing   ");

  std::filesystem::remove(HostPath("MT/r.txt"));
  EXPECT_EQ(KivMT_Lookup(handle, u"4712", out, 64), -1);
  KivMT_Close(handle);
}

TEST_F(KivMTTest, FieldsByNumberAndByHeaderName) {
  WriteUtf16("MT/f.txt", u"CODE\tNAME  \tPRICE\r\n4711\tWidget\t12.50\r\n");
  CKivMT master;
  master.SetFileName(u"\\KIV\\MT\\f.txt");
  ASSERT_EQ(master.GetFiledDefine(), 1);
  std::u16string record;
  ASSERT_EQ(master.Lookup(u"4711", record), 1);
  std::u16string field;
  EXPECT_EQ(master.GetFieldData(field, record, 2), 1);
  EXPECT_EQ(field, u"12.50");
  EXPECT_EQ(master.GetFieldData(field, record, u"NAME"), 1);
  EXPECT_EQ(field, u"Widget");
  EXPECT_EQ(master.GetFieldData(field, record, 3), 0);
  EXPECT_EQ(master.GetFieldData(field, record, u"COLOUR"), 0);
  EXPECT_EQ(field, u"");
}

}  // namespace
}  // namespace kiv::app
