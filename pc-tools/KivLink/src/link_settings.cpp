#include "kivlink/link_settings.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "calltrace/stacklog_wrappers.h"
#include "platform/codepage/codepage.h"
#include "platform/files/pathstr.h"
#include "platform/text/text.h"

namespace kiv::link {
namespace {

// A key counts as missing only when it is absent: the reader's default is this text.
constexpr char16_t kMissing[] = u"Stringnotfound";

class LinkIni {
 public:
  explicit LinkIni(std::u16string file) : file_(std::move(file)) {}

  std::optional<std::u16string> Text(const char16_t* section, const char16_t* key) const {
    std::array<char16_t, 260> value{};
    GetPrivateProfileString_Log(section, key, kMissing, value.data(), static_cast<win::DWORD>(value.size()),
                                file_.c_str());
    if (std::u16string_view(value.data()) == kMissing) return std::nullopt;
    return std::u16string(value.data());
  }
  // A present key that holds no number reads as 0.
  std::int32_t Number(const char16_t* section, const char16_t* key, std::int32_t fallback) const {
    const auto text = Text(section, key);
    return text ? kiv::text::ParseLong(*text) : fallback;
  }
  bool Is(const char16_t* section, const char16_t* key, std::u16string_view expected) const {
    const auto text = Text(section, key);
    return text && kiv::text::EqualsNoCase(*text, expected);
  }

 private:
  std::u16string file_;
};

// A table entry: the value in the system code page, cut to the entry with its NUL.
template <std::size_t N>
void CopyEntry(char (&entry)[N], const std::u16string& value) {
  const std::string ansi = kiv::codepage::Utf16ToAnsi(value);
  const std::size_t n = std::min(ansi.size(), N - 1);
  std::memcpy(entry, ansi.data(), n);
  entry[n] = '\0';
}

std::uint8_t InterfaceType(const std::optional<std::u16string>& name) {
  static constexpr std::array<std::pair<std::u16string_view, std::uint8_t>, 4> kTypes{{
      {u"RS232C", ZLY_IF_RS232C},
      {u"ETHERNET", ZLY_IF_TCPIP},
      {u"NEW_ETHERNET", ZLY_IF_TCPIP_NEW},
      {u"B.S/B.B", ZLY_IF_BSBB_IOBOX},
  }};
  if (name) {
    for (const auto& [text, type] : kTypes) {
      if (kiv::text::EqualsNoCase(*name, text)) return type;
    }
  }
  return ZLY_IF_USB;  // anything else, a missing key included
}

}  // namespace

std::uint32_t BaudCode(std::int32_t baud) {
  static constexpr std::array<std::int32_t, 9> kRates{110, 300, 1200, 2400, 4800, 9600, 19200, 38400, 57600};
  const auto it = std::find(kRates.begin(), kRates.end(), baud);
  return it == kRates.end() ? 9 : static_cast<std::uint32_t>(it - kRates.begin());
}

LinkLibrarySettings ReadLinkLibrarySettings(const std::u16string& programFolder, bool commandLineMode, win::HWND hwnd,
                                            std::uint32_t message) {
  return ReadLinkLibrarySettingsFrom(kiv::path::Combine(programFolder, u"KivLink.ini"), programFolder, commandLineMode,
                                     hwnd, message);
}

LinkLibrarySettings ReadLinkLibrarySettingsFrom(const std::u16string& profile, const std::u16string& programFolder,
                                                bool commandLineMode, win::HWND hwnd, std::uint32_t message) {
  const LinkIni ini(profile);
  LinkLibrarySettings s;
  ZlyInitParams& p = s.init;
  p.inter_face = InterfaceType(ini.Text(u"COMMON", u"IF"));
  p.hwnd = hwnd;
  p.message = message;
  p.retcode = 62721;
  p.cmd_run_wait_tout = 0;
  p.cmd_req_wait_tout = 0;
  p.retry_count = 0;
  p.child_through = 1;
  p.max_send_size = 2032;
  CopyEntry(p.path, programFolder + u"\\");
  s.waitTime = static_cast<std::uint32_t>(ini.Number(u"COMMON", u"ZLYWAITTIME", 100));

  // The port number follows the first three characters ("COM3" gives 3).
  const auto port = ini.Text(u"RS232C", u"Port");
  s.rs232c.port = port ? static_cast<std::uint32_t>(kiv::text::ParseLong(port->size() > 3 ? port->substr(3) : u""))
                       : 1;
  s.rs232c.baud = BaudCode(ini.Number(u"RS232C", u"Baud", 115200));
  s.rs232c.parity = ini.Is(u"RS232C", u"Parity", u"EVEN") ? 1 : ini.Is(u"RS232C", u"Parity", u"ODD") ? 2 : 0;
  s.rs232c.stop = ini.Number(u"RS232C", u"Stop", 1) == 2 ? 2 : 0;
  const std::int32_t data = ini.Number(u"RS232C", u"Data", 8);
  s.rs232c.data = data == 6 ? 1 : data == 7 ? 2 : 3;

  s.tcpPortNo = static_cast<std::uint32_t>(ini.Number(u"ETHERNET", u"PORTNO", 50021));
  s.tcpMaxIo = static_cast<std::uint32_t>(ini.Number(u"ETHERNET", u"MAX_IO", 100));
  const std::uint32_t ipKeys = s.tcpMaxIo == 0 ? 254 : std::min<std::uint32_t>(s.tcpMaxIo, 254);
  for (std::uint32_t i = 1; i <= ipKeys; ++i) {
    if (const auto ip = ini.Text(u"USE_IP", kiv::text::Utf8ToUtf16(std::to_string(i)).c_str())) CopyEntry(s.ipTable[i - 1], *ip);
  }

  s.sessionWaitTime = static_cast<std::uint32_t>(ini.Number(u"BS/BB", u"SessionWaitTime", 6000));
  s.multipleWaitTime = static_cast<std::uint32_t>(ini.Number(u"BS/BB", u"MultipleWaitTime", 15000));
  s.maxDevice = static_cast<std::uint32_t>(ini.Number(u"BS/BB", u"MAX_DEVICE", 1));
  s.chainReset = ini.Is(u"BS/BB", u"ChainReset", u"ON") ? 1 : 0;
  const std::uint32_t deviceKeys = s.maxDevice == 0 ? 127 : std::min<std::uint32_t>(s.maxDevice, 127);
  for (std::uint32_t i = 1; i <= deviceKeys; ++i) {
    if (const auto name = ini.Text(u"USE_DEVICE", kiv::text::Utf8ToUtf16(std::to_string(i)).c_str()))
      CopyEntry(s.deviceTable[i - 1], *name);
  }
  s.connectTimeout = commandLineMode ? 5 : static_cast<std::uint32_t>(ini.Number(u"USB", u"ConnectTimeout", 0));

  switch (p.inter_face) {
    case ZLY_IF_TCPIP:
    case ZLY_IF_TCPIP_NEW: s.portCount = static_cast<int>(s.tcpMaxIo); break;
    case ZLY_IF_BSBB_IOBOX: s.portCount = static_cast<int>(s.maxDevice); break;
    default: s.portCount = 1; break;
  }
  // The port table has 254 entries; the library refuses more ports anyway.
  s.portCount = std::clamp(s.portCount, 0, kMaxPorts);
  return s;
}

std::int32_t LinkLibrarySettings::Init() const {
  return ZLYInit(&init, &rs232c, tcpMaxIo, tcpPortNo, ipTable, maxDevice, sessionWaitTime, multipleWaitTime,
                 chainReset, deviceTable, connectTimeout);
}

}  // namespace kiv::link
