// rt_api, the Bluetooth stack's library, as the terminal's Bluetooth library calls it.
//
// This build stands in for the stack on a host: the radio world it sees (the local device and
// the remote devices in range) is written by tests into the machine (rtapi/world.h), its own
// settings live under HKEY_CURRENT_USER Software\RXBT of the machine's registry, serial
// connections are pty pairs that a test peer serves, and object pushes land in the remote
// device's inbox folder. Every call is journaled with pass keys masked.
//
// Results: 0 is success, a failure a negative number (kErr... below); rtFindRfcommChannel,
// RT_AddVirtualPort and the radio wake-up calls answer their own codes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/types.h"

// Remote device record: address, name, class of device (bits 2-7 minor, 8-12 major, 13-23
// service class) in bytes 504 to 506.
struct RxRemoteDevice {
  std::uint8_t address[6];
  char16_t name[249];
  std::uint8_t classOfDevice[3];
  std::uint8_t reserved[49];
};
static_assert(sizeof(RxRemoteDevice) == 556);
static_assert(offsetof(RxRemoteDevice, classOfDevice) == 504);

// Stack event: type (5 re-initialisation begins, 7 the stack is back, 13 connection made, 14
// connection ended), the connection's kind, and the remote device.
struct RxStackEvent {
  std::uint32_t type;
  std::uint32_t reserved1;
  std::uint32_t kind;
  std::uint8_t reserved2[16];
  RxRemoteDevice device;
};
static_assert(offsetof(RxStackEvent, device) == 28);

// Connection kinds of stack events.
inline constexpr std::uint32_t kRxConnectionIncoming = 13;  // a remote device connected to us
inline constexpr std::uint32_t kRxConnectionPan = 11;
inline constexpr std::uint32_t kRxConnectionObexClient = 12;
inline constexpr std::uint32_t kRxConnectionObexServer = 18;

// A socket address: kind (1 parsed, 3 RFCOMM, 5 PAN, 6 SDP), address, service class, channel.
struct RxSockAddr {
  std::uint32_t kind;
  std::uint8_t address[6];
  std::uint16_t reserved;
  std::uint32_t service;
  std::uint32_t channel;
};

// A 128-bit UUID; 16-bit ones sit in bytes 2 and 3 (big-endian) of the Bluetooth base UUID.
struct RxUuid {
  std::uint8_t bytes[16];
};

// The 128-bit form of a 16-bit UUID (Bluetooth base UUID 00000000-0000-1000-8000-00805F9B34FB),
// and back.
inline RxUuid RxUuidOf(std::uint16_t shortForm) {
  RxUuid uuid{{0, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0x80, 0x5F, 0x9B, 0x34, 0xFB}};
  uuid.bytes[2] = static_cast<std::uint8_t>(shortForm >> 8);
  uuid.bytes[3] = static_cast<std::uint8_t>(shortForm);
  return uuid;
}
inline std::uint16_t RxShortOf(const RxUuid& uuid) {
  return static_cast<std::uint16_t>((uuid.bytes[2] << 8) | uuid.bytes[3]);
}

// One SDP result record: its service class identifiers.
struct RxSdpRecord {
  std::uint32_t count;
  RxUuid classes[8];
};

using RxStackEventRoutine = void (*)(const RxStackEvent* event);
// Headset events: 2 connected, 3 disconnected.
using RxHeadsetRoutine = int (*)(int headset, std::uint32_t event, void* context);
// Object-push server: the fifth argument is 1 when a remote device starts a push to us.
using RxObexServerRoutine = int (*)(int server, std::uint32_t event, std::uint32_t a, std::uint32_t b,
                                    std::uint32_t starting);
using RxObexSdpRoutine = int (*)(int server);

// Object-push service registration (2364 bytes: the system's 2356 with its three routine slots
// widened to this host's pointers): DWORD 3 at 276, byte 21 at 286, the inbox folder (wide) at
// 292, the routines at 2340, 2348, 2356.
inline constexpr std::size_t kRxObexServiceRecordSize = 2364;
// Object-push connection (2340 bytes): DWORD 3 at 0, address at 4, RFCOMM channel at 10, the
// inbox folder at 292.
inline constexpr std::size_t kRxObexConnectRecordSize = 2340;
// Virtual serial port (1296 bytes): port type at 0 (6: COM6, 1: BTP1, 2: BTP2), flags at 8,
// port name (wide) at 12, address at 782, RFCOMM channel (16-bit) at 790.
inline constexpr std::size_t kRxVirtualPortRecordSize = 1296;

// The page the platform shares between the stack and its users, as a named mapping; the word
// at kRxReinitWordOffset is 1 while the stack is being re-initialised.
inline constexpr char16_t kRxSharedPageName[] = u"RadioStackSharedPage";
inline constexpr std::uint32_t kRxSharedPageSize = 8192;
inline constexpr std::uint32_t kRxReinitWordOffset = 0x1604;

// Failures the stand-in gives.
inline constexpr int kRxErrNotReady = -0x300002;       // stack not started
inline constexpr int kRxErrBadArgument = -0x300016;
inline constexpr int kRxErrNoDevice = -0x400004;        // no device answers at that address
inline constexpr int kRxErrNoService = -0x900011;       // the device offers no such service
inline constexpr int kRxErrAuthentication = -0xB00005;  // bonding refused: no or a wrong pass key
inline constexpr int kRxErrRefused = -0xC00013;         // the remote side refused the connection
inline constexpr int kRxErrNotConnected = -0xD00012;
inline constexpr int kRxErrNoMoreResults = -0xE00001;
inline constexpr int kRxErrFile = -0x100002;            // a file to push cannot be read
inline constexpr std::uint32_t kRxPortExists = 0xD00015;  // RT_AddVirtualPort: the port is there already
inline constexpr std::uint32_t kRxNothingToClear = 33;    // RT_ClearLastConnect: low 16 bits

