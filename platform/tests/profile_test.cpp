#include "platform/profile/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/text/text.h"
#include "temp_machine.h"

namespace {

using namespace win;

// "[s]\r\nk=v" as UTF-16LE bytes with the mark, as a UTF-16 settings file holds them.
std::string Utf16File(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t u : text) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  return bytes;
}

class Profile : public kiv::testing::TempMachine {
 protected:
  static constexpr const char16_t* kFile = u"C:\\Kiv\\test.ini";

  void SetUp() override {
    TempMachine::SetUp();
    MakeDir("C/Kiv");
  }
  std::filesystem::path Host() const { return root_ / "C" / "Kiv" / "test.ini"; }
  void Put(const std::string& bytes) { MakeFile("C/Kiv/test.ini", bytes); }
  std::optional<std::string> Bytes() const {
    std::ifstream in(Host(), std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  struct Read {
    DWORD result;
    std::u16string buffer;  // the first result + 2 units, so list endings show
  };
  static Read Get(LPCWSTR section, LPCWSTR key, LPCWSTR def, DWORD size, LPCWSTR file = kFile) {
    std::u16string buffer(size + 8, u'#');
    DWORD n = GetPrivateProfileString(section, key, def, buffer.data(), size, file);
    return {n, buffer.substr(0, std::min<std::size_t>(n + 2, size))};
  }
};

struct ReadCase {
  const char* what;
  std::optional<std::string> file;  // nothing: no file
  const char16_t* section;
  const char16_t* key;
  const char16_t* def;
  DWORD size;
  std::u16string expected;  // the value read
  DWORD result;
  DWORD lastError;
};

TEST_F(Profile, ReadsValuesAsWindowsDoes) {
  const std::string plain = "top=before any section\r\n[Sec]\r\n  Key  =  value  \r\nq=\"a b\"\r\n"
                            "s=' x '\r\nmixed=\"abc'\r\ntwice=\"\"x\"\"\r\nempty=\r\n;hidden=1\r\n"
                            "dup=first\r\ndup=second\r\nlong=abcdef\r\n[Other]\nlf=1\rcr=2";
  const ReadCase cases[] = {
      {"missing file gives the default", std::nullopt, u"Sec", u"Key", u"def", 64, u"def", 3, ERROR_FILE_NOT_FOUND},
      {"missing file, null default", std::nullopt, u"Sec", u"Key", nullptr, 64, u"", 0, ERROR_FILE_NOT_FOUND},
      {"trimmed key and value", plain, u"Sec", u"Key", u"d", 64, u"value", 5, ERROR_SUCCESS},
      {"names without regard to case, caller's blanks trimmed", plain, u" sEC ", u"KEY\t", u"d", 64, u"value", 5,
       ERROR_SUCCESS},
      {"double quotes removed", plain, u"Sec", u"q", u"d", 64, u"a b", 3, ERROR_SUCCESS},
      {"single quotes removed, inner blanks kept", plain, u"Sec", u"s", u"d", 64, u" x ", 3, ERROR_SUCCESS},
      {"unpaired quotes kept", plain, u"Sec", u"mixed", u"d", 64, u"\"abc'", 5, ERROR_SUCCESS},
      {"only one pair removed", plain, u"Sec", u"twice", u"d", 64, u"\"x\"", 3, ERROR_SUCCESS},
      {"empty value is found, not defaulted", plain, u"Sec", u"empty", u"d", 64, u"", 0, ERROR_SUCCESS},
      {"comment line is no key", plain, u"Sec", u";hidden", u"d", 64, u"d", 1, ERROR_FILE_NOT_FOUND},
      {"key before any section is in none", plain, u"Sec", u"top", u"d", 64, u"d", 1, ERROR_FILE_NOT_FOUND},
      {"first of duplicate keys", plain, u"Sec", u"dup", u"d", 64, u"first", 5, ERROR_SUCCESS},
      {"LF line end", plain, u"other", u"lf", u"d", 64, u"1", 1, ERROR_SUCCESS},
      {"lone CR line end and no final break", plain, u"other", u"cr", u"d", 64, u"2", 1, ERROR_SUCCESS},
      {"value cut to size - 1", plain, u"Sec", u"long", u"d", 4, u"abc", 3, ERROR_MORE_DATA},
      {"value that just fits", plain, u"Sec", u"long", u"d", 7, u"abcdef", 6, ERROR_SUCCESS},
      {"default cut to size - 1", plain, u"Sec", u"none", u"abcdef", 3, u"ab", 2, ERROR_MORE_DATA},
      {"default loses trailing blanks", plain, u"Sec", u"none", u" d  ", 64, u" d", 2, ERROR_FILE_NOT_FOUND},
      {"missing section", plain, u"Nope", u"Key", u"d", 64, u"d", 1, ERROR_FILE_NOT_FOUND},
      {"ANSI file in code page 932", std::string("[s]\r\nk=\x93\xfa\x96\x7b\r\n"), u"S", u"K", u"", 64, u"日本", 2,
       ERROR_SUCCESS},
      {"UTF-16LE file", Utf16File(u"[日本]\r\nキー=\"値\"\r\n"), u"日本", u"キー", u"", 64, u"値", 1, ERROR_SUCCESS},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Host());
    if (c.file) Put(*c.file);
    SetLastError(12345);
    Read r = Get(c.section, c.key, c.def, c.size);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.buffer.substr(0, r.result + 1), c.expected + u'\0');
    EXPECT_EQ(GetLastError(), c.lastError);
  }
}

