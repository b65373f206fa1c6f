#include "platform/codepage/codepage.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using kiv::codepage::FromUtf16;
using kiv::codepage::ToUtf16;

// One record of Python's table: see codepage_reference.py.
struct Reference {
  static constexpr std::uint16_t kError = 0xFFFF;
  std::uint16_t count;
  std::uint16_t value[2];

  bool ok() const { return count != kError; }
  std::u16string Units() const { return std::u16string(value, value + count); }
  std::string Bytes() const {
    std::string s;
    for (int i = 0; i < count; ++i) s.push_back(static_cast<char>(value[i]));
    return s;
  }
};

constexpr std::size_t kPairBase = 256;
constexpr std::size_t kEncodeBase = kPairBase + 0x80 * 256;
constexpr std::size_t kRecords = kEncodeBase + 0x10000;

// Runs the script without a shell and waits at most a minute for it.
bool RunPython(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<Reference> PythonTable(const char* codec) {
  const char* source = std::getenv("KIV_SOURCE_DIR");
  if (source == nullptr) return {};
  const fs::path script = fs::path(source) / "platform/tests/codepage_reference.py";
  std::string dir = (fs::temp_directory_path() / "kiv-codepage-XXXXXX").string();
  if (!mkdtemp(dir.data())) return {};
  const fs::path table = fs::path(dir) / "table.bin";
  std::vector<Reference> records;
  if (RunPython({"python3", script.string(), codec, table.string()})) {
    std::ifstream in(table, std::ios::binary);
    records.resize(kRecords);
    in.read(reinterpret_cast<char*>(records.data()), static_cast<std::streamsize>(kRecords * sizeof(Reference)));
    if (!in) records.clear();
  }
  fs::remove_all(dir);
  return records;
}

std::string UnitName(unsigned u) {
  char name[8];
  std::snprintf(name, sizeof name, "U+%04X", u);
  return name;
}

std::string Hex(std::string_view bytes) {
  std::string s;
  for (unsigned char b : bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
    s += ' ';
  }
  return s;
}

// Collects disagreements and reports the first few, so a broken table gives a readable failure.
class Mismatches {
 public:
  void Add(std::string what) {
    if (++count_ <= 10) first_ += what + "\n";
  }
  void Check() const { EXPECT_EQ(count_, 0u) << first_; }

 private:
  std::size_t count_ = 0;
  std::string first_;
};

class Cp932AgainstPython : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { table_ = new std::vector<Reference>(PythonTable("cp932")); }
  static void TearDownTestSuite() { delete table_; }
  void SetUp() override { ASSERT_EQ(table_->size(), kRecords) << "python3 cp932 reference missing"; }

  // Python is strict where Windows substitutes its default character; either way the result
  // must say it is lossy and show the substitute.
  static void CheckDecode(std::string_view bytes, const Reference& ref, Mismatches& bad) {
    bool lossy = false;
    const std::u16string ours = ToUtf16(bytes, 932, &lossy);
    if (ref.ok() ? (ours != ref.Units() || lossy) : (!lossy || ours.find(u'\u30FB') == std::u16string::npos)) {
      bad.Add(Hex(bytes));
    }
  }

  static std::vector<Reference>* table_;
};
std::vector<Reference>* Cp932AgainstPython::table_ = nullptr;

TEST_F(Cp932AgainstPython, EveryByteAndBytePairDecodesAsPython) {
  Mismatches bad;
  for (unsigned b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    CheckDecode({&byte, 1}, (*table_)[b], bad);
  }
  for (unsigned lead = 0x80; lead < 0x100; ++lead) {
    for (unsigned trail = 0; trail < 0x100; ++trail) {
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      CheckDecode({pair, 2}, (*table_)[kPairBase + (lead - 0x80) * 256 + trail], bad);
    }
  }
  bad.Check();
}

TEST_F(Cp932AgainstPython, EveryUnitEncodesAsPythonOrAsWindowsPrefersIbmRows) {
  Mismatches bad;
  std::size_t ibmPreferred = 0;
  for (unsigned u = 0; u < 0x10000; ++u) {
    const std::u16string unit(1, static_cast<char16_t>(u));
    const Reference& ref = (*table_)[kEncodeBase + u];
    bool lossy = false;
    const std::string ours = FromUtf16(unit, 932, &lossy);
    if (!ref.ok()) {
      // No best fit beyond Python's: the yen sign, overline and em dash that glibc maps to 0x5C,
      // 0x7E and 0x815C stay unmappable, so that a yen sign never turns into a path separator.
      if (ours != "?" || !lossy) bad.Add(UnitName(u) + " -> " + Hex(ours));
      continue;
    }
    if (ours == ref.Bytes() && !lossy) continue;
    // Characters of the NEC-selected rows (lead 0xED, 0xEE) also stand in the IBM rows (0xFA-0xFC).
    // Windows writes the IBM code, Python the NEC one; both read back as the same character.
    const auto pyLead = static_cast<unsigned char>(ref.Bytes()[0]);
    const auto ourLead = ours.empty() ? 0 : static_cast<unsigned char>(ours[0]);
    if ((pyLead == 0xED || pyLead == 0xEE) && ourLead >= 0xFA && ourLead <= 0xFC && !lossy &&
        ToUtf16(ours, 932) == unit) {
      ++ibmPreferred;
      continue;
    }
    bad.Add(UnitName(u) + " -> " + Hex(ours) + "python " + Hex(ref.Bytes()));
  }
  bad.Check();
  EXPECT_GT(ibmPreferred, 0u);
}

