// The machine's infrared link, as the IrDA socket family offers it: devices in range, their
// enumeration, their IAS (information access service) entries, and stream connections to a
// device's service ("IrDA:IrCOMM" or "LSAP-SEL<n>"), with the IrCOMM 9-wire mode.
//
// Devices in range live in the machine's run folder, $KIV_ROOT/run/irda/<id as 8 hex digits>/:
// "device" (the 22-byte name, two hint bytes, the character set), "ias" (one entry a line:
// class, attribute, type and value, separated by tabs) and "service", the Unix stream socket
// the device listens on. A device (a test, a terminal stand-in) comes into range by making that
// folder and leaves by removing it. Enumeration reports the devices in order of their ids. A
// connection opens with the platform's own preamble (9-wire mode, the service name), which the
// device's Accept takes off; the link's bytes follow unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/unique_fd.h"

namespace kiv::irda {

// The system's layouts of the enumeration and IAS answers.
#pragma pack(push, 1)
struct IRDA_DEVICE_INFO {
  std::uint8_t irdaDeviceID[4];
  char irdaDeviceName[22];  // not terminated when 22 characters long
  std::uint8_t irdaDeviceHints1;
  std::uint8_t irdaDeviceHints2;
  std::uint8_t irdaCharSet;
};
#pragma pack(pop)
static_assert(sizeof(IRDA_DEVICE_INFO) == 29);
inline constexpr std::size_t kDeviceListHeader = 4;  // ULONG numDevice, then the entries

inline constexpr std::uint32_t IAS_ATTRIB_NO_ATTRIB = 0;
inline constexpr std::uint32_t IAS_ATTRIB_INT = 1;
inline constexpr std::uint32_t IAS_ATTRIB_OCTETSEQ = 2;
inline constexpr std::uint32_t IAS_ATTRIB_STR = 3;

struct IAS_QUERY {
  std::uint8_t irdaDeviceID[4];
  char irdaClassName[64];
  char irdaAttribName[256];
  std::uint32_t irdaAttribType;
  union {
    std::int32_t irdaAttribInt;
    struct {
      std::uint32_t Len;
      std::uint8_t OctetSeq[1024];
    } irdaAttribOctetSeq;
    struct {
      std::uint32_t Len;
      std::uint32_t CharSet;
      std::uint8_t UsrStr[256];
    } irdaAttribUsrStr;
  } irdaAttribute;
};

// WinSock error numbers of the family.
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAEHOSTUNREACH = 10065;

// IRLMP_ENUMDEVICES: the device list (numDevice, then the entries) for as many devices as the
// buffer holds. 0, or a WinSock error number: WSAEINPROGRESS while another enumeration is under
// way, WSAENETDOWN while the link is down (see SetLinkState).
int EnumerateDevices(std::span<std::uint8_t> buffer, std::size_t* length);

// The state of the machine's infrared link as enumeration finds it, kept in the run folder's
// irda/link file (absent: up). Tests and stand-ins set it.
enum class LinkState { Up, Enumerating, Down };
bool SetLinkState(LinkState state);
// IRLMP_IAS_QUERY: fills type and value of the device's entry (IAS_ATTRIB_NO_ATTRIB when it has
// none). 0, or WSAEHOSTUNREACH when the device is not in range.
int QueryIas(IAS_QUERY* query);
// Connects to the service of a device in range: the stream, or nothing with *error set. An
// IrLMP connection ("IrLMP:LSAP-SEL<n>") carries frames (irda32.dll), the others a stream.
UniqueFd Connect(const std::uint8_t (&id)[4], std::string_view service, bool nineWire, int* error);

// The IAS entry a device in range answers with.
struct IasEntry {
  std::string className = "IrDA:IrCOMM";
  std::string attribute = "IrDA:TinyTP:LsapSel";
  std::uint32_t type = IAS_ATTRIB_INT;
  std::string value = "3";
};

// A device in range (the terminal's side).
class DeviceInRange {
 public:
  // The name is stored as its bytes, at most 22 (a 22-byte name has no terminator).
  DeviceInRange(std::uint32_t id, std::string_view name, std::uint8_t hints1 = 0x80, std::uint8_t hints2 = 0x04,
                IasEntry ias = {});
  ~DeviceInRange();
  DeviceInRange(const DeviceInRange&) = delete;
  DeviceInRange& operator=(const DeviceInRange&) = delete;

  bool ok() const { return static_cast<bool>(listener_); }
  int ListenFd() const { return listener_.get(); }
  struct Accepted {
    UniqueFd stream;
    std::string service;
    bool nineWire = false;
  };
  // A PC's connection, waiting on the platform clock until the deadline.
  std::optional<Accepted> Accept(std::uint64_t deadline);
  // Leaves the range (also done by the destructor).
  void Leave();

 private:
  std::string folder_;
  UniqueFd listener_;
};

}  // namespace kiv::irda
