#include "kivapp/kiv_net.h"

#include <array>
#include <cstring>

#include "platform/codepage/codepage.h"

namespace kiv::app {
namespace {

// The server takes a request as UTF-16 when its second byte is zero and reads it to its 16-bit
// zero: the command alone, then that terminator.
constexpr std::u16string_view kTimeRequest = u"TIME_GET";
constexpr std::size_t kTimeReplyBytes = 16;

}  // namespace

CKivNetMan::~CKivNetMan() = default;

int CKivNetMan::ReadSpec(CKivIni& ini, const char16_t* section) {
  if (ini.MoveSection(section) < 0) return 1;
  ini.GetValue(u"HOST", u"localhost", host_);
  ini.GetValue(u"PORT", std::int32_t{0}, port_);
  ini.GetValue(u"PCOUTDIR", u"", pcOutputFolder_);
  return 1;
}

int CKivNetMan::GetLocalTime(win::SYSTEMTIME* time) const {
  if (time == nullptr) return 0;
  std::string reply;
  const std::u16string host = host_.empty() ? u"localhost" : host_;
  if (RealtimeExchangeFixed(kiv::codepage::Utf16ToAnsi(host), port_, kTimeRequest, kTimeReplyBytes, reply,
                            timeouts_) != RealtimeResult::Ok) {
    return 0;
  }
  // Eight 16-bit numbers, little-endian: year, month, day of week, day, hour, minute, second,
  // milliseconds.
  std::array<std::uint16_t, 8> fields{};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    fields[i] = static_cast<std::uint16_t>(static_cast<unsigned char>(reply[2 * i]) |
                                           static_cast<unsigned char>(reply[2 * i + 1]) << 8);
  }
  *time = win::SYSTEMTIME{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], fields[7]};
  return 1;
}

}  // namespace kiv::app
