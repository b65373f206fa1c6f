/*
 * Checks the win:: path string functions, mostly with tables of inputs and expected results. These
 * functions work on text in caller-supplied buffers, so the tests compare the resulting string
 * and, where it matters, the returned pointer or flag. Functions that edit in place get a fresh
 * MAX_PATH buffer for each table row, filled by one helper, and those with a flag result share one
 * loop. Separate checks at the buffer's limit pin down what each function leaves behind when the
 * result does not fit.
 */
#include "platform/files/pathstr.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using Buffer = std::array<char16_t, win::MAX_PATH>;

// The buffer starts zeroed, which supplies the terminator. The text must therefore be at most
// MAX_PATH - 1 units long; the copy itself does not check.
Buffer Fill(std::u16string_view text) {
  Buffer b{};
  std::copy(text.begin(), text.end(), b.begin());
  return b;
}

// Keeps one byte per unit, which is enough for the ASCII paths used as failure labels.
std::string Narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

// Either part may be null, which differs from empty: two empty strings give a lone backslash, two
// nulls fail.
struct CombineCase {
  const char16_t* dir;
  const char16_t* file;
  const char16_t* expected;  // nullptr: the call fails
};

TEST(PathString, CombineAsWindows) {
  // The array size must match the rows. A missing row would be filled with nulls, which reads as
  // one more failing case and passes unnoticed.
  static constexpr std::array<CombineCase, 17> kCases{{
      {u"C:\\a", u"b", u"C:\\a\\b"},
      {u"C:\\a\\", u"b", u"C:\\a\\b"},
      {u"C:", u"One\\Two\\Three", u"C:\\One\\Two\\Three"},
      {u"C:\\a\\b", u"..\\c", u"C:\\a\\c"},
      {u"C:\\a", u"..\\..\\..\\c", u"C:\\c"},  // ".." stops at the root
      {u"C:\\a", u"D:\\x", u"D:\\x"},          // an absolute second part replaces the first
      {u"C:\\a\\b", u"\\x", u"C:\\x"},         // a rooted second part keeps only the drive
      {u"\\\\srv\\share\\a", u"\\x", u"\\\\srv\\share\\x"},
      {u"C:\\a", u"\\\\srv\\share\\x", u"\\\\srv\\share\\x"},
      {u"C:\\a", u"", u"C:\\a"},
      {u"", u"b", u"b"},
      {u"C:\\a\\.\\b\\.", u"c", u"C:\\a\\b\\c"},
      {u"C:\\a", u"b\\", u"C:\\a\\b\\"},
      {nullptr, u"C:\\x\\..\\y", u"C:\\y"},
      {u"", u"", u"\\"},
      {u"..\\p1\\p2", u"p3", u"\\p1\\p2\\p3"},  // leading dots are dropped, not kept
      {nullptr, nullptr, nullptr},
  }};
  for (const auto& c : kCases) {
    // Old contents make it visible whether the call wrote the buffer: a failure must still empty
    // it.
    Buffer dest = Fill(u"garbage");
    const char16_t* result = win::PathCombine(dest.data(), c.dir, c.file);
    const std::string label = Narrow(c.dir ? c.dir : u"(null)") + " + " + Narrow(c.file ? c.file : u"(null)");
    if (c.expected == nullptr) {
      EXPECT_EQ(result, nullptr) << label;
      EXPECT_EQ(dest[0], u'\0') << label;
    } else {
      EXPECT_EQ(result, dest.data()) << label;
      EXPECT_EQ(std::u16string(dest.data()), c.expected) << label;
    }
  }
}

TEST(PathString, CombineIntoItsOwnFolderBufferAndOverflow) {
  Buffer b = Fill(u"C:\\data");
  // Destination and folder are the same buffer, so the folder must be read before the result
  // overwrites it.
  ASSERT_NE(win::PathCombine(b.data(), b.data(), u"x.txt"), nullptr);
  EXPECT_EQ(std::u16string(b.data()), u"C:\\data\\x.txt");

  const std::u16string longName(win::MAX_PATH - 3, u'n');  // 260 units with the root: no room for the NUL
  // The buffer still holds the path from the first call, so the NUL at its start shows that an
  // overflow clears the destination.
  EXPECT_EQ(win::PathCombine(b.data(), u"C:\\", longName.c_str()), nullptr);
  EXPECT_EQ(b[0], u'\0');
}

// The argument is null for edits that take only a path. The result is compared exactly, so success
// must be 1 and not just non-zero.
struct EditCase {
  const char16_t* path;
  const char16_t* arg;
  const char16_t* expected;
  win::BOOL result;
};

// Runs an in-place edit on a MAX_PATH buffer holding each case's path.
template <std::size_t N, class Edit>
void ExpectEdits(const std::array<EditCase, N>& cases, Edit edit) {
  for (const auto& c : cases) {
    Buffer b = Fill(c.path);
    const std::string label = Narrow(c.path) + (c.arg != nullptr ? " / " + Narrow(c.arg) : "");
    // The edit changes the buffer, so the label is built from the case and the text is checked
    // only afterwards.
    EXPECT_EQ(edit(b.data(), c.arg), c.result) << label;
    EXPECT_EQ(std::u16string(b.data()), c.expected) << label;
  }
}

