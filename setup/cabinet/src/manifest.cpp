/*
 * Turns the INI text into a checked manifest, writes a manifest back as text, and ties a cabinet's
 * members to the manifest that travels among them. Parsing collects all lines first and judges
 * names and folders only afterwards, since they depend on each other. ReadSetupCabinet takes the
 * members from ReadCabinet, lifts the manifest out, indexes the rest by upper-case name and looks
 * up each name the manifest gives. The first problem found ends the work with its reason.
 */
#include "setup/manifest.h"

#include <algorithm>
#include <set>

#include "platform/text/text.h"

namespace kiv::setup {
namespace {

constexpr std::u16string_view kInstallDirToken = u"%InstallDir%";

// nullopt_t converts to the optional result of both ParseManifest and ReadSetupCabinet, so either
// can refuse in one statement.
std::nullopt_t Refuse(std::string* error, std::string reason) {
  if (error != nullptr) *error = std::move(reason);
  return std::nullopt;
}

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::optional<SetupManifest> ParseManifest(std::string_view text, std::string* error) {
  SetupManifest manifest;
  // Targets wait here as written, because InstallDir may stand below [Files] in the text and is
  // known for certain only after the last line.
  std::vector<std::pair<std::u16string, std::u16string>> rawFiles;
  enum class Section { None, Setup, Files, Other } section = Section::None;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;
    const std::string where = "line " + std::to_string(lineNumber);
    if (line[0] == '[') {
      // A lone "[" ends here too, as its last character is not "]". Past this check the line has
      // at least two characters, so size() - 2 below cannot wrap around.
      if (line.back() != ']') return Refuse(error, where + ": unclosed section");
      const auto name = text::Utf8ToUtf16(line.substr(1, line.size() - 2));
      section = text::EqualsNoCase(name, u"Setup") ? Section::Setup
                : text::EqualsNoCase(name, u"Files") ? Section::Files
                                                      : Section::Other;
      continue;
    }
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return Refuse(error, where + ": no '='");
    bool lossy = false;
    const auto key = text::Utf8ToUtf16(Trim(line.substr(0, equals)), &lossy);
    const auto value = text::Utf8ToUtf16(Trim(line.substr(equals + 1)), &lossy);
    if (lossy) return Refuse(error, where + ": not UTF-8");
    if (section == Section::Setup) {
      std::u16string* field = text::EqualsNoCase(key, u"AppName")      ? &manifest.appName
                              : text::EqualsNoCase(key, u"InstallDir") ? &manifest.installDir
                              : text::EqualsNoCase(key, u"SetupDll")   ? &manifest.setupDll
                                                                       : nullptr;
      if (field == nullptr) return Refuse(error, where + ": unknown key");
      if (!field->empty()) return Refuse(error, where + ": key given twice");
      *field = value;
    } else if (section == Section::Files) {
      rawFiles.emplace_back(key, value);
    } else {
      // An unknown section header is accepted by itself, but a key below it is refused here, as is
      // a key before the first section.
      return Refuse(error, where + ": outside [Setup] and [Files]");
    }
  }
  // The name becomes a registry key under SOFTWARE\Apps and the uninstaller's argument.
  if (!IsSafeFileName(manifest.appName)) return Refuse(error, "AppName missing or unusable as a key");
  if (!IsSafeDeviceFolder(manifest.installDir)) return Refuse(error, "InstallDir is no device folder");
  if (!manifest.setupDll.empty() && !IsSafeFileName(manifest.setupDll))
    return Refuse(error, "SetupDll is no bare file name");
  std::set<std::u16string> seen;
  for (auto& [member, target] : rawFiles) {
    if (!IsSafeFileName(member)) return Refuse(error, "a file member is no bare file name");
    if (!seen.insert(text::ToLower(member)).second) return Refuse(error, "a file is listed twice");
    if (text::EqualsNoCase(member, manifest.setupDll))
      return Refuse(error, "the setup library is not installed as a file");
    std::u16string folder = target;
    // Only a token at the very start is replaced, in any case of letters. With InstallDir
    // "\Program Files\NELVO\Vorda", the target "%installdir%\INI" loses its first 12 characters
    // and becomes "\Program Files\NELVO\Vorda\INI".
    if (folder.size() >= kInstallDirToken.size() &&
        text::EqualsNoCase(std::u16string_view(folder).substr(0, kInstallDirToken.size()), kInstallDirToken)) {
      folder = manifest.installDir + folder.substr(kInstallDirToken.size());
    }
    // The check must follow the replacement, since it has to see the whole path: with InstallDir
    // "\Temp\A", "%InstallDir%\..\etc" is judged as "\Temp\A\..\etc" and refused.
    if (!IsSafeDeviceFolder(folder)) return Refuse(error, "a target folder is no device folder");
    manifest.files.push_back({member, folder});
  }
  return manifest;
}

std::string FormatManifest(const SetupManifest& manifest) {
  std::string out = "[Setup]\r\nAppName=" + text::Utf16ToUtf8(manifest.appName) +
                    "\r\nInstallDir=" + text::Utf16ToUtf8(manifest.installDir) + "\r\n";
  if (!manifest.setupDll.empty()) out += "SetupDll=" + text::Utf16ToUtf8(manifest.setupDll) + "\r\n";
  out += "[Files]\r\n";
  // Folders are written out in full, never as the token, because the manifest no longer knows
  // which of them began with it.
  for (const auto& file : manifest.files) {
    out += text::Utf16ToUtf8(file.member) + "=" + text::Utf16ToUtf8(file.targetFolder) + "\r\n";
  }
  return out;
}

// The pointer leads into members and holds only while that vector is unchanged. The map keeps
// indexes, not pointers, so it stays right when the whole cabinet is moved or copied.
const CabinetMember* SetupCabinet::Member(std::u16string_view name) const {
  const auto found = byUpperName.find(text::ToUpper(name));
  return found == byUpperName.end() ? nullptr : &members[found->second];
}

std::optional<SetupCabinet> ReadSetupCabinet(std::span<const std::uint8_t> bytes, std::string* error) {
  auto members = ReadCabinet(bytes, error);
  if (!members) return std::nullopt;
  const auto manifestAt = std::find_if(members->begin(), members->end(), [](const CabinetMember& m) {
    return text::EqualsNoCase(text::Utf8ToUtf16(m.name), u"kivsetup.ini");
  });
  if (manifestAt == members->end()) return Refuse(error, "the cabinet holds no setup manifest");
  const std::string text(manifestAt->bytes.begin(), manifestAt->bytes.end());
  auto manifest = ParseManifest(text, error);
  if (!manifest) return std::nullopt;
  // The erase shifts later members down by one and invalidates manifestAt. It therefore comes
  // after the text was copied out and before the indexes are taken.
  members->erase(manifestAt);
  SetupCabinet cabinet{std::move(*manifest), std::move(*members), {}};
  for (std::size_t i = 0; i < cabinet.members.size(); ++i) {
    // Two members that would land on one file of the terminal: which one is meant is unknown.
    if (!cabinet.byUpperName.emplace(text::ToUpper(text::Utf8ToUtf16(cabinet.members[i].name)), i).second)
      return Refuse(error, "two members are named alike but for case");
  }
  // The lookup goes one way: a member that the manifest does not name is kept and causes no
  // refusal.
  for (const auto& file : cabinet.manifest.files) {
    if (!cabinet.Member(file.member)) return Refuse(error, "the manifest names a file the cabinet lacks");
  }
  if (!cabinet.manifest.setupDll.empty() && !cabinet.Member(cabinet.manifest.setupDll))
    return Refuse(error, "the manifest names a setup library the cabinet lacks");
  return cabinet;
}

}  // namespace kiv::setup
