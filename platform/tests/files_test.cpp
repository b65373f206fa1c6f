/*
 * Checks opening, reading, writing, seeking, sharing, attributes and times of files through the
 * Win32-style handle calls, and the conversion between FILETIME and timespec. The tests create
 * files under root_ by host path, open them as C:\Data\... and compare the handle, GetLastError
 * and the resulting host file. Rules with many combinations, such as dispositions, share modes and
 * the read-only mark, are tables run by one loop, whose rows must leave nothing behind for the
 * next. Handles have to be closed before a later exclusive open or delete, because an open one
 * takes part in the share check.
 */
#include "platform/files/files.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "temp_machine.h"

namespace {

namespace fs = std::filesystem;
using namespace win;

class Files : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    MakeDir("C/Data");
  }

  // Shortens CreateFile to what the tests vary. By default it opens an existing file and lets
  // others only read, so a second open for writing would clash with it.
  static HANDLE Open(const char16_t* path, DWORD access, DWORD share = FILE_SHARE_READ,
                     DWORD disposition = OPEN_EXISTING) {
    return CreateFile(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, 0);
  }
};

// One row: whether the file exists beforehand, and what must come out. lastError is compared on
// success as well, because CREATE_ALWAYS and OPEN_ALWAYS report ERROR_ALREADY_EXISTS while still
// returning a good handle.
struct DispositionCase {
  DWORD disposition;
  bool exists;
  bool opens;
  DWORD lastError;
  const char* contentAfter;  // of the file, "" when created or truncated, nullptr: no file
};

TEST_F(Files, DispositionsAsWindows) {
  static constexpr std::array<DispositionCase, 10> kCases{{
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
  }};
  for (const auto& c : kCases) {
    // Clears what a failed or skipped removal in the previous row may have left under the
    // lower-case name.
    fs::remove(root_ / "C/Data/f.txt");
    if (c.exists) MakeFile("C/Data/f.txt", "old");
    // A value no row expects. It shows that a successful open writes ERROR_SUCCESS itself and does
    // not leave the old error standing.
    SetLastError(12345);
    // Write access is asked for in every row, as TRUNCATE_EXISTING is not valid without it.
    const HANDLE h = CreateFile(u"c:\\data\\F.TXT", GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition,
                                FILE_ATTRIBUTE_NORMAL, 0);
    const std::string label = "disposition " + std::to_string(c.disposition) + (c.exists ? " existing" : " missing");
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << label;
    EXPECT_EQ(GetLastError(), c.lastError) << label;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (c.contentAfter == nullptr) {
      EXPECT_FALSE(fs::exists(root_ / "C/Data/f.txt")) << label;
    } else {
      // An existing file keeps its name's case; a new one gets the name as written.
      const fs::path file = c.exists ? "C/Data/f.txt" : "C/Data/F.TXT";
      EXPECT_EQ(Content(file), c.contentAfter) << label;
      // Removed under its exact host spelling. A leftover F.TXT would be found by the next row's
      // lookup and turn a "missing" case into an existing one.
      fs::remove(root_ / file);
    }
  }
}