TEST_F(Profile, ListsSectionsAndKeysAsDoubleNulTerminatedLists) {
  Put("[one]\r\na=1\r\n; note\r\nbb=2\r\nflag\r\n[Two]\r\n[ONE]\r\nccc=3\r\n");
  struct ListCase {
    const char* what;
    const char16_t* section;  // null: section names
    DWORD size;
    std::u16string expected;  // including the closing NULs
    DWORD result;
  };
  const ListCase cases[] = {
      {"section names, each once", nullptr, 64, std::u16string(u"one\0Two\0\0", 9), 8},
      {"section names cut: two NULs and size - 2", nullptr, 6, std::u16string(u"one\0\0\0", 6), 4},
      {"section names cut inside a name", nullptr, 7, std::u16string(u"one\0T\0\0", 7), 5},
      {"key names of both parts of a section, comments left out", u"ONE", 64,
       std::u16string(u"a\0bb\0flag\0ccc\0\0", 15), 14},
      {"key names cut", u"one", 6, std::u16string(u"a\0bb\0\0", 6), 4},
      {"keys of an empty section: the default", u"two", 64, std::u16string(u"dflt\0", 5), 4},
      {"keys of a missing section: the default", u"three", 64, std::u16string(u"dflt\0", 5), 4},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.what);
    Read r = Get(c.section, nullptr, u"dflt", c.size);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.buffer.substr(0, c.expected.size()), c.expected);
  }

  std::u16string names(32, u'#');
  EXPECT_EQ(GetPrivateProfileSectionNames(names.data(), 32, kFile), 8u);
  EXPECT_EQ(names.substr(0, 9), std::u16string(u"one\0Two\0\0", 9));

  std::u16string entries(64, u'#');
  EXPECT_EQ(GetPrivateProfileSection(u"one", entries.data(), 64, kFile), 20u);
  EXPECT_EQ(entries.substr(0, 21), std::u16string(u"a=1\0bb=2\0flag\0ccc=3\0\0", 21));
  EXPECT_EQ(GetPrivateProfileSection(u"one", entries.data(), 8, kFile), 6u);
  EXPECT_EQ(entries.substr(0, 8), std::u16string(u"a=1\0bb\0\0", 8));
}

TEST_F(Profile, EmptyFileListsNothing) {
  Put("");
  Read r = Get(nullptr, nullptr, nullptr, 8);
  EXPECT_EQ(r.result, 0u);
  EXPECT_EQ(r.buffer.substr(0, 2), std::u16string(u"\0\0", 2));
}

TEST_F(Profile, ReadsIntegers) {
  Put("[n]\r\na=42\r\nb=-5\r\nc=12abc\r\nd=abc\r\ne=\r\nf= 7 \r\ng=99999999999\r\nh=0x10\r\n");
  struct IntCase {
    const char16_t* key;
    UINT expected;
  };
  const IntCase cases[] = {{u"a", 42},         {u"b", static_cast<UINT>(-5)}, {u"c", 12}, {u"d", 0},
                           {u"e", 77},         {u"f", 7},                     {u"g", 0x7FFFFFFF},
                           {u"h", 0},          {u"missing", 77}};
  for (const IntCase& c : cases) {
    SCOPED_TRACE(std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key)));
    EXPECT_EQ(GetPrivateProfileInt(u"N", c.key, 77, kFile), c.expected);
  }
  EXPECT_EQ(GetPrivateProfileInt(u"n", u"a", -1, u"C:\\Kiv\\none.ini"), static_cast<UINT>(-1));
}

struct WriteCase {
  const char* what;
  std::optional<std::string> before;  // nothing: no file
  std::function<BOOL(LPCWSTR file)> write;
  std::optional<std::string> after;  // nothing: still no file
};

