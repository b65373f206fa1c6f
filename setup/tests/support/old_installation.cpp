#include "old_installation.h"

#include <fstream>
#include <string>
#include <string_view>

#include "platform/registry/registry_key.h"
#include "platform/text/text.h"

namespace kiv::setup::testing {
namespace {

namespace fs = std::filesystem;

void MakeFile(const fs::path& path, std::string_view content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

void ReadOnly(const fs::path& path) { fs::permissions(path, fs::perms::owner_write, fs::perm_options::remove); }

}  // namespace

void MakeOldInstallation(const fs::path& root, const fs::path& unload) {
  const fs::path device = root / "device";
  MakeFile(device / "FlashDisk/KIV/BIN/KivApp.exe", "app");
  MakeFile(device / "FlashDisk/KIV/DATA/Orders.dat", "orders");
  ReadOnly(device / "FlashDisk/KIV/DATA/Orders.dat");
  MakeFile(root / "outside/kept.txt", "kept");
  fs::create_directory_symlink(root / "outside", device / "FlashDisk/KIV/linked");
  MakeFile(device / "FlashDisk/KIVML/INI/_ErrBox.ini", "e");
  MakeFile(device / "FlashDisk/KIVML/INI/_Msg.ini", "m");
  ReadOnly(device / "FlashDisk/KIVML/INI/_Msg.ini");
  MakeFile(device / "FlashDisk/KIVML/INI/Orders.ini", "kept: not a runtime file");
  MakeFile(device / "FlashDisk/ce/arm/KivSetup.exe", "setup");
  MakeFile(device / "Program Files/NELVO/Vorda/INI/Orders.ini", "o");
  MakeFile(device / "Program Files/NELVO/Vorda/MT/Items.mt", "i");
  MakeFile(device / "Program Files/NELVO/Vorda/WORK/sub/w.txt", "w");
  ReadOnly(device / "Program Files/NELVO/Vorda/WORK/sub/w.txt");
  fs::create_directories(device / "Program Files/NELVO/Vorda/HTOUT");
  kiv::registry::OwnedKey::Create(win::HKEY_CURRENT_USER, u"ControlPanel\\Comm").SetDword(u"AutoCnct", 1);

  // Installed applications as the cabinet installer records them; one of the six is not
  // installed, so its uninstall fails.
  fs::create_directories(device / "Windows");
  fs::copy_file(unload, device / "Windows/Unload.exe", fs::copy_options::overwrite_existing);
  for (const std::u16string app :
       {u"NELVO Vorda Printer", u"NELVO Gleanary", u"NELVO Vorq", u"NELVO Vorda", u"NELVO Bezelbar"}) {
    const std::string name = kiv::text::Utf16ToUtf8(app);
    MakeFile(device / "Windows" / (name + ".dll"), name);
    const std::u16string files = u"\\Windows\\" + app + u".dll" + std::u16string(2, u'\0');
    const auto key = kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\" + app);
    key.SetText(u"CabFile", u"\\FlashDisk\\ce\\arm\\" + app + u".CAB");
    win::RegSetValueEx(key.get(), u"Files", 0, win::REG_MULTI_SZ, reinterpret_cast<const win::BYTE*>(files.data()),
                       static_cast<win::DWORD>(files.size() * 2));
  }
  MakeFile(device / "Windows/ROM kept.dll", "not installed by a cabinet");
}

}  // namespace kiv::setup::testing