TEST_F(Files, OpenFailures) {
  EXPECT_EQ(Open(u"C:\\Missing\\f.txt", GENERIC_READ), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // CREATE_ALWAYS makes the file but not the folders leading to it.
  EXPECT_EQ(Open(u"C:\\Missing\\f.txt", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // A folder cannot be opened like a file.
  EXPECT_EQ(Open(u"C:\\Data", GENERIC_READ), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // 9 is no disposition. The file does not exist either, so the parameters must be checked before
  // the lookup, or the error would be FILE_NOT_FOUND.
  EXPECT_EQ(Open(u"C:\\Data\\f.txt", GENERIC_READ, 0, 9), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Truncating needs write access; this too is reported as a bad parameter although the file is
  // missing.
  EXPECT_EQ(Open(u"C:\\Data\\f.txt", GENERIC_READ, 0, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The path climbs above the C folder, so it is refused for leaving the drive and not looked up.
  EXPECT_EQ(Open(u"C:\\..\\machine.ini", GENERIC_READ), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // The character | is not allowed in a Windows file name, though the host would accept it.
  EXPECT_EQ(Open(u"C:\\Data\\a|b", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST_F(Files, ReadWriteSeekAndTruncate) {
  const HANDLE h = Open(u"C:\\Data\\rw.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
  EXPECT_EQ(n, 10u);
  DWORD high = 0;
  EXPECT_EQ(GetFileSize(h, &high), 10u);
  EXPECT_EQ(high, 0u);

  // The position is 10 - 4 = 6. A read of 16 bytes from there yields the last 4 and still
  // succeeds.
  EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
  char buffer[16] = {};
  ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(n, 4u);  // stops at the end of the file
  EXPECT_EQ(std::string(buffer, n), "6789");
  ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(n, 0u);  // at the end: success with nothing

  // 10 - 11 would be position -1, which is refused.
  EXPECT_EQ(SetFilePointer(h, -11, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 10u);  // unchanged by the failure

  // A 64-bit position through the high part, past 4 GiB (sparse on the host).
  LONG highPart = 1;
  // The high part counts units of 4 GiB, so the position is 4294967296 + 16 = 4294967312. The low
  // half is returned and the high half is written back to highPart.
  EXPECT_EQ(SetFilePointer(h, 16, &highPart, FILE_BEGIN), 16u);
  EXPECT_EQ(highPart, 1);
  // The end of the file moves to the current position, growing the file here. GetFileSize reports
  // the new size in the same two halves, 1 and 16.
  ASSERT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h, &high), 16u);
  EXPECT_EQ(high, 1u);

  // The same call shortens the file when the position lies before its end, leaving "012".
  EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_BEGIN), 3u);
  ASSERT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h, nullptr), 3u);
  EXPECT_TRUE(FlushFileBuffers(h));
  // Overlapped reading is refused. The buffer's address only serves as a non-null pointer.
  EXPECT_FALSE(ReadFile(h, buffer, 1, &n, reinterpret_cast<OVERLAPPED*>(buffer)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  CloseHandle(h);
  EXPECT_EQ(Content("C/Data/rw.bin"), "012");

  // The number of a closed handle must be recognised as invalid and not reach a descriptor.
  EXPECT_FALSE(ReadFile(h, buffer, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Files, AccessOfTheHandleIsChecked) {
  MakeFile("C/Data/f.txt", "abc");
  // Both handles are open at once, which works only because each lets the other read and write.
  // The refusals below therefore come from the access each handle was opened with, not from
  // sharing.
  const HANDLE reader = Open(u"C:\\Data\\f.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  DWORD n = 0;
  EXPECT_FALSE(WriteFile(reader, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Moving the end of the file counts as writing.
  EXPECT_FALSE(SetEndOfFile(reader));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  const HANDLE writer = Open(u"C:\\Data\\f.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  char c;
  EXPECT_FALSE(ReadFile(writer, &c, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(reader);
  CloseHandle(writer);
  EXPECT_EQ(Content("C/Data/f.txt"), "abc");
}

// Two opens of one file in sequence. The second succeeds only if the first one's share mode allows
// its access and its own share mode allows the access the first already has.
struct ShareCase {
  DWORD firstAccess;
  DWORD firstShare;
  DWORD secondAccess;
  DWORD secondShare;
  bool secondOpens;
};

TEST_F(Files, ShareModesBetweenHandles) {
  // In the second row the first handle shares reading only, so a writer is refused. In the third
  // the first shares everything but is itself writing, and the second, sharing only reading, does
  // not accept that. The check thus has to run in both directions.
  static constexpr std::array<ShareCase, 9> kCases{{
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, FILE_SHARE_READ, false},
      {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE, FILE_SHARE_READ, false},
      {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE, FILE_SHARE_READ, true},  // nobody else writes
      {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {GENERIC_WRITE, 0, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
      {GENERIC_WRITE, FILE_SHARE_WRITE, GENERIC_WRITE, FILE_SHARE_WRITE, true},
      {GENERIC_READ | GENERIC_WRITE, 0, 0, 0, true},  // no data access: no share check
      {0, 0, GENERIC_READ | GENERIC_WRITE, 0, true},
  }};
  MakeFile("C/Data/s.txt", "s");
  for (const auto& c : kCases) {
    const HANDLE first = Open(u"C:\\Data\\s.txt", c.firstAccess, c.firstShare);
    // The first open must succeed in every row, which also shows that the previous row's handles
    // no longer count.
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    const HANDLE second = Open(u"C:\\Data\\s.txt", c.secondAccess, c.secondShare);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens)
        << std::hex << c.firstAccess << "/" << c.firstShare << " then " << c.secondAccess << "/" << c.secondShare;
    if (second == INVALID_HANDLE_VALUE) EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    else CloseHandle(second);
    CloseHandle(first);
  }
  // Closed handles leave no marks behind.
  const HANDLE exclusive = Open(u"C:\\Data\\s.txt", GENERIC_READ | GENERIC_WRITE, 0);
  EXPECT_NE(exclusive, INVALID_HANDLE_VALUE);
  CloseHandle(exclusive);
}

TEST_F(Files, DeleteAndMoveNeedShareDelete) {
  MakeFile("C/Data/busy.txt", "b");
  // Reading and writing are shared but deleting is not. Both removing and renaming the file need
  // that third permission from every open handle.
  const HANDLE h = Open(u"C:\\Data\\busy.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  EXPECT_FALSE(DeleteFile(u"C:\\Data\\busy.txt"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(MoveFile(u"C:\\Data\\busy.txt", u"C:\\Data\\moved.txt"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(h);

  // With FILE_SHARE_DELETE the file can be deleted while the handle is still open.
  const HANDLE shared = Open(u"C:\\Data\\busy.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE);
  EXPECT_TRUE(DeleteFile(u"C:\\Data\\busy.txt"));
  CloseHandle(shared);
}

// Share modes hold across processes: a child holds the file exclusively until told to stop.
TEST_F(Files, ShareModesAcrossProcesses) {
  MakeFile("C/Data/x.txt", "x");
  // The child reports on "ready" whether its open worked. The parent lets it go by closing its end
  // of "release".
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child has to close its copy of the write end of "release", or the parent's close would
  // never reach it as end of file. It leaves through _exit so that it does not return into the
  // test runner and carry on with the tests.
  if (child == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    const HANDLE h = Open(u"C:\\Data\\x.txt", GENERIC_READ | GENERIC_WRITE, 0);
    // A failed expectation in the child would not count in the parent, so the outcome travels as
    // one byte: 'o' for opened, 'f' for failed.
    const char state = h == INVALID_HANDLE_VALUE ? 'f' : 'o';
    (void)!::write(ready[1], &state, 1);
    char c;
    pollfd p{release[0], POLLIN, 0};
    ::poll(&p, 1, 10000);  // bounded: the parent closes the pipe long before
    (void)!::read(release[0], &c, 1);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  // Waits at most ten seconds, so a stuck child fails the test and does not hang it. A child that
  // died early shows as end of file, where the read returns 0 and not 1.
  pollfd p{ready[0], POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 10000), 1);
  char state = 0;
  ASSERT_EQ(::read(ready[0], &state, 1), 1);
  EXPECT_EQ(state, 'o');
  // The parent shares as much as it can here, so the refusal is due to the child's exclusive
  // handle.
  EXPECT_EQ(Open(u"C:\\Data\\x.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(DeleteFile(u"C:\\Data\\x.txt"));
  ::close(release[1]);
  int status = 0;
  // The child must be gone before the next open. It exits without CloseHandle, so the open also
  // shows that a process's claim on a file ends with the process.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(ready[0]);
  const HANDLE h = Open(u"C:\\Data\\x.txt", GENERIC_READ, 0);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

TEST_F(Files, AttributesRoundTrip) {
  MakeFile("C/Data/a.txt", "a");
  // A new file reports ARCHIVE and nothing else, and a folder only DIRECTORY.
  EXPECT_EQ(GetFileAttributes(u"C:\\Data\\A.TXT"), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributes(u"C:\\Data"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributes(u"C:\\Data\\none.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A missing last name and a missing folder on the way are told apart by the error code.
  EXPECT_EQ(GetFileAttributes(u"C:\\None\\none.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  // ARCHIVE is left out, so reading back exactly this value shows that setting attributes replaces
  // the set and does not add to it.
  constexpr DWORD kAll = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  ASSERT_TRUE(SetFileAttributes(u"C:\\Data\\a.txt", kAll));
  EXPECT_EQ(GetFileAttributes(u"C:\\Data\\a.txt"), kAll);
  struct stat st {};
  ASSERT_EQ(::stat((root_ / "C/Data/a.txt").c_str(), &st), 0);
  // 0222 covers the write bits of owner, group and others; none may remain.
  EXPECT_EQ(st.st_mode & 0222, 0u);  // read-only is the permission bits

  // NORMAL stands for "no attributes": it clears the marks, gives write permission back, and is
  // what an empty set reads as.
  ASSERT_TRUE(SetFileAttributes(u"C:\\Data\\a.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributes(u"C:\\Data\\a.txt"), FILE_ATTRIBUTE_NORMAL);
  ASSERT_EQ(::stat((root_ / "C/Data/a.txt").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
  ASSERT_TRUE(SetFileAttributes(u"C:\\Data\\a.txt", FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetFileAttributes(u"C:\\Data\\a.txt"), FILE_ATTRIBUTE_ARCHIVE);

  // A folder's read-only mark is kept aside: it must not stop files being made in it.
  ASSERT_TRUE(SetFileAttributes(u"C:\\Data", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  // DIRECTORY is reported although it was not passed in, because it follows from what the entry
  // is.
  EXPECT_EQ(GetFileAttributes(u"C:\\Data"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  ASSERT_EQ(::stat((root_ / "C/Data").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);

  EXPECT_FALSE(SetFileAttributes(u"C:\\Data\\none.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Files, CreateAppliesAttributesAndGuardsHiddenFiles) {
  const HANDLE h = CreateFile(u"C:\\Data\\new.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, 0);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  // READONLY affects later opens, not the handle that created the file, so a program can create a
  // read-only file and still fill it.
  EXPECT_TRUE(WriteFile(h, "still writable", 14, &n, nullptr));  // the handle keeps its access
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributes(u"C:\\Data\\new.txt"),
            FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);

  MakeFile("C/Data/hidden.txt", "h");
  ASSERT_TRUE(SetFileAttributes(u"C:\\Data\\hidden.txt", FILE_ATTRIBUTE_HIDDEN));
  // CREATE_ALWAYS over a hidden file is refused unless the caller names HIDDEN too, as the next
  // open does. The old content must survive, so the attributes are compared before truncating.
  EXPECT_EQ(CreateFile(u"C:\\Data\\hidden.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Content("C/Data/hidden.txt"), "h");
  const HANDLE again =
      CreateFile(u"C:\\Data\\hidden.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, 0);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

// Tests run as root, for whom the kernel ignores the write bits: our calls must refuse.
TEST_F(Files, ReadOnlyIsEnforced) {
  MakeFile("C/Data/ro.txt", "keep");
  MakeFile("C/Data/other.txt", "other");
  ASSERT_TRUE(SetFileAttributes(u"C:\\Data\\ro.txt", FILE_ATTRIBUTE_READONLY));

  // A named attempt to change or remove the read-only file. The name goes into the failure
  // message, since all attempts share the same expectations.
  struct Attempt {
    const char* what;
    std::function<BOOL()> run;
  };
  // Every attempt must fail without effect, so each one starts from the same ro.txt. The list
  // covers indirect ways as well: as the target of a move or copy, and opened with only DELETE
  // access.
  const std::array<Attempt, 7> kAttempts{{
      {"open for writing", [] { return Open(u"C:\\Data\\ro.txt", GENERIC_WRITE) != INVALID_HANDLE_VALUE; }},
      {"create always", [] { return Open(u"C:\\Data\\ro.txt", GENERIC_WRITE, 0, CREATE_ALWAYS) != INVALID_HANDLE_VALUE; }},
      {"truncate", [] { return Open(u"C:\\Data\\ro.txt", GENERIC_WRITE, 0, TRUNCATE_EXISTING) != INVALID_HANDLE_VALUE; }},
      {"delete", [] { return DeleteFile(u"C:\\Data\\ro.txt"); }},
      {"move onto", [] { return MoveFileEx(u"C:\\Data\\other.txt", u"C:\\Data\\ro.txt", MOVEFILE_REPLACE_EXISTING); }},
      {"copy onto", [] { return CopyFile(u"C:\\Data\\other.txt", u"C:\\Data\\ro.txt", FALSE); }},
      {"open for delete", [] { return Open(u"C:\\Data\\ro.txt", DELETE) != INVALID_HANDLE_VALUE; }},
  }};
  for (const auto& a : kAttempts) {
    // Reset so that the ACCESS_DENIED of the previous attempt cannot pass for this one's.
    SetLastError(0);
    EXPECT_FALSE(a.run()) << a.what;
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << a.what;
    EXPECT_EQ(Content("C/Data/ro.txt"), "keep") << a.what;
  }

  const HANDLE reader = Open(u"C:\\Data\\ro.txt", GENERIC_READ);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(SetEndOfFile(reader));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(reader);

  // Moving the read-only file itself is allowed, as on Windows.
  EXPECT_TRUE(MoveFile(u"C:\\Data\\ro.txt", u"C:\\Data\\ro2.txt"));
  // The mark moved along with the file, so it has to be cleared before the file can be deleted.
  ASSERT_TRUE(SetFileAttributes(u"C:\\Data\\ro2.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFile(u"C:\\Data\\ro2.txt"));
}

TEST_F(Files, FileTimes) {
  const HANDLE h = Open(u"C:\\Data\\t.txt", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  const FILETIME written = kiv::filetime::FromTicks(125911584000000000ULL);  // 2000-01-01 00:00:00 UTC
  // FILETIME counts steps of 100 nanoseconds, so ten million of them put the access time one
  // second after the write time. The two differ, so swapped arguments would be noticed.
  const FILETIME accessed = kiv::filetime::FromTicks(125911584000000000ULL + 10'000'000);
  // A null pointer leaves that time unset by the call; here it is the creation time, which is read
  // back but not compared.
  ASSERT_TRUE(SetFileTime(h, nullptr, &accessed, &written));
  FILETIME c{}, a{}, w{};
  ASSERT_TRUE(GetFileTime(h, &c, &a, &w));
  EXPECT_EQ(CompareFileTime(&w, &written), 0);
  EXPECT_EQ(CompareFileTime(&a, &accessed), 0);
  EXPECT_EQ(CompareFileTime(&written, &accessed), -1);
  EXPECT_EQ(CompareFileTime(&accessed, &written), 1);
  CloseHandle(h);
  struct stat st {};
  ASSERT_EQ(::stat((root_ / "C/Data/t.txt").c_str(), &st), 0);
  // The host must hold the same moment in seconds since 1970, which ties the tick value to the
  // Unix clock.
  EXPECT_EQ(st.st_mtim.tv_sec, 946684800);
}

TEST(FileTime, ConvertsAt1601And1970) {
  EXPECT_EQ(kiv::filetime::Ticks(kiv::filetime::FromTimespec(timespec{0, 0})), kiv::filetime::kUnixEpochTicks);
  // 123456789 ns become 1234567 ticks. The last 89 ns do not fit into a tick and are dropped, so
  // the way back gives 123456700.
  const FILETIME ft = kiv::filetime::FromTimespec(timespec{946684800, 123456789});
  EXPECT_EQ(kiv::filetime::Ticks(ft), 125911584001234567ULL);
  const timespec back = kiv::filetime::ToTimespec(ft);
  EXPECT_EQ(back.tv_sec, 946684800);
  EXPECT_EQ(back.tv_nsec, 123456700);
  // Five ticks before 1970 are -500 ns. The nanoseconds must not be negative, so this becomes
  // second -1 plus 999999500 ns.
  const timespec before1970 = kiv::filetime::ToTimespec(kiv::filetime::FromTicks(kiv::filetime::kUnixEpochTicks - 5));
  EXPECT_EQ(before1970.tv_sec, -1);
  EXPECT_EQ(before1970.tv_nsec, 999999500);
  // This moment lies before 1601, where FILETIME starts. It is held at 0, as an unsigned count
  // would otherwise wrap round to a huge date.
  EXPECT_EQ(kiv::filetime::Ticks(kiv::filetime::FromTimespec(timespec{-20000000000LL, 0})), 0u);
}

}  // namespace
