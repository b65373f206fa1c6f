#include "platform/machine/hostpath.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "machine/hostpath_cache.h"
#include "platform/base/lasterror.h"
#include "platform/machine/machine.h"
#include "platform/text/text.h"
#include "temp_machine.h"

namespace {

namespace fs = std::filesystem;
using kiv::machine::Follow;

class HostPath : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    MakeFile("C/Data/Sub/Report.TXT", "x");
    MakeDir("elsewhere/D");
  }

  // The host path below the root, or "!<error>" when the mapping fails.
  std::string Map(std::u16string_view windowsPath, Follow last = Follow::Yes) {
    win::DWORD error = 0;
    auto resolved = kiv::machine::Resolve(windowsPath, &error, last);
    if (!resolved) return "!" + std::to_string(error);
    return resolved->path.lexically_relative(root_).string();
  }
};

struct MapCase {
  std::u16string_view windows;
  std::string_view host;  // relative to the root, or "!<Win32 error>"
};

TEST_F(HostPath, PcPathsMapThroughDrivesWithoutRegardToCase) {
  UseWithIni("[drives]\nD=elsewhere/D\n");
  static constexpr std::array<MapCase, 19> kCases{{
      {u"C:\\data\\sub\\report.txt", "C/Data/Sub/Report.TXT"},
      {u"c:/DATA/Sub/REPORT.txt", "C/Data/Sub/Report.TXT"},
      {u"C:\\data\\New\\x.Txt", "C/Data/New/x.Txt"},        // missing names kept as written
      {u"C:\\data\\sub\\report.txt.", "C/Data/Sub/Report.TXT"},  // trailing dot dropped
      {u"C:\\data\\sub\\report.txt  ", "C/Data/Sub/Report.TXT"},
      {u"C:\\data\\.\\sub\\..\\sub\\report.txt", "C/Data/Sub/Report.TXT"},
      {u"C:\\\\data\\\\", "C/Data"},
      {u"C:\\", "C"},
      {u"d:\\x\\y", "elsewhere/D/x/y"},
      {u"Q:\\x", "Q/x"},
      {u"\\\\srv\\share\\a", "UNC/srv/share/a"},
      {u"\\\\?\\C:\\data", "C/Data"},
      {u"C:\\..\\machine.ini", "!5"},
      {u"C:\\data\\..\\..\\x", "!5"},
      {u"\\\\srv\\share\\..\\..\\x", "!5"},
      {u"C:\\a*b", "!123"},
      {u"C:\\a\\b:c", "!123"},
      {u"\\\\srv", "!123"},
      {u"", "!3"},
  }};
  for (const auto& c : kCases) EXPECT_EQ(Map(c.windows), c.host) << std::string(c.windows.begin(), c.windows.end());
}

