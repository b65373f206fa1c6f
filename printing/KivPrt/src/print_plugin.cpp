#include "print_plugin.h"

#include <algorithm>

#include "common/display_width.h"
#include "common/paths.h"
#include "common/profile_reader.h"
#include "platform/codepage/format.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "qdcmn/qdcmn.h"
#include "template_expansion.h"
#include "value_format.h"

namespace kivprt {
namespace {

constexpr win::DWORD kErrDataFile = 0x80840010;  // the print data could not be made

// Pass key buffers are wiped so the key outlives its use nowhere in memory.
template <std::size_t N>
void Wipe(char16_t (&text)[N]) {
  volatile char16_t* p = text;
  for (std::size_t i = 0; i < N; ++i) p[i] = 0;
}

// Copies text into a fixed field: with a terminator when it fits, else the field's whole width
// without one, so the printer library refuses the value instead of taking a cut one.
template <std::size_t N>
void Store(char16_t (&field)[N], std::u16string_view text) {
  std::fill(field, field + N, u'\0');
  std::copy_n(text.begin(), std::min(text.size(), N), field);
}

// Twelve hexadecimal digits become XX:XX:XX:XX:XX:XX; a text with a colon is taken as it stands.
std::u16string BluetoothAddress(std::u16string text) {
  if (text.find(u':') != std::u16string::npos) return text;
  for (const std::size_t at : {2, 5, 8, 11, 14})
    if (at <= text.size()) text.insert(at, 1, u':');
  return text;
}

// Items of a separated list; an empty text has none.
template <typename Each>
void ForEachItem(std::u16string_view text, char16_t separator, Each each) {
  if (text.empty()) return;
  for (int i = 0; i < kMaxFields; ++i) {
    const std::size_t end = text.find(separator);
    each(i, text.substr(0, end));
    if (end == std::u16string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

std::int32_t LastError() { return static_cast<std::int32_t>(QDError_GetError()); }

}  // namespace

PrintPlugin::PrintPlugin(std::u16string programFolder) : programFolder_(std::move(programFolder)) {
  settingsPath_ = Beside(u"SYSINI", u"_System.ini");
}

PrintPlugin::~PrintPlugin() { Wipe(bluetooth_.passKey); }

std::u16string PrintPlugin::Beside(std::u16string_view folder, std::u16string_view name) const {
  char16_t path[win::MAX_PATH] = {};
  std::copy_n(programFolder_.begin(), std::min<std::size_t>(programFolder_.size(), win::MAX_PATH - 1), path);
  const std::u16string up = u"..\\" + std::u16string(folder);
  const std::u16string file(name);
  kiv::cmn::AddPath(path, u"%s", up.c_str());
  kiv::cmn::AddPath(path, u"%s", file.c_str());
  return path;
}

std::int32_t PrintPlugin::Event(std::u16string_view event, std::u16string_view argument) {
  using kiv::text::EqualsNoCase;
  if (EqualsNoCase(event, u"Open")) return Open(argument);
  if (EqualsNoCase(event, u"Close")) return Close();
  if (EqualsNoCase(event, u"SetFileName")) templatePath_ = argument;
  else if (EqualsNoCase(event, u"SetFieldDef")) SetFieldDef(argument);
  else if (EqualsNoCase(event, u"SetField")) SetField(argument);
  else if (EqualsNoCase(event, u"Output")) return Output(argument);
  return 0;
}

void PrintPlugin::ReadSettings() {
  using kiv::cmn::GetPrivateProfileLong;
  const char16_t* file = settingsPath_.c_str();
  port_ = GetPrivateProfileLong(u"PRINTER", u"PORT", 2, file);
  family_ = GetPrivateProfileLong(u"PRINTER", u"PRINTER", 2, file);
  irda_.openTimeout = GetPrivateProfileLong(u"IRDA", u"OPENTIMEOUT", 10, file);
  irda_.receiveTimeout = GetPrivateProfileLong(u"IRDA", u"RECVTIMEOUT", 10, file);

  bluetooth_ = QdPrtBtParams{};
  bluetooth_.inquiryTimeout = GetPrivateProfileLong(u"BT", u"INQUIRYTIMEOUT", 10, file);
  bluetooth_.receiveTimeout = GetPrivateProfileLong(u"BT", u"RECVTIMEOUT", 10, file);
  char16_t text[256] = {};
  kiv::cmn::GetPrivateProfileString(u"BT", u"ADDR", text, 256, u"", file);
  Store(bluetooth_.address, BluetoothAddress(text));
  bluetooth_.usePassKey = GetPrivateProfileLong(u"BT", u"ENABLEPASSKEY", 0, file);
  kiv::cmn::GetPrivateProfileString(u"BT", u"PASSKEY", text, 256, u"", file);
  std::copy_n(text, 16, bluetooth_.passKey);  // at most 16 characters; the rest of the field stays zero
  Wipe(text);
  bluetooth_.authentication = GetPrivateProfileLong(u"BT", u"AUTHENTICATION", 0, file);
  bluetooth_.encryption = GetPrivateProfileLong(u"BT", u"ENCRYPTION", 0, file);

  wlan_ = QdPrtWlanParams{};
  wlan_.receiveTimeout = GetPrivateProfileLong(u"WLAN", u"RECVTIMEOUT", 10, file);
  kiv::cmn::GetPrivateProfileString(u"WLAN", u"ADDR", text, 256, u"", file);
  Store(wlan_.address, text);
  wlan_.port = GetPrivateProfileLong(u"WLAN", u"PORT", 8000, file);
}

std::int32_t PrintPlugin::Open(std::u16string_view templateName) {
  templatePath_ = Beside(u"PRT", templateName);
  // The printer library holds one printer: the one this plug-in still holds is closed first, or
  // it could never be closed again and every later open would fail.
  if (printer_ != nullptr) {
    QDPrt_Close(printer_);
    printer_ = nullptr;
  }
  ReadSettings();
  const int port = port_ == 1 || port_ == 2 ? port_ : 3;
  const void* record = port == 1 ? static_cast<const void*>(&irda_)
                       : port == 2 ? static_cast<const void*>(&bluetooth_)
                                   : static_cast<const void*>(&wlan_);
  printer_ = QDPrt_Open(port, family_, record);
  Wipe(bluetooth_.passKey);
  return printer_ != nullptr ? 0 : LastError();
}

std::int32_t PrintPlugin::Close() {
  const win::BOOL closed = QDPrt_Close(printer_);
  printer_ = nullptr;
  return closed == 1 ? 0 : LastError();
}

void PrintPlugin::SetFieldDef(std::u16string_view name) {
  defs_.clear();
  if (name.empty()) return;
  defs_ = ReadFieldDefs(Beside(u"INI", std::u16string(name) + u".ini").c_str());
}

void PrintPlugin::SetField(std::u16string_view names) {
  pairs_.fill(QdPrtField{nullptr, nullptr});
  // Names come comma-separated; the system takes them as a tab-separated list.
  ForEachItem(names, u',', [&](int i, std::u16string_view name) {
    names_[i] = name;
    pairs_[i].name = names_[i].c_str();
  });
}

std::int32_t PrintPlugin::Output(std::u16string_view values) {
  std::u16string suffix;
  // No value of an earlier record stays behind for a field this record does not give.
  for (QdPrtField& pair : pairs_) pair.value = nullptr;
  ForEachItem(values, u'\t', [&](int i, std::u16string_view value) {
    values_[i] = value;
    if (pairs_[i].name == nullptr) return;  // beyond the named fields: not printed
    if (const auto def = defs_.find(names_[i]); def != defs_.end()) {
      if (def->second.addlen != 0) suffix += u"_" + kiv::text::Format(u"%d", kiv::cmn::Kiv_GetDispLen(value));
      values_[i] = Prepare(def->second, value);
    }
    pairs_[i].value = values_[i].c_str();
  });

  const std::u16string remembered = templatePath_;
  if (!suffix.empty()) templatePath_.insert(templatePath_.size() - std::min<std::size_t>(4, templatePath_.size()), suffix);
  std::u16string dataPath = templatePath_;
  if (templatePath_.size() >= 4 && kiv::text::EqualsNoCase(std::u16string_view(templatePath_).substr(templatePath_.size() - 4), u".itf")) {
    char16_t path[win::MAX_PATH] = {};
    bool expanded = false;
    if (templatePath_.size() < win::MAX_PATH) {
      std::copy(templatePath_.begin(), templatePath_.end(), path);
      if (kiv::cmn::Kiv_PathRenameExtension(path, u".tmp") != 0) {
        dataPath = path;
        // A label left by an earlier record must never print in place of this one.
        win::DeleteFile(path);
        expanded = ExpandTemplate(pairs_.data(), templatePath_.c_str(), path);
      }
    }
    if (!expanded) {
      templatePath_ = remembered;
      QDError_SetError(kErrDataFile);
      return static_cast<std::int32_t>(kErrDataFile);
    }
  }
  const win::BOOL printed = QDPrt_Print(printer_, dataPath.c_str(), pairs_.data(), u"&");
  templatePath_ = remembered;
  return printed == 1 ? 0 : LastError();
}

int PrintPlugin::GetMsg(const char16_t* key, char16_t* buffer, int size) const {
  if (key == nullptr || buffer == nullptr || size <= 0) return 0;
  const std::uint32_t code = kiv::text::ParseULong(key);
  std::u16string name = key, fallback;
  if (code != 0) {
    name = kiv::text::Format(u"0x%08x", code);
    fallback = kiv::text::Format(u"not found message\r\n(0x%08x)", code);
  }
  const std::u16string file = Beside(u"INI", u"_KivPrt.ini");
  kiv::cmn::GetPrivateProfileString(u"MESSAGE", name.c_str(), buffer, size, fallback.c_str(), file.c_str());
  return static_cast<int>(std::char_traits<char16_t>::length(buffer));
}

}  // namespace kivprt