TEST_F(Profile, WritesOnlyWhatChangesInTheFilesEncoding) {
  const WriteCase cases[] = {
      {"new file is ANSI, section appended as Windows does", std::nullopt,
       [](LPCWSTR f) { return WritePrivateProfileString(u"Sec", u"key", u"value", f); },
       "[Sec]\r\nkey=value\r\n"},
      {"new key goes after the section's last entry", "[a]\r\nx=1\r\n\r\n; b follows\r\n[b]\r\ny=2\r\n",
       [](LPCWSTR f) { return WritePrivateProfileString(u"A", u"z", u"3", f); },
       "[a]\r\nx=1\r\nz=3\r\n\r\n; b follows\r\n[b]\r\ny=2\r\n"},
      {"changed value keeps the key's spelling, other lines untouched", "[A]\n  Key = old \nother = 1\n",
       [](LPCWSTR f) { return WritePrivateProfileString(u"a", u"KEY", u"new", f); },
       "[A]\nKey=new\nother = 1\n"},
      {"a value that reads back the same leaves the file alone", "[a]\r\nx = \"1\" \r\n",
       [](LPCWSTR f) { return WritePrivateProfileString(u"a", u"x", u"1", f); }, "[a]\r\nx = \"1\" \r\n"},
      {"last line without a break gets one", "[a]\r\nx=1",
       [](LPCWSTR f) { return WritePrivateProfileString(u"b", u"y", u"2", f); }, "[a]\r\nx=1\r\n[b]\r\ny=2\r\n"},
      {"null value deletes the key", "[a]\r\nx=1\r\ny=2\r\n[b]\r\nx=3\r\n",
       [](LPCWSTR f) { return WritePrivateProfileString(u"a", u"X", nullptr, f); }, "[a]\r\ny=2\r\n[b]\r\nx=3\r\n"},
      {"null key deletes the section, all its parts", "[a]\r\nx=1\r\n[b]\r\ny=2\r\n[A]\r\nz=3\r\n",
       [](LPCWSTR f) { return WritePrivateProfileString(u"a", nullptr, nullptr, f); }, "[b]\r\ny=2\r\n"},
      {"deleting from a missing file creates none", std::nullopt,
       [](LPCWSTR f) { return WritePrivateProfileString(u"a", u"x", nullptr, f); }, std::nullopt},
      {"ANSI stays ANSI in code page 932", "[a]\r\n",
       [](LPCWSTR f) { return WritePrivateProfileString(u"a", u"k", u"日本", f); }, "[a]\r\nk=\x93\xfa\x96\x7b\r\n"},
      {"characters the code page lacks become '?'", std::nullopt,
       [](LPCWSTR f) { return WritePrivateProfileString(u"a", u"k", u"x\U0001F600y", f); }, "[a]\r\nk=x?y\r\n"},
      {"bytes of untouched ANSI lines survive, even invalid ones", "[a]\r\nbad=\x81\r\n",
       [](LPCWSTR f) { return WritePrivateProfileString(u"a", u"k", u"v", f); }, "[a]\r\nbad=\x81\r\nk=v\r\n"},
      {"UTF-16LE stays UTF-16LE", Utf16File(u"[a]\r\nx=1\r\n"),
       [](LPCWSTR f) { return WritePrivateProfileString(u"新", u"キー", u"\U0001F600", f); },
       Utf16File(u"[a]\r\nx=1\r\n[新]\r\nキー=\U0001F600\r\n")},
      {"section written whole", "[a]\r\nx=1\r\n; kept\r\ny=2\r\n[b]\r\n",
       [](LPCWSTR f) { return WritePrivateProfileSection(u"a", u"p=1\0q=2\0", f); },
       "[a]\r\np=1\r\nq=2\r\n; kept\r\n[b]\r\n"},
      {"new section written whole", std::nullopt,
       [](LPCWSTR f) { return WritePrivateProfileSection(u"s", u"p=1\0", f); }, "[s]\r\np=1\r\n"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Host());
    if (c.before) Put(*c.before);
    EXPECT_EQ(c.write(kFile), TRUE);
    EXPECT_EQ(Bytes(), c.after);
  }
}

