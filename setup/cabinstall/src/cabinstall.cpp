#include "setup/cabinstall.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "install_folder.h"
#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/files/files.h"
#include "platform/process/module.h"
#include "platform/process/process.h"
#include "platform/registry/registry_key.h"
#include "platform/text/text.h"
#include "setup/device_path.h"
#include "setup/file_change.h"
#include "setup/manifest.h"
#include "setup/move_into_place.h"
#include "setup/setup_points.h"

namespace kiv::setup {
namespace {

constexpr char16_t kAppManager[] = u"\\Windows\\AppMgr";
constexpr char16_t kExitPending[] = u"InstallExitPending";

// A setup library's four points; a library without one of them is no setup library.
class SetupLibrary {
 public:
  explicit SetupLibrary(const std::u16string& path) : module_(win::LoadLibrary(path.c_str())) {
    if (module_ == 0) return;
    installInit_ = reinterpret_cast<InstallInitPoint>(win::GetProcAddress(module_, kInstallInit));
    installExit_ = reinterpret_cast<InstallExitPoint>(win::GetProcAddress(module_, kInstallExit));
    uninstallInit_ = reinterpret_cast<UninstallInitPoint>(win::GetProcAddress(module_, kUninstallInit));
    uninstallExit_ = reinterpret_cast<UninstallExitPoint>(win::GetProcAddress(module_, kUninstallExit));
  }
  ~SetupLibrary() {
    if (module_ != 0) win::FreeLibrary(module_);
  }
  SetupLibrary(const SetupLibrary&) = delete;
  SetupLibrary& operator=(const SetupLibrary&) = delete;

  bool Usable() const { return installInit_ && installExit_ && uninstallInit_ && uninstallExit_; }
  InstallInitPoint installInit_ = nullptr;
  InstallExitPoint installExit_ = nullptr;
  UninstallInitPoint uninstallInit_ = nullptr;
  UninstallExitPoint uninstallExit_ = nullptr;