// One leading backslash is dropped, so C:\a and \b give C:\a\b, where PathCombine would return to
// the root and give C:\b. Two leading backslashes mark a network path, which replaces the first
// part whole.
TEST(PathString, AppendSkipsLeadingBackslashAndCombines) {
  static constexpr std::array<EditCase, 6> kCases{{
      {u"C:\\a", u"\\b", u"C:\\a\\b", 1},
      {u"C:\\a", u"..\\b", u"C:\\b", 1},
      {u"name_1\\name_2", u"name_3", u"name_1\\name_2\\name_3", 1},
      {u"..\\path1\\path2", u"path3", u"\\path1\\path2\\path3", 1},
      {u"C:\\a", u"D:\\b", u"D:\\b", 1},
      {u"C:\\a", u"\\\\srv\\s\\x", u"\\\\srv\\s\\x", 1},
  }};
  ExpectEdits(kCases, win::PathAppend);
  Buffer b = Fill(u"C:\\keep");
  const std::u16string longName(win::MAX_PATH, u'n');
  // Unlike PathCombine, a failed append leaves the old path in place.
  EXPECT_EQ(win::PathAppend(b.data(), longName.c_str()), win::FALSE);
  EXPECT_EQ(std::u16string(b.data()), u"C:\\keep");
}

TEST(PathString, RemoveFileSpecKeepsRoots) {
  static constexpr std::array<EditCase, 10> kCases{{
      {u"C:\\", nullptr, u"C:\\", 0},
      {u"C:\\a", nullptr, u"C:\\", 1},
      {u"C:\\a\\b.txt", nullptr, u"C:\\a", 1},
      {u"C:\\a\\b\\", nullptr, u"C:\\a\\b", 1},
      {u"\\a", nullptr, u"\\", 1},
      {u"\\", nullptr, u"\\", 0},
      {u"a", nullptr, u"", 1},
      {u"C:a", nullptr, u"C:", 1},
      {u"", nullptr, u"", 0},
      {u"\\\\srv\\share\\x", nullptr, u"\\\\srv\\share", 1},
  }};
  // The wrapper drops the unused argument to fit the shape the shared loop calls.
  ExpectEdits(kCases, [](win::LPWSTR path, win::LPCWSTR) { return win::PathRemoveFileSpec(path); });
}

// The expected text runs from the returned pointer to the end of the path.
struct FindCase {
  const char16_t* path;
  const char16_t* found;
};

TEST(PathString, FindFileNameAndExtension) {
  // A trailing backslash stays with the last name, and a path with no name after its root is
  // returned whole. Colon and forward slash separate names too.
  static constexpr std::array<FindCase, 7> kNames{{
      {u"C:\\a\\b.txt", u"b.txt"},
      {u"C:\\a\\b\\", u"b\\"},
      {u"C:\\", u"C:\\"},
      {u"b.txt", u"b.txt"},
      {u"C:b", u"b"},
      {u"a/b", u"b"},
      {u"", u""},
  }};
  for (const auto& c : kNames) EXPECT_EQ(std::u16string(win::PathFindFileName(c.path)), c.found) << Narrow(c.path);

  // The last dot counts, but a space after it means there is no extension, as in "a.b c".
  static constexpr std::array<FindCase, 7> kExtensions{{
      {u"C:\\a\\b.txt", u".txt"},
      {u"C:\\a.dir\\b", u""},  // only the file part has an extension
      {u"b.tar.gz", u".gz"},
      {u"file.", u"."},
      {u"a.b c", u""},
      {u".ini", u".ini"},
      {u"", u""},
  }};
  for (const auto& c : kExtensions) {
    const char16_t* ext = win::PathFindExtension(c.path);
    EXPECT_EQ(std::u16string(ext), c.found) << Narrow(c.path);
  }
  Buffer b = Fill(u"C:\\x");
  // Without an extension the result is the end of the string, not null: C:\x has four units, so it
  // points at index 4.
  EXPECT_EQ(win::PathFindExtension(b.data()), b.data() + 4);  // the terminating NUL
}

TEST(PathString, ExtensionEdits) {
  static constexpr std::array<EditCase, 5> kCases{{
      {u"C:\\a.dir\\b", u".x", u"C:\\a.dir\\b.x", 1},
      {u"C:\\a\\b.txt", u".hdr", u"C:\\a\\b.hdr", 1},
      {u"b.tar.gz", u"", u"b.tar", 1},
      {u"C:\\a.dir\\b", u"", u"C:\\a.dir\\b", 1},
      {u"name", u".ini", u"name.ini", 1},
  }};
  ExpectEdits(kCases, win::PathRenameExtension);
  // Renaming to "" is removing the extension.
  ExpectEdits(kCases, [](win::LPWSTR path, win::LPCWSTR ext) {
    // Rows with an empty extension go to PathRemoveExtension instead and must end with the same
    // text. It gives no result to check, so the wrapper reports success itself.
    if (*ext != u'\0') return win::PathRenameExtension(path, ext);
    win::PathRemoveExtension(path);
    return win::TRUE;
  });
  // 257 letters and ".a" make 259 units, which just fit with the NUL; with ".long" it would be
  // 262.
  Buffer b = Fill(std::u16string(win::MAX_PATH - 3, u'n') + u".a");
  EXPECT_EQ(win::PathRenameExtension(b.data(), u".long"), win::FALSE);
}