TEST(Cp1252AgainstPython, EveryByteAndUnitAsPythonWithWindowsControlBytes) {
  const std::vector<Reference> table = PythonTable("cp1252");
  ASSERT_EQ(table.size(), kRecords);
  // Python leaves five bytes undefined; Windows passes them through as the C1 controls.
  constexpr std::array<unsigned, 5> kPassedThrough{0x81, 0x8D, 0x8F, 0x90, 0x9D};
  auto passedThrough = [&](unsigned v) {
    return std::find(kPassedThrough.begin(), kPassedThrough.end(), v) != kPassedThrough.end();
  };
  Mismatches bad;
  for (unsigned b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    bool lossy = true;
    const std::u16string ours = ToUtf16({&byte, 1}, 1252, &lossy);
    const std::u16string expected = passedThrough(b) ? std::u16string(1, static_cast<char16_t>(b)) : table[b].Units();
    if (ours != expected || lossy) bad.Add("byte " + std::to_string(b));
  }
  for (unsigned u = 0; u < 0x10000; ++u) {
    const Reference& ref = table[kEncodeBase + u];
    bool lossy = false;
    const std::string ours = FromUtf16(std::u16string(1, static_cast<char16_t>(u)), 1252, &lossy);
    const std::string expected = ref.ok() ? ref.Bytes() : passedThrough(u) ? std::string(1, static_cast<char>(u)) : "?";
    if (ours != expected || lossy != (expected == "?" && u != '?')) bad.Add(UnitName(u));
  }
  bad.Check();
}

struct DecodeCase {
  const char* bytes;
  std::u16string expected;
  bool lossy;
};

// Broken Shift-JIS as it arrives from files and terminals.
TEST(Cp932, InvalidSequencesBecomeTheDefaultCharacterWithoutSwallowingDelimiters) {
  const std::vector<DecodeCase> cases = {
      {"\x82\xA0\x5C", u"\u3042\\", false},  // 0x5C is a backslash, not a yen sign
      {"\x83\x5C", u"\u30BD", false},        // ... and a valid trail byte
      {"a\x81", u"a\u30FB", true},           // lead byte at the end
      {"\x81\t2", u"\u30FB\t2", true},       // a TAB after a stray lead byte stays a TAB
      {"\x81\r\n", u"\u30FB\r\n", true},
      {"\x85\x40x", u"\u30FBx", true},       // unassigned code in the trail range: one character
      {"\xA0\xFD\xFE\xFF\x80", u"\uF8F0\uF8F1\uF8F2\uF8F3\u0080", false},
      {"\xB1\xDE", u"\uFF71\uFF9E", false},  // half-width katakana are single bytes
  };
  for (const DecodeCase& c : cases) {
    bool lossy = !c.lossy;
    EXPECT_EQ(ToUtf16(c.bytes, 932, &lossy), c.expected) << Hex(c.bytes);
    EXPECT_EQ(lossy, c.lossy) << Hex(c.bytes);
  }
  bool lossy = false;
  EXPECT_EQ(ToUtf16(std::string_view("\0\x82", 2), 932, &lossy), std::u16string(u"\0\u30FB", 2));
}

TEST(Cp932, SurrogatePairIsOneUnmappableCharacter) {
  bool lossy = false;
  EXPECT_EQ(FromUtf16(u"a\U0001F600b", 932, &lossy), "a?b");
  EXPECT_TRUE(lossy);
  EXPECT_EQ(FromUtf16(u"\xD800z\xDC00", 932, &lossy), "?z?");
  EXPECT_EQ(FromUtf16(u"\u65E5\u672C", 932, &lossy), "\x93\xFA\x96\x7B");
  EXPECT_FALSE(lossy);
}

TEST(CodePage, Utf8AndAnsiResolution) {
  bool lossy = true;
  EXPECT_EQ(ToUtf16("\xE6\x97\xA5", win::CP_UTF8, &lossy), u"\u65E5");
  EXPECT_FALSE(lossy);
  EXPECT_EQ(FromUtf16(u"\u65E5", win::CP_UTF8), "\xE6\x97\xA5");

  kiv::codepage::UseAnsi(1252);
  EXPECT_EQ(kiv::codepage::Ansi(), 1252u);
  EXPECT_EQ(kiv::codepage::AnsiToUtf16("\x80"), u"\u20AC");
  EXPECT_EQ(ToUtf16("\xE9", win::CP_ACP), u"\u00E9");
  EXPECT_FALSE(kiv::codepage::IsLeadByte(0x82, win::CP_ACP));
  kiv::codepage::UseAnsi(932);
  EXPECT_EQ(kiv::codepage::Utf16ToAnsi(u"\u00E9"), "?");
  EXPECT_TRUE(kiv::codepage::IsLeadByte(0x82, win::CP_ACP));
  EXPECT_FALSE(kiv::codepage::IsLeadByte(0xA0, win::CP_ACP));
  kiv::codepage::UseAnsi(0);

  EXPECT_FALSE(kiv::codepage::IsSupported(437));
  EXPECT_EQ(ToUtf16("ab\x82", 437, &lossy), u"ab\uFFFD");
  EXPECT_TRUE(lossy);
}

}  // namespace
