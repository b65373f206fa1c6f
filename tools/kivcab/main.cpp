// kivcab: makes and lists the setup cabinets the terminal's cabinet installer takes.
//   kivcab make <out.CAB> --app NAME --dir INSTALLDIR [--setup-dll FILE] FILE[=TARGET] ...
//       each FILE is stored under its file name and installed into TARGET (a device folder;
//       "%InstallDir%" when omitted); the setup library is stored but not installed.
//   kivcab list <cabinet>
//       prints the manifest's application, install folder and setup library, then one
//       "member<TAB>target folder<TAB>size" line per installed file.
// Exit code 0 on success, 1 on a failure (the reason on standard error), 2 on bad usage.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/text.h"
#include "setup/cabinet.h"
#include "setup/manifest.h"

namespace {

namespace fs = std::filesystem;
using kiv::setup::CabinetMember;

int Usage() {
  std::fputs("usage: kivcab make <out.CAB> --app NAME --dir INSTALLDIR [--setup-dll FILE] FILE[=TARGET] ...\n"
             "       kivcab list <cabinet>\n",
             stderr);
  return 2;
}

int Fail(const std::string& reason) {
  std::fprintf(stderr, "kivcab: %s\n", reason.c_str());
  return 1;
}

bool ReadMember(const fs::path& file, CabinetMember& member) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  member.name = file.filename().string();
  member.bytes.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

int Make(const std::vector<std::string_view>& args) {
  if (args.empty()) return Usage();
  const fs::path out(args[0]);
  kiv::setup::SetupManifest manifest;
  std::vector<CabinetMember> members(1);  // the manifest first
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--app" && hasValue) {
      manifest.appName = kiv::text::Utf8ToUtf16(args[++i]);
    } else if (arg == "--dir" && hasValue) {
      manifest.installDir = kiv::text::Utf8ToUtf16(args[++i]);
    } else if (arg == "--setup-dll" && hasValue) {
      CabinetMember member;
      if (!ReadMember(fs::path(args[++i]), member)) return Fail("cannot read " + std::string(args[i]));
      manifest.setupDll = kiv::text::Utf8ToUtf16(member.name);
      members.push_back(std::move(member));
    } else if (arg.starts_with("--")) {
      return Usage();
    } else {
      const auto eq = arg.find('=');
      const fs::path file(arg.substr(0, eq));
      CabinetMember member;
      if (!ReadMember(file, member)) return Fail("cannot read " + file.string());
      const std::u16string target =
          eq == std::string_view::npos ? manifest.installDir : kiv::text::Utf8ToUtf16(arg.substr(eq + 1));
      manifest.files.push_back({kiv::text::Utf8ToUtf16(member.name), target});
      members.push_back(std::move(member));
    }
  }
  // The manifest is checked as the installer will read it, so a cabinet it would refuse is
  // never made.
  const std::string text = kiv::setup::FormatManifest(manifest);
  std::string error;
  if (!kiv::setup::ParseManifest(text, &error)) return Fail("manifest: " + error);
  members[0] = {kiv::setup::kManifestMember, {text.begin(), text.end()}};
  if (!kiv::setup::WriteCabinet(out, members, &error)) return Fail(error);
  return 0;
}

int List(const std::vector<std::string_view>& args) {
  if (args.size() != 1) return Usage();
  std::ifstream in(fs::path(args[0]), std::ios::binary);
  if (!in) return Fail("cannot read " + std::string(args[0]));
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  std::string error;
  const auto cabinet = kiv::setup::ReadSetupCabinet(bytes, &error);
  if (!cabinet) return Fail(error);
  const auto& m = cabinet->manifest;
  using kiv::text::Utf16ToUtf8;
  std::printf("AppName=%s\nInstallDir=%s\nSetupDll=%s\n", Utf16ToUtf8(m.appName).c_str(),
              Utf16ToUtf8(m.installDir).c_str(), Utf16ToUtf8(m.setupDll).c_str());
  for (const auto& file : m.files) {
    std::size_t size = 0;
    for (const auto& member : cabinet->members) {
      if (kiv::text::Utf8ToUtf16(member.name) == file.member) size = member.bytes.size();
    }
    std::printf("%s\t%s\t%zu\n", Utf16ToUtf8(file.member).c_str(), Utf16ToUtf8(file.targetFolder).c_str(), size);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::vector<std::string_view> args(argv + 2, argv + argc);
  const std::string_view command = argv[1];
  if (command == "make") return Make(args);
  if (command == "list") return List(args);
  return Usage();
}