TEST_F(HostPath, RelativeFormsUseTheCurrentDirectory) {
  std::array<char16_t, 260> buffer{};
  ASSERT_EQ(win::GetCurrentDirectory(buffer.size(), buffer.data()), 3u);  // the test program lies off the machine
  EXPECT_EQ(std::u16string(buffer.data()), u"C:\\");

  ASSERT_TRUE(win::SetCurrentDirectory(u"c:\\DATA\\sub\\"));
  EXPECT_EQ(win::GetCurrentDirectory(buffer.size(), buffer.data()), 11u);
  EXPECT_EQ(std::u16string(buffer.data()), u"C:\\DATA\\sub");
  EXPECT_EQ(win::GetCurrentDirectory(5, buffer.data()), 12u);  // too small: the size needed

  EXPECT_EQ(Map(u"report.txt"), "C/Data/Sub/Report.TXT");
  EXPECT_EQ(Map(u"..\\x"), "C/Data/x");
  EXPECT_EQ(Map(u"\\x"), "C/x");
  EXPECT_EQ(Map(u"C:x"), "C/Data/Sub/x");
  EXPECT_EQ(Map(u"D:x"), "D/x");
  EXPECT_EQ(Map(u"..\\..\\..\\x"), "!5");
  EXPECT_EQ(kiv::machine::FullWindowsPath(u"a/./b/../c"), u"C:\\DATA\\sub\\a\\c");

  EXPECT_FALSE(win::SetCurrentDirectory(u"C:\\nothing"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(win::SetCurrentDirectory(u"C:\\data\\sub\\report.txt"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_DIRECTORY);

  kiv::machine::Use(root_);  // a new machine starts from the initial directory again
  EXPECT_EQ(Map(u"x"), "C/x");
}

TEST_F(HostPath, ProgramFolderOnTheMachineIsTheInitialDirectory) {
  const fs::path exeFolder = fs::read_symlink("/proc/self/exe").parent_path();
  UseWithIni("[drives]\nE=" + exeFolder.string() + "\n");
  std::array<char16_t, 260> buffer{};
  win::GetCurrentDirectory(buffer.size(), buffer.data());
  EXPECT_EQ(std::u16string(buffer.data()), u"E:\\");
}

TEST_F(HostPath, TerminalPathsLieBelowTheDevice) {
  UseWithIni("[machine]\nkind=terminal\n");
  MakeFile("device/FlashDisk/App.ini");
  static constexpr std::array<MapCase, 6> kCases{{
      {u"\\flashdisk\\app.INI", "device/FlashDisk/App.ini"},
      {u"/FlashDisk/new.ini", "device/FlashDisk/new.ini"},
      {u"Temp\\x", "device/Temp/x"},  // relative to "\"
      {u"\\..\\machine.ini", "!5"},
      {u"C:\\x", "!123"},
      {u"\\\\srv\\share\\x", "!3"},
  }};
  for (const auto& c : kCases) EXPECT_EQ(Map(c.windows), c.host) << std::string(c.windows.begin(), c.windows.end());
  auto resolved = kiv::machine::Resolve(u"\\");
  ASSERT_TRUE(resolved);
  EXPECT_TRUE(resolved->isRoot);
  EXPECT_EQ(resolved->windows, u"\\");
}

TEST_F(HostPath, SymbolicLinksDoNotLeaveTheRoot) {
  MakeFile("C/inside.txt");
  MakeFile("secret.txt");
  fs::create_directory_symlink(root_ / "elsewhere", root_ / "C/out");
  fs::create_symlink(root_ / "secret.txt", root_ / "C/secret.lnk");
  fs::create_symlink(root_ / "C/inside.txt", root_ / "C/inside.lnk");
  fs::create_symlink(root_ / "C/missing", root_ / "C/dangling.lnk");
  fs::create_directory_symlink(root_ / "C/Data", root_ / "C/data.lnk");

  EXPECT_EQ(Map(u"C:\\out\\D"), "!5");
  EXPECT_EQ(Map(u"C:\\out\\new.txt"), "!5");
  EXPECT_EQ(Map(u"C:\\secret.lnk"), "!5");
  EXPECT_EQ(Map(u"C:\\dangling.lnk"), "!5");  // creating through it could land anywhere
  // The link itself may be deleted or renamed.
  EXPECT_EQ(Map(u"C:\\secret.lnk", Follow::No), "C/secret.lnk");
  EXPECT_EQ(Map(u"C:\\OUT", Follow::No), "C/out");
  EXPECT_EQ(Map(u"C:\\out\\D", Follow::No), "!5");
  // Links that stay inside work like their targets.
  EXPECT_EQ(Map(u"C:\\inside.lnk"), "C/inside.lnk");
  EXPECT_EQ(Map(u"C:\\DATA.LNK\\sub\\report.txt"), "C/data.lnk/Sub/Report.TXT");
  // A link to nothing in a folder whose names are kept (looked in twice) is refused the same.
  EXPECT_EQ(Map(u"C:\\Data\\new.txt"), "C/Data/new.txt");
  EXPECT_EQ(Map(u"C:\\Data\\new.txt"), "C/Data/new.txt");
  fs::create_symlink(root_ / "C/missing", root_ / "C/Data/dangling.lnk");
  EXPECT_EQ(Map(u"C:\\Data\\dangling.lnk"), "!5");
  EXPECT_EQ(Map(u"C:\\Data\\DANGLING.LNK"), "!5");
  EXPECT_EQ(Map(u"C:\\Data\\DANGLING.LNK", Follow::No), "C/Data/dangling.lnk");
}

// The check of Resolve and the open that follows are one step for the kernel: a folder swapped
// for a link out of the drive in between (relative or absolute) fails the open instead of
// opening what lies outside.
TEST_F(HostPath, LinkSwappedInAfterTheCheckCannotLeadTheOpenOut) {
  MakeFile("elsewhere/Sub/Report.TXT", "outside");
  const auto resolved = kiv::machine::Resolve(u"C:\\Data\\Sub\\Report.TXT");
  ASSERT_TRUE(resolved);
  for (const fs::path& target : {fs::path("../../elsewhere/Sub"), root_ / "elsewhere/Sub"}) {
    fs::remove_all(root_ / "C/Data/Sub");
    fs::create_directory_symlink(target, root_ / "C/Data/Sub");
    ASSERT_TRUE(fs::exists(resolved->path)) << "a plain open would read the file outside";
    errno = 0;
    EXPECT_EQ(kiv::machine::OpenBeneath(*resolved, O_RDONLY | O_CLOEXEC), -1) << target;
    EXPECT_EQ(errno, EXDEV);
  }
  fs::remove(root_ / "C/Data/Sub");
  MakeFile("C/Data/Sub/Report.TXT", "inside");
  const int fd = kiv::machine::OpenBeneath(*resolved, O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  ::close(fd);
}

TEST_F(HostPath, DriveMappedThroughALinkIsItsOwnRoot) {
  fs::create_directory_symlink(root_ / "elsewhere/D", root_ / "C/Data/linked");
  UseWithIni("[drives]\nF=C/Data/linked\n");
  EXPECT_EQ(Map(u"F:\\x"), "C/Data/linked/x");
  EXPECT_EQ(Map(u"C:\\Data\\linked\\x"), "!5");  // from C: the same link leaves the drive
}

TEST_F(HostPath, WindowsPathOfHostPaths) {
  UseWithIni("[drives]\nD=elsewhere/D\n");
  EXPECT_EQ(kiv::machine::ToWindowsPath(root_ / "C/Data/Sub"), u"C:\\Data\\Sub");
  EXPECT_EQ(kiv::machine::ToWindowsPath(root_ / "C/"), u"C:\\");
  EXPECT_EQ(kiv::machine::ToWindowsPath(root_ / "elsewhere/D/new/x.txt"), u"D:\\new\\x.txt");
  EXPECT_EQ(kiv::machine::ToWindowsPath(root_ / "UNC/srv/share/a"), u"\\\\srv\\share\\a");
  EXPECT_EQ(kiv::machine::ToWindowsPath(root_ / "machine.ini"), std::nullopt);
  EXPECT_EQ(kiv::machine::ToWindowsPath(root_ / "UNC/srv"), std::nullopt);

  UseWithIni("[machine]\nkind=terminal\n");
  EXPECT_EQ(kiv::machine::ToWindowsPath(root_ / "device/Flash/a.txt"), u"\\Flash\\a.txt");
  EXPECT_EQ(kiv::machine::ToWindowsPath(root_ / "device"), u"\\");
  EXPECT_EQ(kiv::machine::ToWindowsPath(root_ / "C/Data"), std::nullopt);
}

// ---- Names kept between calls ---------------------------------------------------------------

namespace folder_changes {

// Runs shell commands in `folder` as another process, so nothing in this process hears of the
// change but what the kernel tells it.
void RunElsewhere(const fs::path& folder, const std::string& commands) {
  const std::string script = "cd \"$1\" && " + commands;
  const char* argv[] = {"sh", "-c", script.c_str(), "sh", folder.c_str(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << commands;
}

struct stat StatOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st;
}

// Gives the folder the times it had: a change within the clock tick of the folder's last one
// leaves them so, and a program may set them back as well.
void SetTimesBack(const fs::path& folder, const struct stat& before) {
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

struct ChangeCase {
  const char* what;
  std::vector<std::string> files;  // in the folder before the change
  const char* change;              // shell commands, run in the folder
  std::u16string_view name;        // looked up in the folder, before and after
  std::string_view before;         // the host name Resolve gives before the change
  std::string_view after;          // and after it
};

const std::vector<ChangeCase>& Cases() {
  static const std::vector<ChangeCase> cases{
      {"created", {}, "touch Report.TXT", u"report.txt", "report.txt", "Report.TXT"},
      {"deleted", {"Old.txt"}, "rm Old.txt", u"old.txt", "Old.txt", "old.txt"},
      {"renamed away", {"A.txt"}, "mv A.txt B.txt", u"a.txt", "A.txt", "a.txt"},
      {"renamed to it", {"A.txt"}, "mv A.txt B.txt", u"b.txt", "b.txt", "B.txt"},
      {"renamed in case only", {"Case.txt"}, "mv Case.txt CASE.TXT", u"case.txt", "Case.txt", "CASE.TXT"},
      {"a smaller name of the same letters created", {"x.TXT"}, "touch X.TXT", u"X.txt", "x.TXT", "X.TXT"},
      {"created and deleted again", {}, "touch NEW.txt && rm NEW.txt", u"new.txt", "new.txt", "new.txt"},
      {"the folder replaced", {"One.txt"}, "d=$(pwd) && cd .. && mv \"$d\" \"$d.old\" && mkdir \"$d\" && touch \"$d/ONE.txt\"",
       u"one.txt", "One.txt", "ONE.txt"},
  };
  return cases;
}

}  // namespace folder_changes

// Folder names are kept only on file systems that report every change; where the machine's
// temporary folder lies on another (an overlay file system in a container), these tests put
// drive C: in /dev/shm.
class KeptNames : public HostPath {
 protected:
  void SetUp() override {
    HostPath::SetUp();
    drive_ = root_ / "C";
    if (kiv::machine::NamesCanBeKept(root_)) return;
    std::string pattern = "/dev/shm/kiv-keptnames-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) GTEST_SKIP() << "no folder on a file system that reports every change";
    drive_ = shm_ = pattern;
    if (!kiv::machine::NamesCanBeKept(drive_)) GTEST_SKIP() << "no folder on a file system that reports every change";
    UseWithIni("[drives]\nC=" + drive_.string() + "\n");
  }
  void TearDown() override {
    std::error_code ec;
    if (!shm_.empty()) fs::remove_all(shm_, ec);
    HostPath::TearDown();
  }

  // The host path below drive C:'s folder, or "!<error>".
  std::string OnDrive(std::u16string_view windowsPath) {
    win::DWORD error = 0;
    auto resolved = kiv::machine::Resolve(windowsPath, &error);
    if (!resolved) return "!" + std::to_string(error);
    return resolved->path.lexically_relative(drive_).string();
  }

  fs::path drive_;
  fs::path shm_;
};

// Resolve keeps the names of a folder it searched twice for a name in another case. Each row has
// another process change such a folder and set the folder's times back, as a change within the
// same clock tick leaves them: a cache that trusted the folder's time would give the name from
// before. The folder is reached both as written (opened below the root) and in another case
// (found by the walk name by name).
TEST_F(KeptNames, FollowEveryChangeOfAnotherProcess) {
  using namespace folder_changes;
  for (const char* form : {"Rows", "ROWS"}) {
    for (std::size_t i = 0; i < Cases().size(); ++i) {
      const ChangeCase& c = Cases()[i];
      const std::string folderName = std::string(form) + std::to_string(i);
      const fs::path folder = drive_ / "Rows" / folderName;
      fs::create_directories(folder);
      for (const auto& file : c.files) std::ofstream(folder / file) << "x";
      const std::u16string path =
          u"C:\\" + kiv::text::Utf8ToUtf16(form) + u"\\" + kiv::text::Utf8ToUtf16(folderName) + u"\\" + std::u16string(c.name);
      const std::string host = "Rows/" + folderName + "/";
      SCOPED_TRACE(std::string(c.what) + ", " + kiv::text::Utf16ToUtf8(path));

      EXPECT_EQ(OnDrive(path), host + std::string(c.before));
      EXPECT_EQ(OnDrive(path), host + std::string(c.before));
      ASSERT_TRUE(kiv::machine::FolderNamesKept(folder)) << "the rows test the kept names";

      const struct stat before = StatOf(folder);
      RunElsewhere(folder, c.change);
      SetTimesBack(folder, before);
      EXPECT_EQ(OnDrive(path), host + std::string(c.after));
    }
  }
}

// A child made by fork shares the parent's queue of folder changes; were it to read the queue,
// the parent would miss the changes the child took.
TEST_F(KeptNames, OfTheParentSurviveAForkedChild) {
  using namespace folder_changes;
  const fs::path folder = drive_ / "Box";
  fs::create_directories(folder);
  EXPECT_EQ(OnDrive(u"C:\\Box\\new.txt"), "Box/new.txt");
  EXPECT_EQ(OnDrive(u"C:\\Box\\new.txt"), "Box/new.txt");
  ASSERT_TRUE(kiv::machine::FolderNamesKept(folder));
  RunElsewhere(folder, "touch NEW.TXT");

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto resolved = kiv::machine::Resolve(u"C:\\Box\\new.txt");
    ::_exit(resolved && resolved->path.filename() == "NEW.TXT" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child sees the change";
  EXPECT_EQ(OnDrive(u"C:\\Box\\new.txt"), "Box/NEW.TXT") << "and so does the parent";
}

}  // namespace
