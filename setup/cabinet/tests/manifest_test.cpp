/*
 * Checks the manifest parser on plain text, then ReadSetupCabinet on real cabinets that
 * CabinetBytes makes with WriteCabinet. One good manifest, kVorda, serves both halves. The refusal
 * tests are tables of cases, each of which must fail and also leave a reason.
 */
#include "setup/manifest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace kiv::setup {
namespace {

// Covers the looser forms the parser takes: a comment line, blanks around "=", the token in lower
// case with a subfolder behind it, and a last line ending in a bare line feed.
constexpr char kVorda[] =
    "; application cabinet\r\n"
    "[Setup]\r\n"
    "AppName = NELVO Vorda\r\n"
    "InstallDir=\\Program Files\\NELVO\\Vorda\r\n"
    "SetupDll=KivSetupDLL.dll\r\n"
    "[Files]\r\n"
    "KivApp.exe=%InstallDir%\r\n"
    "Kiv.ini=%installdir%\\INI\r\n"
    "LzrMw.dll=\\Windows\n";

TEST(Manifest, ReadsSetupAndFilesInOrder) {
  std::string error;
  const auto manifest = ParseManifest(kVorda, &error);
  ASSERT_TRUE(manifest) << error;
  EXPECT_EQ(manifest->appName, u"NELVO Vorda");
  EXPECT_EQ(manifest->installDir, u"\\Program Files\\NELVO\\Vorda");
  EXPECT_EQ(manifest->setupDll, u"KivSetupDLL.dll");
  const std::vector<ManifestFile> files{{u"KivApp.exe", u"\\Program Files\\NELVO\\Vorda"},
                                        {u"Kiv.ini", u"\\Program Files\\NELVO\\Vorda\\INI"},
                                        {u"LzrMw.dll", u"\\Windows"}};
  EXPECT_EQ(manifest->files, files);
  // What FormatManifest writes reads back the same.
  EXPECT_EQ(ParseManifest(FormatManifest(*manifest), &error), manifest) << error;
}

TEST(Manifest, RefusesWhatCouldLeaveTheDeviceOrBreakAKey) {
  // Valid as it stands and ending inside [Files], so a case that appends one line to it can be
  // refused only for that line.
  const std::string head = "[Setup]\nAppName=A\nInstallDir=\\Temp\\A\n[Files]\n";
  struct Case {
    const char* what;
    std::string text;
  };
  // Cases that do not use head write out their own text, because their defect lies in the sections
  // before the file list. In "member climbing up" the line splits at its first "=", which leaves
  // ".." as the member name.
  const Case cases[] = {
      {"no AppName", "[Setup]\nInstallDir=\\Temp\n"},
      {"AppName with a backslash", "[Setup]\nAppName=A\\B\nInstallDir=\\Temp\n"},
      {"relative InstallDir", "[Setup]\nAppName=A\nInstallDir=Temp\n"},
      {"InstallDir climbing up", "[Setup]\nAppName=A\nInstallDir=\\Temp\\..\\..\n"},
      {"drive in InstallDir", "[Setup]\nAppName=A\nInstallDir=\\C:\\x\n"},
      {"member with a folder", head + "sub\\x.dll=\\Windows\n"},
      {"member climbing up", head + "..=\\Windows\n"},
      {"target climbing up", head + "x.dll=%InstallDir%\\..\\..\\etc\n"},
      {"target with a slash", head + "x.dll=\\Windows/x\n"},
      {"target with an empty component", head + "x.dll=\\Windows\\\\x\n"},
      {"file listed twice", head + "x.dll=\\Windows\nX.DLL=\\Temp\n"},
      {"setup library installed", "[Setup]\nAppName=A\nInstallDir=\\T\nSetupDll=s.dll\n[Files]\ns.dll=\\T\n"},
      {"unknown key", "[Setup]\nAppName=A\nInstallDir=\\T\nColour=red\n"},
      {"key twice", "[Setup]\nAppName=A\nAppName=B\nInstallDir=\\T\n"},
      {"line without '='", head + "x.dll\n"},
      {"key outside a section", "AppName=A\n"},
      {"unclosed section", "[Setup\nAppName=A\nInstallDir=\\T\n"},
      {"not UTF-8", "[Setup]\nAppName=\xff\xfe\nInstallDir=\\T\n"},
  };
  for (const auto& c : cases) {
    // Declared inside the loop, so a reason must come from this very case.
    std::string error;
    EXPECT_FALSE(ParseManifest(c.text, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

// WriteCabinet writes only to a file, so the bytes take a detour through a temporary folder that
// is removed before returning.
std::vector<std::uint8_t> CabinetBytes(const std::vector<CabinetMember>& members) {
  char pattern[] = "/tmp/kiv-manifest-XXXXXX";
  const std::filesystem::path dir = mkdtemp(pattern);
  std::string error;
  // EXPECT and not ASSERT, because a failing ASSERT returns without a value and so cannot stand in
  // a function that returns one.
  EXPECT_TRUE(WriteCabinet(dir / "x.cab", members, &error)) << error;
  std::ifstream in(dir / "x.cab", std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::filesystem::remove_all(dir);
  return bytes;
}

CabinetMember Member(const std::string& name, const std::string& text) { return {name, {text.begin(), text.end()}}; }

TEST(SetupCabinet, ReadsTheManifestAndTheMembersItNames) {
  const auto bytes = CabinetBytes({Member("KivApp.exe", "app"), Member("kivsetup.ini", kVorda),
                                   Member("Kiv.ini", "ini"), Member("LzrMw.dll", "lzr"),
                                   Member("KivSetupDLL.dll", "dll")});
  std::string error;
  const auto cabinet = ReadSetupCabinet(bytes, &error);
  ASSERT_TRUE(cabinet) << error;
  EXPECT_EQ(cabinet->manifest.appName, u"NELVO Vorda");
  ASSERT_EQ(cabinet->members.size(), 4u);  // the manifest is not a member to install
  // The manifest was stored second, at index 1. Taking it out moves "Kiv.ini" from index 2 to 1,
  // and the lookups below prove that the name index was built after that shift.
  EXPECT_EQ(cabinet->members[1].name, "Kiv.ini");
  // The manifest's names find their members as the terminal finds files: without regard to case.
  ASSERT_NE(cabinet->Member(u"lzrmw.DLL"), nullptr);
  EXPECT_EQ(cabinet->Member(u"lzrmw.DLL")->name, "LzrMw.dll");
  EXPECT_EQ(cabinet->Member(u"kivsetup.ini"), nullptr);
}

// The reverse of the lookup above: here the cabinet's own names differ in case from the
// manifest's. Member returns the name as stored, "KivSetupDll.DLL", not as the manifest spells it.
TEST(SetupCabinet, ManifestNamesInAnotherCaseFindTheirMembers) {
  const auto bytes = CabinetBytes({Member("kivsetup.ini", kVorda), Member("KIVAPP.EXE", "app"), Member("kiv.ini", "ini"),
                                   Member("LzrMw.dll", "lzr"), Member("KivSetupDll.DLL", "dll")});
  std::string error;
  const auto cabinet = ReadSetupCabinet(bytes, &error);
  ASSERT_TRUE(cabinet) << error;
  for (const auto& file : cabinet->manifest.files) EXPECT_NE(cabinet->Member(file.member), nullptr);
  EXPECT_EQ(cabinet->Member(cabinet->manifest.setupDll)->name, "KivSetupDll.DLL");
}

TEST(SetupCabinet, RefusesAManifestNamingWhatIsNotThere) {
  struct Case {
    const char* what;
    std::vector<CabinetMember> members;
  };
  // Apart from the first case, each holds the full manifest and strays from a complete cabinet in
  // one point. In the last, "KivApp.exe" and "KIVAPP.EXE" differ as exact names, so ReadCabinet
  // lets them through and the upper-case index is what refuses them.
  const Case cases[] = {
      {"no manifest", {Member("KivApp.exe", "app")}},
      {"file missing", {Member("kivsetup.ini", kVorda), Member("KivApp.exe", "a"), Member("Kiv.ini", "i"),
                        Member("KivSetupDLL.dll", "d")}},
      {"setup library missing", {Member("kivsetup.ini", kVorda), Member("KivApp.exe", "a"), Member("Kiv.ini", "i"),
                                 Member("LzrMw.dll", "l")}},
      {"two members for one file", {Member("kivsetup.ini", kVorda), Member("KivApp.exe", "a"), Member("KIVAPP.EXE", "b"),
                                    Member("Kiv.ini", "i"), Member("LzrMw.dll", "l"), Member("KivSetupDLL.dll", "d")}},
  };
  for (const auto& c : cases) {
    std::string error;
    // The temporary vector lives until the end of the full expression, so the span taken from it
    // stays valid during the call.
    EXPECT_FALSE(ReadSetupCabinet(CabinetBytes(c.members), &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

}  // namespace
}  // namespace kiv::setup
