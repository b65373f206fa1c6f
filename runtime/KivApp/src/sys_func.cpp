/*
 * Turns a variable name such as $DATE, $IP or $12 into its text at the moment of the call.
 * Classify decides which variable a name means, and Kiv_GetSysFunc computes the value in one
 * switch, with helpers for the device, the network address, the system INI and the program
 * version. A name that is not recognised gives an empty text. IsFieldVariable uses the same
 * classification, so both agree on what a field number is.
 */
#include "kivapp/sys_func.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <optional>

#include "common/date.h"
#include "common/profile_reader.h"
#include "common/text_check.h"
#include "common/product_version.h"
#include "kivapp/terminal_folders.h"
#include "platform/files/files.h"
#include "platform/machine/host_address.h"
#include "platform/codepage/format.h"
#include "platform/process/module.h"
#include "platform/clock/systemtime.h"
#include "platform/text/text.h"
#include "termsys/termsys.h"
#include "text_items.h"

namespace kiv::app {
namespace {

// The date and time variables come first (up to Yyyymmddhhmmss).
enum class Variable {
  Date, DateOffset, Hhmm, Hhmmss, Yyyymmdd, Yyyymmddhhmm, Yyyymmddhhmmss, EntryCount, Ip, DeviceId,
  FieldValue, SystemIni, Version, Serial7, Unknown
};

struct ExactName {
  std::u16string_view name;
  Variable variable;
};

// Tested in this order, after "$DATE" and the day offsets ("$DATE" followed by anything).
static constexpr std::array<ExactName, 8> kExactNames{{
    {u"$HHMM", Variable::Hhmm},
    {u"$HHMMSS", Variable::Hhmmss},
    {u"$YYYYMMDD", Variable::Yyyymmdd},
    {u"$YYYYMMDDHHMM", Variable::Yyyymmddhhmm},
    {u"$YYYYMMDDHHMMSS", Variable::Yyyymmddhhmmss},
    {u"$ENTRYCOUNT", Variable::EntryCount},
    {u"$IP", Variable::Ip},
    {u"$DEVICEID", Variable::DeviceId},
}};

// The order of the tests decides. "$DATE" must be compared before the prefix test, which would
// otherwise take it as an offset, and whatever else begins with "$DATE" counts as an offset. "$12"
// gets as far as the number test and names field 12.
Variable Classify(std::u16string_view name) {
  if (name == u"$DATE") return Variable::Date;
  if (name.starts_with(u"$DATE")) return Variable::DateOffset;
  for (const ExactName& entry : kExactNames) {
    if (entry.name == name) return entry.variable;
  }
  // The check for an empty name comes first because substr(1) throws on an empty view.
  if (!name.empty() && kiv::cmn::KivCheck_Long(std::u16string(name.substr(1)).c_str())) return Variable::FieldValue;
  if (name.starts_with(u"$SYSINI_")) return Variable::SystemIni;
  if (name == u"$VERSION") return Variable::Version;
  if (name == u"$SERIAL7") return Variable::Serial7;
  return Variable::Unknown;
}

std::u16string DeviceId() {
  std::array<char16_t, 64> id{};
  SysGetDeviceIDCode(id.data());
  // Whatever the call wrote, the text ends within the 64 characters.
  id.back() = u'\0';
  return id.data();
}

bool IsLoopback(const in_addr& address) { return (ntohl(address.s_addr) >> 24) == 127; }

std::u16string DottedText(const in_addr& address) {
  std::array<char, INET_ADDRSTRLEN> text{};
  return ::inet_ntop(AF_INET, &address, text.data(), text.size()) != nullptr ? kiv::text::Utf8ToUtf16(text.data())
                                                                             : std::u16string();
}

// The terminal's own IPv4 address: its host name resolved, the first address. A host that maps
// its own name to a loopback address (127.0.1.1 on many systems) gives the address of its first
// network interface instead: a loopback address is no address the PC could reach.
std::u16string OwnAddress() {
  std::optional<in_addr> resolved;
  std::array<char, 256> host{};
  // A host name that is cut short may come without a terminator; the last byte, left out of the
  // size and zeroed, supplies it.
  if (::gethostname(host.data(), host.size() - 1) == 0) {
    addrinfo hints{};
    // Asking for IPv4 alone is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.data(), nullptr, &hints, &found) == 0 && found != nullptr) {
      // The address is copied out here because freeaddrinfo releases the list it lies in.
      resolved = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
      ::freeaddrinfo(found);
    }
  }
  // A failed lookup ends in the interface address too, just like a loopback result.
  if (resolved && !IsLoopback(*resolved)) return DottedText(*resolved);
  return kiv::machine::HostIPv4Address();
}

// $SYSINI_SECTION_KEY_DEFAULT: split at "_", so none of the three may hold one.
std::u16string SystemIniValue(std::u16string_view name) {
  // "$SYSINI_NET_PORT_80" splits into "$SYSINI", "NET", "PORT" and "80", so the section is item 1.
  // Items left out are empty: without the last one the default is an empty text.
  const std::vector<std::u16string> items = SplitItems(name, u'_');
  const std::u16string section(ItemOf(items, 1));
  const std::u16string key(ItemOf(items, 2));
  const std::u16string fallback(ItemOf(items, 3));
  std::array<char16_t, 1024> value{};
  kiv::cmn::GetPrivateProfileString(section.c_str(), key.c_str(), value.data(), static_cast<std::int32_t>(value.size()),
                                    fallback.c_str(), SystemIniPath().c_str());
  return value.data();
}

std::u16string ProgramVersion() {
  std::array<char16_t, 64> version{};
  std::array<char16_t, win::MAX_PATH + 1> program{};
  // This value stands when the program's own path cannot be found.
  kiv::text::FormatInto(version.data(), version.size(), u"0.0.0.0");
  // The size passed is one less than the zeroed array, so a path that fills it still ends in a
  // null.
  if (win::GetModuleFileName(0, program.data(), win::MAX_PATH) != 0) {
    kiv::cmn::Kiv_GetProductVersion(program.data(), version.data());
  }
  return version.data();
}

}  // namespace