extern "C" {

// Stack life.
int rx_sdk_init_internal(int mode);
int rx_sdk_init();
int rx_sdk_deinit();
int rx_switch_bt_power_off();
int rx_register_stack_event(RxStackEventRoutine routine);
// pin: at least size characters; the fixed PIN, terminated.
int rx_get_fixed_pin(char16_t* pin, std::uint32_t size);
int rx_set_fixed_pin(const char16_t* pin);

// Local settings.
int RTSettings_GetDeviceAddress(std::uint8_t address[6]);
int RTSettings_GetDeviceName(char* name, std::uint32_t size);
int RTSettings_SetDeviceName(const char* name);
int RTSettings_GetDiscoverability(std::uint32_t* word);
int RTSettings_SetDiscoverability(std::uint32_t word);
int RTSettings_GetDeviceType(std::uint32_t* service, std::uint32_t* major, std::uint32_t* minor);
int RTSettings_SetDeviceType(std::uint32_t service, std::uint32_t major, std::uint32_t minor);
int RTSettings_GetRadioWakeup(std::uint32_t* on);
int RTSettings_SetRadioWakeup(std::uint32_t on);
int rx_secur_get_action_at_connect(int a, int b, std::uint32_t* action, int c);
int rx_secur_set_action_at_connect(int a, int b, std::uint32_t action, int c);
int rx_read_inquiry_scan_type(std::uint32_t* type);
int rx_write_inquiry_scan_type(std::uint32_t type);
int rx_read_page_scan_type(std::uint32_t* type);
int rx_write_page_scan_type(std::uint32_t type);
int rx_read_afh_channel_assessment_mode(std::uint32_t* mode);
int rx_write_afh_channel_assessment_mode(std::uint32_t mode);
// map: 10 bytes, channels 0-7 in byte 0.
int rx_set_afh_host_channel_classification(const std::uint8_t map[10]);

// Discovery.
int rx_socket(int family, int type);
int rx_close(int socket);
int rx_start_inquiry(int socket, std::uint32_t accessCode, std::uint32_t timeMs, std::uint32_t maxResponses,
                     std::uint32_t flags);
int rx_cancel_discovery(int socket);
int rx_get_devices_list(int socket);
int rx_get_next_discovery_result(int socket, RxRemoteDevice* device);
int rx_refresh_remote_device_info(int socket, const std::uint8_t address[6], std::uint32_t what,
                                  RxRemoteDevice* device);
int rx_add_remote_device(const std::uint8_t address[6]);
int rx_string_to_btaddr(const char16_t* text, std::uint8_t address[6]);
int rx_string_to_sockaddr_no_type(const char16_t* text, RxSockAddr* address, std::uint32_t kind);

// SDP.
int rx_sdp_connect(const RxSockAddr* address, int* handle);
int rx_sdp_close(int handle);
int rx_sdp_service_search_attribute(int handle, const RxUuid* uuid, std::uint16_t attribute, int* iterator);
int rx_sdp_next(int iterator, RxSdpRecord* record);
int rx_sdp_delete_iterator(int iterator);
int rx_sdp_is_two_uuid_equal(const RxUuid* a, const RxUuid* b);
int rx_sdp_find_rfcomm_channel(const RxSockAddr* address, std::uint16_t service, std::uint32_t* channel);

// Profiles.
int rtFindRfcommChannel(std::uint16_t* channel, std::uint16_t service, const std::uint8_t address[6]);
std::uint32_t RT_AddVirtualPort(const std::uint8_t* record);
int RT_ClearLastConnect(const char16_t* portName);
int RT_DropBtConnection(const char16_t* portName, std::uint32_t flags);
int rx_secur_bond(std::uint32_t flags, const std::uint8_t address[6]);
int rx_secur_unbond(const std::uint8_t address[6]);
int rx_is_pan_enabled();
int rx_pan_enable();
int rx_pan_disable();
int rx_pan_connect(const RxSockAddr* address);
int rx_pan_disconnect();
int rx_hs_new();
int rx_hs_delete(int headset);
int rx_hs_set_callback(int headset, std::uint32_t event, RxHeadsetRoutine routine, void* context);
int rx_hs_connect(int headset, const RxSockAddr* address, std::uint32_t a, std::uint32_t b);
int rx_hs_disconnect(int headset);
int rx_hs_start_server(int headset, std::uint32_t a, const char16_t* name, std::uint32_t b);
int rx_hs_stop_server(int headset);
int rx_hs_get_gain(int headset, std::uint32_t* speaker, std::uint32_t* microphone);
int rx_hs_set_gain(int headset, std::uint32_t speaker, std::uint32_t microphone);
int rx_get_sound_state(int device, std::uint32_t* state);
int rx_sound_switch(int device, std::uint32_t on, std::uint16_t service);
int rx_obex_initialize();
int rx_obex_deinitialize();
int rx_obex_register_service(const std::uint8_t* record, int* server);
int rx_obex_deregister_service(int server);
int rx_obex_service_set_user_data(int server, RxObexServerRoutine routine);
int rx_obex_connect(const std::uint8_t* record, int* client);
int rx_obex_disconnect(int client);
int rx_obex_opp_object_push(int client, std::uint32_t type, const char16_t* path, std::uint32_t flags);
// The stack's own object-push service routines, named in the service registration.
int rx_obex_opp_default_add_sdp(int server);
int rx_obex_opp_default_service(int server);
int rx_obex_opp_default_del_sdp(int server);

}  // extern "C"
