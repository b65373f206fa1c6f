#include "fuzz_entries.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kivinst/device_setup.h"
#include "kivnavi/navi_message.h"
#include "kivnavi/navi_settings.h"
#include "kivzly/replace_script.h"
#include "platform/machine/machine.h"

namespace kiv::pctools::fuzz {
namespace {

namespace fs = std::filesystem;

// One PC machine for the whole run, its program folder C:\Kiv.
const fs::path& Machine() {
  static const fs::path root = [] {
    std::string pattern = (fs::temp_directory_path() / "kiv-pctools-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    const fs::path r = pattern;
    fs::create_directories(r / "C/Kiv/en");
    std::ofstream(r / "machine.ini") << "[machine]\nkind=PC\ncodepage=932\n";
    std::ofstream(r / "C/Kiv/Setup.txt", std::ios::binary)
        << "/SO \"%CD%\\a%_PLATFORMTYPE%.cab\" \"\\Temp\\\"\r\n/X \"x.exe\" \"%MODEL% %EDITION% %LANGID%\"\r\n";
    kiv::machine::Use(r);
    return r;
  }();
  return root;
}

void Write(const fs::path& file, const std::uint8_t* data, std::size_t size) {
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::u16string Utf16(const std::uint8_t* data, std::size_t size) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  return text;
}

// "%04X" of a 32-bit number.
bool IsHexNumber(const std::u16string& s) {
  return s.size() >= 4 && s.size() <= 8 && std::all_of(s.begin(), s.end(), [](char16_t c) {
           return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
         });
}

}  // namespace

int NaviMenuRow(const std::uint8_t* data, std::size_t size) {
  const std::u16string value = Utf16(data, size);
  const kiv::navi::KivNaviMenuItem item = kiv::navi::ParseMenuRow(value, 15);
  std::size_t total = 0;
  for (const std::u16string* f : {&item.name, &item.type, &item.param, &item.file, &item.args}) {
    if (f->find(u'\0') != std::u16string::npos) std::abort();
    total += f->size();
  }
  if (total > std::min<std::size_t>(value.size(), 1023) || item.command != 3015) std::abort();
  return 0;
}

int NaviMessageFile(const std::uint8_t* data, std::size_t size) {
  const fs::path file = Machine() / "C/Kiv/KivNavi_00000001.txt";
  Write(file, data, size);
  const kiv::navi::NaviMessage m = kiv::navi::ReadNaviMessage(u"C:\\Kiv\\KivNavi_00000001.txt");
  if (m.textColour > 0xFFFFFF) std::abort();
  std::size_t breaks = 0;
  for (std::size_t at = m.text.find(u"\r\n"); at != std::u16string::npos; at = m.text.find(u"\r\n", at + 2)) ++breaks;
  if (breaks > 6) std::abort();
  return 0;
}

int DeviceReport(const std::uint8_t* data, std::size_t size) {
  Write(Machine() / "C/Kiv/DevInfo.ini", data, size);
  kiv::kivzly::ScriptMacros m;
  m.programFolder = u"C:\\Kiv";
  const std::uint32_t result = kiv::inst::SetDeviceScript(u"C:\\Kiv", m);
  if (result == kiv::inst::kDeviceInfoFailed) {
    if (!m.model.empty() || !m.edition.empty() || !m.platformType.empty()) std::abort();
    return 0;
  }
  if (!kiv::inst::IsSafeDeviceText(m.edition) || !kiv::inst::IsSafeDeviceText(m.platformType)) std::abort();
  for (const std::u16string* id : {&m.osLangId, &m.langId, &m.userLangId, &m.lcid, &m.userLcid})
    if (!IsHexNumber(*id)) std::abort();
  if (m.model.empty() || m.model.find_first_not_of(u"-0123456789") != std::u16string::npos) std::abort();
  if (kiv::kivzly::ReplaceScript(u"C:\\Kiv\\Setup.txt", u"C:\\Kiv\\~Kiv.scr", m) != 0) std::abort();
  std::ifstream in(Machine() / "C/Kiv/~Kiv.scr", std::ios::binary);
  const std::string script{std::istreambuf_iterator<char>(in), {}};
  if (std::count(script.begin(), script.end(), '\n') != 2 || std::count(script.begin(), script.end(), '"') != 8)
    std::abort();
  return 0;
}

}  // namespace kiv::pctools::fuzz
