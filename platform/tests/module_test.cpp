/*
 * Loads, looks up and frees a small plug-in, TestPlug.dll, through the win:: module calls, and
 * checks handles, exports, file names and error codes. Loaded modules belong to the whole process,
 * so each test frees at its end the references it took, or a later test in the same process would
 * find the module still there. Tests that need a module under another name or folder copy the
 * plug-in into their own machine folder first. GetLastError is read straight after the call it
 * belongs to, before another call can replace the code.
 */
#include "platform/process/module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/lasterror.h"
#include "platform/process/process.h"
#include "platform/text/text.h"
#include "temp_machine.h"

namespace {

using kiv::text::Utf8ToUtf16;

using AddFunction = int (*)(int, int);
using OwnFileFunction = int (*)(char*, int);

// Builds the string from the returned length, not from a terminator. Handle 0 names the running
// program. A path that does not fit in 1024 units would come back cut, so comparisons rely on
// shorter ones.
std::u16string FileNameOf(win::HMODULE module) {
  char16_t buffer[1024];
  const win::DWORD length = win::GetModuleFileName(module, buffer, 1024);
  return std::u16string(buffer, length);
}

// Each test has a folder (and machine) of its own: tests run in parallel.
class Module : public kiv::testing::TempMachine {
 protected:
  // The plug-in's path on the host, which is both the expected answer and the source for copies.
  const std::filesystem::path plugFile_ = kiv::process::ProgramFolder() / "TestPlug.dll";
};

TEST_F(Module, BareNameLoadsFromTheProgramFolderOnceWithReferences) {
  const win::HMODULE plug = win::LoadLibrary(u"TestPlug.dll");
  ASSERT_NE(plug, 0u) << win::GetLastError();
  auto add = reinterpret_cast<AddFunction>(win::GetProcAddress(plug, "TestPlugAdd"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);

  // This second load returns the same handle but adds a reference, so two FreeLibrary calls are
  // due below. GetModuleHandle adds none: otherwise the module would outlive the second free.
  EXPECT_EQ(win::LoadLibrary(u"testplug"), plug);  // ".dll" added, case ignored
  EXPECT_EQ(win::GetModuleHandle(u"TESTPLUG.DLL"), plug);
  EXPECT_EQ(FileNameOf(plug), Utf8ToUtf16(plugFile_.string()));

  EXPECT_TRUE(win::FreeLibrary(plug));
  EXPECT_EQ(win::GetModuleHandle(u"TestPlug.dll"), plug);  // one reference left
  EXPECT_TRUE(win::FreeLibrary(plug));
  EXPECT_EQ(win::GetModuleHandle(u"TestPlug.dll"), 0u);
  EXPECT_EQ(win::GetLastError(), win::ERROR_MOD_NOT_FOUND);
  // The handle is dead after the last reference goes, so a third free must report failure.
  EXPECT_FALSE(win::FreeLibrary(plug));
}

TEST_F(Module, ExportsAreTheModulesOwn) {
  const win::HMODULE plug = win::LoadLibrary(u"TestPlug.dll");
  ASSERT_NE(plug, 0u);
  // Clearing the code first proves that the failing lookup sets it, and that it is not left from
  // earlier.
  win::SetLastError(0);
  EXPECT_EQ(win::GetProcAddress(plug, "NoSuchExport"), nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_PROC_NOT_FOUND);
  // A plain dlsym on a library handle also searches that library's dependencies and would find the
  // C library's malloc.
  EXPECT_EQ(win::GetProcAddress(plug, "malloc"), nullptr);  // a dependency's, not the plug-in's
  win::FreeLibrary(plug);
}

TEST_F(Module, OrdinalsComeFromTheModulesOrdinalTable) {
  const win::HMODULE plug = win::LoadLibrary(u"TestPlug.dll");
  ASSERT_NE(plug, 0u);
  // An ordinal travels as the pointer's value: 7 becomes the address 7, which must be told from a
  // name before anything reads through it.
  const auto byOrdinal = [plug](std::uintptr_t n) { return win::GetProcAddress(plug, reinterpret_cast<win::LPCSTR>(n)); };
  auto add = reinterpret_cast<AddFunction>(byOrdinal(7));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(4, 5), 9);
  // The ordinal, the wide name and the wide ordinal must all give one address.
  EXPECT_EQ(reinterpret_cast<win::FARPROC>(add), win::GetProcAddressW(plug, u"TestPlugAdd"));
  EXPECT_EQ(win::GetProcAddressW(plug, reinterpret_cast<win::LPCWSTR>(7)), reinterpret_cast<win::FARPROC>(add));
  for (std::uintptr_t missing : {0u, 1u, 9u}) {  // unlisted, and listed under a name not exported
    // Reset on every pass, or the code from the previous number would satisfy the check.
    win::SetLastError(0);
    EXPECT_EQ(byOrdinal(missing), nullptr) << missing;
    EXPECT_EQ(win::GetLastError(), win::ERROR_PROC_NOT_FOUND);
  }
  win::FreeLibrary(plug);
}

TEST_F(Module, AModuleKnowsItsOwnFileFromInside) {
  const win::HMODULE plug = win::LoadLibrary(u"TestPlug");
  ASSERT_NE(plug, 0u);
  auto ownFile = reinterpret_cast<OwnFileFunction>(win::GetProcAddress(plug, "TestPlugOwnFile"));
  ASSERT_NE(ownFile, nullptr);
  char buffer[4096];
  ASSERT_GT(ownFile(buffer, sizeof buffer), 0);
  EXPECT_EQ(std::filesystem::path(buffer), plugFile_);
  win::FreeLibrary(plug);

  // An address inside the test program leads to the executable, while one inside a library leads
  // to that library's file.
  EXPECT_EQ(kiv::module::PathOfAddress(reinterpret_cast<const void*>(&FileNameOf)), kiv::process::ExecutablePath());
  EXPECT_EQ(kiv::module::PathOfAddress(reinterpret_cast<const void*>(&win::LoadLibrary)).filename(),
            "libkivplatform.so");
  EXPECT_EQ(FileNameOf(0), Utf8ToUtf16(kiv::process::ExecutablePath().string()));
  EXPECT_EQ(win::GetModuleHandle(nullptr), win::GetModuleHandle(nullptr));
}

TEST_F(Module, FullPathsLoadTheirOwnCopy) {
  std::filesystem::copy_file(plugFile_, root_ / "Copy.dll");
  const std::u16string copyPath = Utf8ToUtf16((root_ / "Copy.dll").string());
  const win::HMODULE copy = win::LoadLibrary(copyPath.c_str());
  ASSERT_NE(copy, 0u);
  EXPECT_EQ(FileNameOf(copy), copyPath);
  // Lookup by bare name searches the loaded modules, so it finds the copy although it does not lie
  // in the program folder.
  EXPECT_EQ(win::GetModuleHandle(u"copy"), copy);
  EXPECT_EQ(win::GetModuleHandle(copyPath.c_str()), copy);
  EXPECT_NE(win::GetProcAddress(copy, "TestPlugAdd"), nullptr);
  win::FreeLibrary(copy);

  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // load is tried.
  std::ofstream(root_ / "Text.dll") << "not a shared object\n";
  const std::u16string textPath = Utf8ToUtf16((root_ / "Text.dll").string());
  // A file that exists but is no library fails with the same code as a file that does not exist.
  for (const std::u16string& bad : {textPath, std::u16string(u"Missing.dll")}) {
    win::SetLastError(0);
    EXPECT_EQ(win::LoadLibrary(bad.c_str()), 0u);
    EXPECT_EQ(win::GetLastError(), win::ERROR_MOD_NOT_FOUND);
  }
}

TEST_F(Module, AnUnloadMayFreeTheLibrariesTheModuleLoaded) {
  std::filesystem::copy_file(plugFile_, root_ / "Holder.dll");
  const std::u16string holderPath = Utf8ToUtf16((root_ / "Holder.dll").string());
  const win::HMODULE holder = win::LoadLibrary(holderPath.c_str());
  ASSERT_NE(holder, 0u);
  auto keep = reinterpret_cast<int (*)(const char16_t*)>(win::GetProcAddress(holder, "TestPlugKeep"));
  ASSERT_NE(keep, nullptr);
  ASSERT_EQ(keep(u"TestPlug.dll"), 1);
  // The test takes no reference of its own here; the only one on TestPlug.dll is held by the
  // holder, so it must vanish with it.
  EXPECT_NE(win::GetModuleHandle(u"TestPlug.dll"), 0u);
  EXPECT_TRUE(win::FreeLibrary(holder));  // its teardown frees TestPlug.dll
  EXPECT_EQ(win::GetModuleHandle(u"TestPlug.dll"), 0u);
}

TEST_F(Module, WindowsPathsLoadAndNameTheModule) {
  // C/Plug under the machine's root is what Windows paths call C:\Plug.
  MakeDir("C/Plug");
  std::filesystem::copy_file(kiv::process::ProgramFolder() / "TestPlug.dll", root_ / "C/Plug/Copy.dll");
  const win::HMODULE copy = win::LoadLibrary(u"c:\\PLUG\\copy");
  ASSERT_NE(copy, 0u) << win::GetLastError();
  // The name comes back with the folder's case as on disk, an upper-case drive letter and the
  // extension, not as the caller spelt it.
  EXPECT_EQ(FileNameOf(copy), u"C:\\Plug\\Copy.dll");
  EXPECT_EQ(win::GetModuleHandle(u"C:\\Plug\\Copy.dll"), copy);
  win::FreeLibrary(copy);
}

TEST_F(Module, ModuleFileNameIsCutToTheBuffer) {
  const std::u16string full = FileNameOf(0);
  // The call is told of five cells, so the sixth is a sentinel that must keep its 'x'. Five cells
  // hold four characters and the NUL, yet the return value is 5, the buffer size, with the error
  // code telling that the name was cut.
  char16_t small[6] = {u'x', u'x', u'x', u'x', u'x', u'x'};
  win::SetLastError(0);
  EXPECT_EQ(win::GetModuleFileName(0, small, 5), 5u);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(small), full.substr(0, 4));
  EXPECT_EQ(small[5], u'x');
  // A handle that names no module gives length 0 and another error code.
  EXPECT_EQ(win::GetModuleFileName(0x7FFFFFF0u, small, 5), 0u);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
}

}  // namespace
