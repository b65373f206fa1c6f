// The generator's settings file KivGene.ini (<program folder>\<language folder>\KivGene.ini),
// read through the system profile functions. Nothing here writes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::gene {

// The settings file as Windows path text; until it is set every value is its default.
void SetSettingsFile(std::u16string windowsPath);
const std::u16string& SettingsFile();

// One value, up to 4095 characters.
std::u16string GetSettingString(std::u16string_view section, std::u16string_view key,
                                std::u16string_view defaultText = u"");

// A terminal type, a DEVICE_COPY side or any other name that becomes one folder level below
// GENEMAN, SPEC and HTSEND: something a folder can be called, and nothing that names another
// folder (no separator, no drive, not "." or "..").
bool IsPlainFolderName(std::u16string_view name);

// [GENE] DEVICE (default "9") split at ","; empty items and items that are no plain folder
// name are left out, since each one would make the generator write outside its own folder
// (a run refuses to start when there is one: FindRefusedTypeItem).
std::vector<std::u16string> ReadTerminalTypes();
// [GENE] LANGPATH, default "en".
std::u16string ReadTemplateLanguage();

struct DeviceCopy {
  std::u16string target;
  std::u16string source;
};
// [GENE] DEVICE_COPY: comma-separated "<target>=<source>" pairs. Only pairs of two plain folder
// names that differ (ignoring case, as folder names do) are returned.
std::vector<DeviceCopy> ReadDeviceCopies();

// The first item of DEVICE, or non-empty item of DEVICE_COPY, that the two readers above leave
// out, with the exit code that refuses the run for it (3007 for DEVICE, 3031 for DEVICE_COPY):
// a type the settings name and the run skipped would otherwise be reported as generated.
struct RefusedTypeItem {
  std::u16string key;
  std::u16string item;
  std::int32_t code;
};
std::optional<RefusedTypeItem> FindRefusedTypeItem();

// [SUBMENU] STARTSYMBOL (default "<") and ENDSYMBOL (default ">").
std::u16string ReadSubMenuStartSymbol();
std::u16string ReadSubMenuEndSymbol();

// [PATH] CEINSTALL and [SERVER] PORT, empty when missing.
std::u16string KivGene_GetCEInstall();
std::u16string KivGene_GetServerPort();
// [SERVER] IP: the address written for "=$IP" values instead of the machine's own.
std::u16string ReadHostAddressSetting();

}  // namespace kiv::gene
