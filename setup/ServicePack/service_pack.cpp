#include "service_pack.h"

#include <array>
#include <charconv>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/handles.h"
#include "platform/clock/clock.h"
#include "platform/devices/device.h"
#include "platform/files/files.h"
#include "platform/registry/registry_key.h"
#include "platform/text/text.h"
#include "platform/windows/msgbox.h"
#include "setup/file_change.h"
#include "setup/move_into_place.h"
#include "setup/system_info.h"
#include "setup/version_text.h"

namespace kiv::setup {
namespace {

constexpr char16_t kVersionKey[] = u"SOFTWARE\\NELVO\\Service Pack";
constexpr std::u16string_view kJapanese = u"日本語";
constexpr std::u16string_view kEnglishUs = u"English (United States)";

// Each message in English and in Japanese.
constexpr std::array<std::array<const char16_t*, 2>, 5> kMessages = {{
    {u"Platform type error", u"このデバイスにはインストールできません。"},
    {u"Install error.\nTry again after reset.", u"インストールでエラーが発生しました。\nリセット後、もう一度行って下さい。"},
    {u"Installation has finished successfully. \nIt resets automatically after 5 seconds.",
     u"インストールが成功しました。\n5秒後に自動的にデバイスがリセットされます。"},
    {u"Uninstallation has finished successfully. \nPlease reset your device.",
     u"アンインストールが成功しました。\nデバイスをリセットして下さい。"},
    {u"Update file version error", u"このバージョンのファイルはすでにインストールされています。"},
}};

// The system library's stream driver and its soft-reset request.
constexpr win::DWORD kSoftResetCode = 257;

std::u16string Join(std::u16string_view folder, std::u16string_view name) {
  return std::u16string(folder) + u"\\" + std::u16string(name);
}

bool Exists(const std::u16string& path) { return win::GetFileAttributes(path.c_str()) != win::INVALID_FILE_ATTRIBUTES; }

// One hexadecimal digit pair as "%x" reads it: the leading digits; 0 when it starts with none.
std::uint8_t HexByte(std::u16string_view pair) {
  std::string digits;
  for (const char16_t c : pair) digits.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  unsigned value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  return static_cast<std::uint8_t>(value);
}

// The bytes a table row's value text stands for, in the row's type.
std::vector<std::uint8_t> ValueBytes(const PackValue& row) {
  std::vector<std::uint8_t> bytes;
  const auto appendText = [&bytes](std::u16string_view text) {
    for (const char16_t c : text) {
      bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
  };
  switch (row.type) {
    case win::REG_BINARY:
      for (std::size_t i = 0; i < row.value.size(); i += 2) bytes.push_back(HexByte(row.value.substr(i, 2)));
      break;
    case win::REG_DWORD: {
      const win::DWORD value = kiv::text::ParseULong(row.value);
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
      break;
    }
    case win::REG_MULTI_SZ:
      // The strings with their NULs, then the NUL that ends the list; a last string the table
      // left without its NUL gets one first.
      appendText(row.value);
      if (row.value.empty() || row.value.back() != u'\0') bytes.insert(bytes.end(), {0, 0});
      break;
    default:  // REG_SZ
      appendText(row.value);
      break;
  }
  return bytes;
}

void WriteValue(const PackValue& row) {
  const auto key = kiv::registry::OwnedKey::Create(row.root, row.key);
  if (!key) return;
  const std::vector<std::uint8_t> bytes = ValueBytes(row);
  win::RegSetValueEx(key.get(), std::u16string(row.name).c_str(), 0, row.type, bytes.data(),
                     static_cast<win::DWORD>(bytes.size()));
}

}  // namespace

bool ServicePack::CheckPlatform() {
  const std::u16string type = PlatformType();
  const auto platform = kiv::registry::OwnedKey::Open(win::HKEY_LOCAL_MACHINE, u"Platform", win::KEY_READ);
  const std::u16string name = platform ? platform.Text(u"Name").value_or(u"") : u"";
  std::optional<win::DWORD> buildNumber;
  if (platform) buildNumber = platform.Dword(u"Build");
  const std::u16string language = LanguageName(SystemDefaultLcid());
  for (std::size_t i = 0; i < build_.platforms.size(); ++i) {
    const PlatformRow& row = build_.platforms[i];
    if (row.type != type) continue;
    if (row.checkName && row.name != name) continue;
    if (row.lowestBuild != 0 || row.highestBuild != 0) {
      const win::DWORD number = buildNumber.value_or(0);
      if (!buildNumber || number < row.lowestBuild || number > row.highestBuild) continue;
    }
    if (build_.languageRule == LanguageRule::JapaneseOrNot) {
      if (row.language != (language == kJapanese ? 1 : 0)) continue;
    } else if (language == kEnglishUs || language == kJapanese) {
      if (row.language != (language == kJapanese ? 1 : 0)) continue;
    }
    row_ = i;
    return true;
  }
  return false;
}

bool ServicePack::RowIsJapanese() const { return build_.platforms[row_].language == 1; }

void ServicePack::Show(win::HWND parent, Message message, bool japanese, win::UINT icon) {
  win::MessageBox(parent, kMessages[static_cast<std::size_t>(message)][japanese ? 1 : 0], u"Setup",
                  win::MB_OK | win::MB_TOPMOST | icon);
}

// Moves each target into the backup folder. The old backup copy goes only when the target is
// there to replace it: after an interrupted run the copy may be the only original left.
bool ServicePack::BackUp() {
  const std::u16string backup(build_.backupFolder);
  CreateFolderLevels(backup);
  for (const PackFile& file : build_.files) {
    const std::u16string target = Join(file.targetFolder, file.name);
    const std::u16string copy = Join(backup, file.name);
    if (!file.install || !Exists(target)) continue;
    if (Exists(copy)) {
      FileChange();
      win::SetFileAttributes(copy.c_str(), win::FILE_ATTRIBUTE_NORMAL);
      FileChange();
      win::DeleteFile(copy.c_str());
    }
    FileChange();
    if (!win::MoveFile(target.c_str(), copy.c_str())) return false;
  }
  return true;
}

// Puts every backup copy back where its target is missing. Files this pack moved in go first,
// so the terminal ends as it was before the pack.
void ServicePack::RestoreBackup() {
  for (const PackFile& file : build_.files) {
    if (!file.install) continue;
    const std::u16string target = Join(file.targetFolder, file.name);
    const std::u16string copy = Join(build_.backupFolder, file.name);
    if (movedIn_.count(file.name) != 0 && Exists(target)) {
      FileChange();
      win::DeleteFile(target.c_str());
    }
    if (Exists(copy) && !Exists(target)) {
      FileChange();
      win::MoveFile(copy.c_str(), target.c_str());
    }
  }
  movedIn_.clear();
}

void ServicePack::SoftReset(win::HWND parent) {
  // The notice stays on screen while the terminal counts down to its reset.
  std::thread notice([this, parent] { Show(parent, Message::Done, build_.platforms[0].language == 1, win::MB_ICONINFORMATION); });
  win::Sleep(5000);
  const win::HANDLE driver = win::CreateFile(u"SLD1:", 0, 0, nullptr, win::OPEN_EXISTING, 0, 0);
  if (driver != win::INVALID_HANDLE_VALUE) {
    win::DWORD returned = 0;
    win::DeviceIoControl(driver, kSoftResetCode, nullptr, 0, nullptr, 0, &returned, nullptr);
    win::CloseHandle(driver);
  }
  notice.join();
}

int ServicePack::InstallInit(win::HWND parent) {
  initialized_ = true;
  allWell_ = true;
  backupFailed_ = false;
  movedIn_.clear();
  if (!CheckPlatform()) {
    const std::u16string language = LanguageName(SystemDefaultLcid());
    const bool japanese = build_.languageRule == LanguageRule::JapaneseOrNot ? language == kJapanese : language != kEnglishUs;
    Show(parent, Message::Platform, japanese, win::MB_ICONSTOP);
    allWell_ = false;
    return 1;
  }
  const auto versions = kiv::registry::OwnedKey::Open(win::HKEY_LOCAL_MACHINE, kVersionKey, win::KEY_READ);
  const std::optional<std::u16string> installed =
      versions ? versions.Text(std::u16string(build_.versionValue).c_str()) : std::nullopt;
  if (!PackIsNewer(installed, build_.version)) {
    Show(parent, Message::Version, RowIsJapanese(), win::MB_ICONINFORMATION);
    allWell_ = false;
    return 1;
  }
  if (!BackUp()) {
    // Nothing of the pack is in place yet: the terminal keeps its files. The installation goes
    // on only so that Install_Exit takes the pack away again and leaves it to the next boot, as
    // the message says (a cancelled cabinet would be set aside for good).
    RestoreBackup();
    Show(parent, Message::InstallError, RowIsJapanese(), win::MB_ICONSTOP);
    allWell_ = false;
    backupFailed_ = true;
  }
  return 0;
}

int ServicePack::InstallExit(win::HWND parent) {
  if (!initialized_) {
    // Called again after a cut-off installation, whose Install_Init passed its checks.
    CheckPlatform();
    allWell_ = true;
  }
  for (const PackKey& key : build_.deletedKeys) {
    FileChange();
    win::RegDeleteKey(key.root, std::u16string(key.key).c_str());
  }
  for (const std::u16string_view file : build_.deletedFiles) {
    FileChange();
    win::DeleteFile(std::u16string(file).c_str());
  }
  bool installed = !backupFailed_;
  for (const PackFile& file : build_.files) {
    if (!installed) break;
    const std::u16string folder(file.targetFolder);
    const std::u16string target = Join(folder, file.name);
    const std::u16string staged = Join(build_.stagingFolder, file.name);
    if (!file.install) {
      FileChange();
      win::DeleteFile(staged.c_str());
      continue;
    }
    // The backup took every target away: a target without its staged file was moved in by the
    // call that was cut off.
    if (!initialized_ && !Exists(staged) && Exists(target)) continue;
    CreateFolderLevels(folder);
    FileChange();
    if (!win::MoveFile(staged.c_str(), target.c_str())) {
      installed = false;
      break;
    }
    movedIn_.insert(file.name);
  }
  if (!installed) {
    RestoreBackup();
    if (!backupFailed_) Show(parent, Message::InstallError, RowIsJapanese(), win::MB_ICONSTOP);
    allWell_ = false;
    TakeStagedFilesAway();
  }
  RemoveFolderAndEmptyParents(std::u16string(build_.backupFolder));
  RemoveFolderAndEmptyParents(std::u16string(build_.stagingFolder));
  if (const auto app = kiv::registry::OwnedKey::Open(win::HKEY_LOCAL_MACHINE, build_.appKey)) {
    FileChange();
    app.SetDword(u"InstlDirCnt", 0);
  }
  if (!installed) {
    LeaveToTheNextBoot();
    return 0;
  }
  if (!allWell_) return 0;

  FileChange();
  const auto versions = kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, kVersionKey);
  if (!versions || versions.SetText(std::u16string(build_.versionValue).c_str(), build_.version) != win::ERROR_SUCCESS) {
    Show(parent, Message::InstallError, RowIsJapanese(), win::MB_ICONSTOP);
    LeaveToTheNextBoot();
    return 0;
  }
  // Reset = 0 installs without the notice and the reset.
  if (versions.Dword(u"Reset") == std::optional<win::DWORD>(0)) return 0;
  SoftReset(parent);
  return 0;
}

// The pack's files that did not move in leave the staging folder with the rest of the pack, so
// the terminal ends as it was before it.
void ServicePack::TakeStagedFilesAway() {
  for (const PackFile& file : build_.files) {
    const std::u16string staged = Join(build_.stagingFolder, file.name);
    if (!Exists(staged)) continue;
    FileChange();
    win::DeleteFile(staged.c_str());
  }
}

// The installer recorded the pack's cabinet as installed before Install_Exit. A pack that could
// not put its files in place or record its version takes that mark (the record's CabFile) away,
// so that the next boot installs it again, as the install-error message promises.
void ServicePack::LeaveToTheNextBoot() {
  if (const auto app = kiv::registry::OwnedKey::Open(win::HKEY_LOCAL_MACHINE, build_.appKey)) {
    FileChange();
    app.Delete(u"CabFile");
  }
}

int ServicePack::UninstallInit(win::HWND) {
  allWell_ = true;
  movedIn_.clear();
  CheckPlatform();  // for the row's language only
  BackUp();
  // The clean-up program goes back to the Startup folder, to run after the next reset.
  const std::u16string sweep = Join(kStartupFolder, u"PackSweep.exe");
  CreateFolderLevels(std::u16string(kStartupFolder));
  FileChange();
  win::MoveFile(Join(build_.backupFolder, u"PackSweep.exe").c_str(), sweep.c_str());
  if (const auto versions = kiv::registry::OwnedKey::Open(win::HKEY_LOCAL_MACHINE, kVersionKey)) {
    FileChange();
    versions.Delete(std::u16string(build_.versionValue).c_str());
  }
  return 0;
}

int ServicePack::UninstallExit(win::HWND parent) {
  for (const PackValue& row : build_.uninstallValues) {
    FileChange();
    WriteValue(row);
  }
  if (allWell_) Show(parent, Message::Uninstall, RowIsJapanese(), win::MB_ICONINFORMATION);
  return 0;
}

}  // namespace kiv::setup