TEST(PathString, Backslashes) {
  static constexpr std::array<EditCase, 4> kAdd{{
      {u"C:\\a", nullptr, u"C:\\a\\", 1},
      {u"C:\\a\\", nullptr, u"C:\\a\\", 1},
      {u"C:", nullptr, u"C:\\", 1},
      {u"", nullptr, u"", 1},  // an empty path stays empty
  }};
  for (const auto& c : kAdd) {
    Buffer b = Fill(c.path);
    const char16_t* end = win::PathAddBackslash(b.data());
    EXPECT_EQ(std::u16string(b.data()), c.expected) << Narrow(c.path);
    // The returned pointer stands at the terminator, whether or not a backslash was added, so a
    // caller can append there.
    EXPECT_EQ(end, b.data() + std::char_traits<char16_t>::length(c.expected)) << Narrow(c.path);
  }
  // 259 units and the NUL fill the buffer, so there is no cell for a backslash, and the last cell
  // must keep the terminator.
  Buffer full = Fill(std::u16string(win::MAX_PATH - 1, u'n'));
  EXPECT_EQ(win::PathAddBackslash(full.data()), nullptr);
  EXPECT_EQ(full[win::MAX_PATH - 1], u'\0');

  struct RemoveCase {
    const char16_t* path;
    const char16_t* expected;
    // After a removal this is where the backslash stood, now the NUL: 4 for C:\a\. Otherwise it is
    // the last character, such as 3 for C:\a, or 0 for an empty path.
    std::size_t returned;  // offset of the returned pointer
  };
  static constexpr std::array<RemoveCase, 5> kRemove{{
      {u"C:\\a\\", u"C:\\a", 4},
      {u"C:\\a", u"C:\\a", 3},
      {u"C:\\", u"C:\\", 2},
      {u"\\", u"\\", 0},
      {u"", u"", 0},
  }};
  for (const auto& c : kRemove) {
    Buffer b = Fill(c.path);
    const char16_t* p = win::PathRemoveBackslash(b.data());
    EXPECT_EQ(std::u16string(b.data()), c.expected) << Narrow(c.path);
    EXPECT_EQ(p, b.data() + c.returned) << Narrow(c.path);
  }
}

struct PredicateCase {
  const char16_t* path;
  bool expected;
};

TEST(PathString, RelativeAndRoot) {
  // A drive letter alone makes a path not relative, even without a backslash after it, as in C:a.
  static constexpr std::array<PredicateCase, 7> kRelative{{
      {u"", true}, {u"a\\b", true}, {u"..\\a", true}, {u"\\a", false},
      {u"C:\\a", false}, {u"C:a", false}, {u"\\\\srv\\s", false},
  }};
  for (const auto& c : kRelative) EXPECT_EQ(win::PathIsRelative(c.path) != 0, c.expected) << Narrow(c.path);

  // A network root needs both server and share, with or without a closing backslash; a drive needs
  // its backslash.
  static constexpr std::array<PredicateCase, 10> kRoot{{
      {u"\\", true}, {u"C:\\", true}, {u"\\\\srv\\share", true}, {u"\\\\srv\\share\\", true},
      {u"\\\\srv\\", false}, {u"\\\\srv", false}, {u"C:", false}, {u"C:\\a", false},
      {u"..\\path2", false}, {u"\\\\srv\\share\\a", false},
  }};
  for (const auto& c : kRoot) EXPECT_EQ(win::PathIsRoot(c.path) != 0, c.expected) << Narrow(c.path);
}

TEST(PathString, StripPathAndQuoteSpaces) {
  // The name moves to the front of the buffer, and a folder's trailing backslash goes with it, as
  // in PathFindFileName.
  static constexpr std::array<FindCase, 3> kStrip{{
      {u"C:\\dir\\file.txt", u"file.txt"},
      {u"C:\\dir\\", u"dir\\"},
      {u"file", u"file"},
  }};
  for (const auto& c : kStrip) {
    Buffer b = Fill(c.path);
    win::PathStripPath(b.data());
    EXPECT_EQ(std::u16string(b.data()), c.found) << Narrow(c.path);
  }

  Buffer spaced = Fill(u"C:\\a b\\c.ini");
  EXPECT_EQ(win::PathQuoteSpaces(spaced.data()), win::TRUE);
  EXPECT_EQ(std::u16string(spaced.data()), u"\"C:\\a b\\c.ini\"");
  // Without a space the path stays unquoted, and FALSE says that nothing changed.
  Buffer plain = Fill(u"C:\\ab\\c.ini");
  EXPECT_EQ(win::PathQuoteSpaces(plain.data()), win::FALSE);
  EXPECT_EQ(std::u16string(plain.data()), u"C:\\ab\\c.ini");
}

}  // namespace