TEST_F(Profile, RefusesTextThatWouldChangeTheFilesStructure) {
  Put("[a]\r\nx=1\r\n");
  const std::function<BOOL()> writes[] = {
      [] { return WritePrivateProfileString(u"a", u"x", u"1\r\n[b]\r\ny=2", kFile); },
      [] { return WritePrivateProfileString(u"a", u"k=v", u"1", kFile); },
      [] { return WritePrivateProfileString(u"a", u"[b]", u"1", kFile); },
      [] { return WritePrivateProfileString(u"a", u";k", u"1", kFile); },
      [] { return WritePrivateProfileString(u"a]x", u"k", u"1", kFile); },
      [] { return WritePrivateProfileString(u"a\nb", u"k", u"1", kFile); },
      [] { return WritePrivateProfileString(nullptr, u"k", u"1", kFile); },
      [] { return WritePrivateProfileSection(u"a", u"p=1\0[b]\0", kFile); },
  };
  for (const auto& write : writes) {
    SetLastError(0);
    EXPECT_EQ(write(), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(Bytes(), "[a]\r\nx=1\r\n");
}

TEST_F(Profile, ReplacedFileKeepsItsModeAndLeavesNoTemporaryBehind) {
  Put("[a]\r\nx=1\r\n");
  ASSERT_EQ(::chmod(Host().c_str(), 0640), 0);
  ASSERT_EQ(WritePrivateProfileString(u"a", u"x", u"2", kFile), TRUE);
  struct stat st {};
  ASSERT_EQ(::stat(Host().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(Host().parent_path())) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"test.ini"});
}

TEST_F(Profile, ReadOnlyFileIsNotWritten) {
  Put("[a]\r\nx=1\r\n");
  ASSERT_EQ(::chmod(Host().c_str(), 0444), 0);
  SetLastError(0);
  EXPECT_EQ(WritePrivateProfileString(u"a", u"x", u"2", kFile), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Bytes(), "[a]\r\nx=1\r\n");
}

// A FIFO (or any file that is not a regular one) in a settings file's place reads as a missing
// file at once: opening a FIFO without a writer for reading would wait for ever.
TEST_F(Profile, AFifoInTheFilesPlaceReadsAsMissingAndIsNotWritten) {
  ASSERT_EQ(::mkfifo(Host().c_str(), 0600), 0);
  char16_t value[16] = {};
  EXPECT_EQ(GetPrivateProfileString(u"a", u"x", u"default", value, 16, kFile), 7u);
  EXPECT_EQ(std::u16string(value), u"default");
  EXPECT_EQ(GetPrivateProfileInt(u"a", u"n", 42, kFile), 42u);
  EXPECT_EQ(WritePrivateProfileString(u"a", u"x", u"2", kFile), FALSE);
  struct stat st {};
  ASSERT_EQ(::stat(Host().c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO stays, nothing replaced it";
}

TEST_F(Profile, MissingFolderFailsTheWrite) {
  SetLastError(0);
  EXPECT_EQ(WritePrivateProfileString(u"a", u"k", u"v", u"C:\\NoSuch\\x.ini"), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(Profile, BareFileNameMeansTheWindowsFolder) {
  MakeDir("C/Windows");
  ASSERT_EQ(WritePrivateProfileString(u"a", u"k", u"pc", u"bare.ini"), TRUE);
  EXPECT_TRUE(std::filesystem::exists(root_ / "C" / "Windows" / "bare.ini"));
  EXPECT_EQ(Get(u"a", u"k", u"", 16, u"C:\\WINDOWS\\BARE.INI").buffer.substr(0, 3), std::u16string(u"pc\0", 3));

  UseWithIni("[machine]\nkind=terminal\n");
  MakeDir("device/Windows");
  ASSERT_EQ(WritePrivateProfileString(u"a", u"k", u"terminal", u"bare.ini"), TRUE);
  EXPECT_TRUE(std::filesystem::exists(root_ / "device" / "Windows" / "bare.ini"));
}

// Writers in several threads each add their own keys: a lost update would drop some. A reader
// meanwhile must always find the key written first, never a half-written file.
TEST_F(Profile, ConcurrentWritersLoseNoUpdate) {
  ASSERT_EQ(WritePrivateProfileString(u"s", u"sentinel", u"ok", kFile), TRUE);
  constexpr int kThreads = 6;
  constexpr int kKeysEach = 20;
  auto name = [](int n) { return kiv::text::Utf8ToUtf16(std::to_string(n)); };
  std::atomic<int> running{kThreads};
  std::atomic<int> readerMisses{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &running, &name] {
      for (int i = 0; i < kKeysEach; ++i) {
        const int n = t * 100 + i;
        WritePrivateProfileString(u"s", (u"k" + name(n)).c_str(), name(n).c_str(), kFile);
      }
      --running;
    });
  }
  threads.emplace_back([&] {
    while (running > 0) {
      char16_t buffer[8];
      if (GetPrivateProfileString(u"s", u"sentinel", u"", buffer, 8, kFile) != 2) ++readerMisses;
    }
  });
  for (auto& t : threads) t.join();

  EXPECT_EQ(readerMisses, 0);
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kKeysEach; ++i) {
      const int n = t * 100 + i;
      EXPECT_EQ(GetPrivateProfileInt(u"s", (u"k" + name(n)).c_str(), -1, kFile), static_cast<UINT>(n)) << n;
    }
}

}  // namespace