 private:
  win::HMODULE module_;
};

std::u16string KeptLibraryPath(std::u16string_view appName) {
  return std::u16string(kAppManager) + u"\\" + std::u16string(appName) + u".dll";
}

// Deletes the copy the installation loaded, and the folders made for it when they are empty.
void DropLoadedCopy(const std::u16string& loadedCopy) {
  FileChange();
  win::DeleteFile(loadedCopy.c_str());
  RemoveFolderAndEmptyParents(std::u16string(kAppManager) + u"\\Install");
}

// The names of the installed applications whose Install_Exit was running.
std::vector<std::u16string> PendingInstallations() {
  std::vector<std::u16string> names;
  for (auto& name : InstalledApplications()) {
    const auto app = kiv::registry::OwnedKey::Open(win::HKEY_LOCAL_MACHINE, ApplicationKey(name), win::KEY_READ);
    if (app && app.Dword(kExitPending)) names.push_back(std::move(name));
  }
  return names;
}

bool ReadCabinetBytes(std::u16string_view cabinetPath, std::string& bytes, std::string* error) {
  const auto host = kiv::process::HostPathOf(cabinetPath);
  if (!host || !kiv::files::ReadAll(*host, bytes)) {
    *error = "cannot read the cabinet";
    return false;
  }
  return true;
}

std::span<const std::uint8_t> AsBytes(const std::string& bytes) {
  return std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::u16string Digest(const std::string& bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) return {};
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  std::u16string text;
  for (unsigned int i = 0; i < length; ++i) {
    text.push_back(kHex[digest[i] >> 4]);
    text.push_back(kHex[digest[i] & 0xF]);
  }
  return text;
}

}  // namespace

std::optional<CabinetIdentity> IdentifyCabinet(std::u16string_view cabinetPath, std::string* error) {
  std::string bytes;
  if (!ReadCabinetBytes(cabinetPath, bytes, error)) return std::nullopt;
  const auto cabinet = ReadSetupCabinet(AsBytes(bytes), error);
  if (!cabinet) return std::nullopt;
  if (ApplicationKey(cabinet->manifest.appName).empty()) {
    *error = "the application name is no plain name";
    return std::nullopt;
  }
  return CabinetIdentity{cabinet->manifest.appName, Digest(bytes)};
}

std::optional<RecordedCabinet> RecordedCabinetOf(std::u16string_view appName) {
  const std::u16string key = ApplicationKey(appName);
  if (key.empty()) return std::nullopt;
  const auto app = kiv::registry::OwnedKey::Open(win::HKEY_LOCAL_MACHINE, key, win::KEY_READ);
  if (!app) return std::nullopt;
  return RecordedCabinet{app.Text(u"CabFile").value_or(u""), app.Text(u"CabDigest").value_or(u"")};
}

std::vector<std::u16string> InstalledApplications() {
  std::vector<std::u16string> names;
  const auto apps = kiv::registry::OwnedKey::Open(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps", win::KEY_READ);
  if (!apps) return names;
  for (win::DWORD i = 0;; ++i) {
    std::array<char16_t, 256> name{};
    win::DWORD length = static_cast<win::DWORD>(name.size());
    if (win::RegEnumKeyEx(apps.get(), i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) != win::ERROR_SUCCESS) {
      break;
    }
    if (!ApplicationKey(name.data()).empty()) names.emplace_back(name.data());
  }
  return names;
}

std::u16string ApplicationKey(std::u16string_view appName) {
  // The name becomes a key and a file name: one plain name, nothing that climbs or nests.
  if (!IsSafeFileName(appName)) return {};
  return u"SOFTWARE\\Apps\\" + std::u16string(appName);
}

InstallOutcome InstallCabinet(std::u16string_view cabinetPath, win::HWND parent, std::string* error) {
  std::string bytes;
  if (!ReadCabinetBytes(cabinetPath, bytes, error)) return InstallOutcome::Failed;
  const auto cabinet = ReadSetupCabinet(AsBytes(bytes), error);
  if (!cabinet) return InstallOutcome::Failed;
  const SetupManifest& manifest = cabinet->manifest;
  const std::u16string key = ApplicationKey(manifest.appName);
  if (key.empty()) {
    *error = "the application name is no plain name";
    return InstallOutcome::Failed;
  }
  // ReadSetupCabinet checked that the manifest names only members the cabinet holds.
  const auto memberBytes = [&](const std::u16string& name) { return &cabinet->Member(name)->bytes; };
  const bool previouslyInstalled = static_cast<bool>(kiv::registry::OwnedKey::Open(win::HKEY_LOCAL_MACHINE, key));

  // The setup library is loaded from a copy of its own while the installation runs and kept
  // for the uninstall only when the installation went on.
  std::unique_ptr<SetupLibrary> library;
  const std::u16string loadedCopy = std::u16string(kAppManager) + u"\\Install\\" + manifest.appName + u".dll";
  if (!manifest.setupDll.empty()) {
    if (!CreateFolderLevels(std::u16string(kAppManager) + u"\\Install") ||
        !WriteInPlace(loadedCopy, *memberBytes(manifest.setupDll))) {
      *error = "cannot keep the setup library";
      return InstallOutcome::Failed;
    }
    library = std::make_unique<SetupLibrary>(loadedCopy);
    if (!library->Usable()) {
      library.reset();
      DropLoadedCopy(loadedCopy);
      *error = "the setup library does not load or lacks a setup point";
      return InstallOutcome::Failed;
    }
    if (library->installInit_(parent, true, previouslyInstalled, manifest.installDir.c_str()) == kSetupCancel) {
      library.reset();
      DropLoadedCopy(loadedCopy);
      return InstallOutcome::Cancelled;
    }
  }

  // The files go in whole or not at all: a cabinet with a file that cannot be written leaves
  // the installation it would replace as it was, gets no record and is reported as failed (the
  // boot sets it aside), so the terminal never keeps old files under a record of the new ones.
  std::u16string files;  // the multi-string of installed paths
  {
    StagedInstallation staged;
    bool written = true;
    for (const auto& file : manifest.files) {
      written = staged.Stage(file.targetFolder, file.member, *memberBytes(file.member), error);
      if (!written) break;
      files += file.targetFolder + u"\\" + file.member;
      files += u'\0';
    }
    if (!written || !staged.Place(error)) {
      library.reset();
      if (!manifest.setupDll.empty()) DropLoadedCopy(loadedCopy);
      return InstallOutcome::Failed;
    }
  }
  files += u'\0';

  if (library) {
    // The library stays loaded; its file goes now, before the record, so that an installation
    // interrupted from here on leaves nothing behind that the next one would not replace.
    FileChange();
    win::CopyFile(loadedCopy.c_str(), KeptLibraryPath(manifest.appName).c_str(), false);
    DropLoadedCopy(loadedCopy);
  }
  // The record goes in as one write of the registry: a kill leaves all of it or none. CabFile
  // comes last all the same: the key with it is the mark of a finished installation.
  std::vector<kiv::registry::ValueChange> record = {
      kiv::registry::ValueChange::Text(u"InstlDir", manifest.installDir),
      kiv::registry::ValueChange::Dword(u"InstlDirCnt", 1),
      {u"Files", false, win::REG_MULTI_SZ,
       std::string(reinterpret_cast<const char*>(files.data()), files.size() * sizeof(char16_t))},
      kiv::registry::ValueChange::Dword(u"Instl", 1),
  };
  // Install_Exit is still to run: a boot after a cut-off one calls it again.
  if (library) record.push_back(kiv::registry::ValueChange::Dword(kExitPending, 1));
  record.push_back(kiv::registry::ValueChange::Text(u"CabDigest", Digest(bytes)));
  record.push_back(kiv::registry::ValueChange::Text(u"CabFile", cabinetPath));
  FileChange();
  if (kiv::registry::UpdateKey(win::HKEY_LOCAL_MACHINE, key, record) != win::ERROR_SUCCESS) {
    *error = "cannot record the application";
    return InstallOutcome::Failed;
  }
  if (library) {
    // The setup library may reset the terminal from Install_Exit: the record and the kept copy
    // of the library are in place before it is called.
    library->installExit_(parent, manifest.installDir.c_str(), 0, 0, 0, 0, 0);
    FileChange();
    const auto kept = kiv::registry::OwnedKey::Open(win::HKEY_LOCAL_MACHINE, key);
    win::RegDeleteValue(kept.get(), kExitPending);
  }
  return InstallOutcome::Installed;
}

void SettleInstallationsEndedByReset() {
  for (const auto& appName : PendingInstallations()) {
    const auto record = kiv::registry::OwnedKey::Open(win::HKEY_LOCAL_MACHINE, ApplicationKey(appName));
    FileChange();
    win::RegDeleteValue(record.get(), kExitPending);
  }
}

void FinishInterruptedInstallations(win::HWND parent) {
  for (const auto& appName : PendingInstallations()) {
    const auto record = kiv::registry::OwnedKey::Open(win::HKEY_LOCAL_MACHINE, ApplicationKey(appName));
    const std::u16string installDir = record.Text(u"InstlDir").value_or(u"");
    {
      SetupLibrary library(KeptLibraryPath(appName));
      if (library.Usable()) library.installExit_(parent, installDir.c_str(), 0, 0, 0, 0, 0);
    }
    FileChange();
    win::RegDeleteValue(record.get(), kExitPending);
  }
}

bool UninstallApplication(std::u16string_view appName, win::HWND parent) {
  const std::u16string key = ApplicationKey(appName);
  if (key.empty()) return false;
  std::u16string installDir;
  std::vector<std::u16string> files;
  {
    const auto record = kiv::registry::OwnedKey::Open(win::HKEY_LOCAL_MACHINE, key);
    if (!record) return false;
    installDir = record.Text(u"InstlDir").value_or(u"");
    std::vector<char16_t> multi(32768);
    win::DWORD type = 0, size = static_cast<win::DWORD>(multi.size() * sizeof(char16_t));
    if (win::RegQueryValueEx(record.get(), u"Files", nullptr, &type, reinterpret_cast<win::BYTE*>(multi.data()), &size) ==
            win::ERROR_SUCCESS &&
        type == win::REG_MULTI_SZ) {
      const std::u16string_view all(multi.data(), size / sizeof(char16_t));
      for (std::size_t start = 0; start < all.size();) {
        const std::size_t end = std::min(all.find(u'\0', start), all.size());
        if (end > start) files.emplace_back(all.substr(start, end - start));
        start = end + 1;
      }
    }
  }

  const std::u16string kept = KeptLibraryPath(appName);
  std::unique_ptr<SetupLibrary> library;
  if (win::GetFileAttributes(kept.c_str()) != win::INVALID_FILE_ATTRIBUTES) {
    library = std::make_unique<SetupLibrary>(kept);
    if (!library->Usable()) library.reset();
  }
  if (library && library->uninstallInit_(parent, installDir.c_str()) == kSetupCancel) return false;

  // The record comes from the registry: only device files are deleted.
  for (const auto& file : files) {
    if (!IsSafeDeviceFile(file)) continue;
    FileChange();
    win::DeleteFile(file.c_str());
  }
  if (!installDir.empty() && IsSafeDeviceFolder(installDir)) {
    FileChange();
    win::RemoveDirectory(installDir.c_str());
  }
  if (library) {
    library->uninstallExit_(parent);
    library.reset();
  }
  FileChange();
  win::RegDeleteKey(win::HKEY_LOCAL_MACHINE, key.c_str());
  FileChange();
  win::DeleteFile(kept.c_str());
  return true;
}

}  // namespace kiv::setup