bool IsFieldVariable(std::u16string_view name) { return Classify(name) == Variable::FieldValue; }

// Has a side effect: a missing SYSINI folder is created on each call, so reading a $SYSINI_
// variable creates it as well. The result of the creation is not checked.
std::u16string SystemIniPath() {
  const std::u16string folder = SiblingFolder(u"SYSINI");
  win::CreateDirectory(folder.c_str(), nullptr);  // an existing folder is no error
  return folder + u"\\_System.ini";
}

// The screen may be null; the entry count and field values are then empty, and the other variables
// do not need it.
std::u16string Kiv_GetSysFunc(std::u16string_view name, const KivScreen* screen) {
  const Variable variable = Classify(name);
  // Only the date and time variables read the clock: a field value is asked for on every entry.
  win::SYSTEMTIME now{};
  std::u16string today;
  // Relies on the order of the enum. A date or time variable added behind Yyyymmddhhmmss would
  // find now all zero and today empty.
  if (variable <= Variable::Yyyymmddhhmmss) {
    // Read once per call, so the date and time in one result belong to the same moment, even
    // around midnight.
    win::GetLocalTime(&now);
    today = kiv::text::Format(u"%04d%02d%02d", now.wYear, now.wMonth, now.wDay);
  }
  switch (variable) {
    case Variable::Date:
    case Variable::Yyyymmdd:
      return today;
    case Variable::DateOffset: {
      std::u16string date;
      // Skips the five characters of "$DATE": "$DATE+3" passes "+3" on as the offset.
      kiv::cmn::KivDate_Add(today, name.substr(5), date);
      return date;
    }
    case Variable::Hhmm:
      return kiv::text::Format(u"%02d%02d", now.wHour, now.wMinute);
    case Variable::Hhmmss:
      return kiv::text::Format(u"%02d%02d%02d", now.wHour, now.wMinute, now.wSecond);
    case Variable::Yyyymmddhhmm:
      return today + kiv::text::Format(u"%02d%02d", now.wHour, now.wMinute);
    case Variable::Yyyymmddhhmmss:
      return today + kiv::text::Format(u"%02d%02d%02d", now.wHour, now.wMinute, now.wSecond);
    case Variable::EntryCount:
      return screen != nullptr ? kiv::text::Format(u"%u", screen->EntryCount()) : std::u16string();
    case Variable::Ip:
      return OwnAddress();
    case Variable::DeviceId:
      return DeviceId();
    case Variable::FieldValue: {
      std::u16string value;
      // The "$" is dropped before the number is parsed: "$12" asks for field 12.
      if (screen != nullptr) screen->FieldValues().GetText(kiv::text::ParseLong(name.substr(1)), value);
      return value;
    }
    case Variable::SystemIni:
      return SystemIniValue(name);
    case Variable::Version:
      return ProgramVersion();
    case Variable::Serial7: {
      // The device id without its third and fourth characters, seven characters.
      const std::u16string id = DeviceId();
      std::u16string serial;
      // "ABCDEFGHIJ" gives "ABEFGHI". A shorter id gives a shorter serial: "ABCDE" gives "ABE".
      for (const std::size_t at : {0, 1, 4, 5, 6, 7, 8}) {
        if (at < id.size()) serial += id[at];
      }
      return serial;
    }
    case Variable::Unknown:
      break;
  }
  return {};
}

}  // namespace kiv::app
