// irda32.dll: the IrDA protocol library that Windows NT 4.0 programs drive through its LMP, LM
// and IAS entry points, here over the machine's infrared family (platform devices/irda.h). Its
// callers resolve the entry points by name; this header gives their types and records.
//
// Results are 16-bit codes, 0 for success. LMP_Initialize gives 9 when IrLMP is already up;
// LM_Data_Request gives 5 (busy: send again) and 1 (failure). A connection carries IrLMP frames:
// on the device's stream each frame is its 16-bit little-endian length and its bytes (the
// service name "IrLMP:LSAP-SEL<n>" tells the device). Callbacks run on the library's threads.
#pragma once

#include <cstdint>

extern "C" {

// One callback slot: three arguments whose meaning depends on the slot.
using Irda32Slot = std::uintptr_t (*)(std::uintptr_t, std::uintptr_t, std::uintptr_t);
inline constexpr int kIrda32Slots = 15;
// Slots the library calls (numbered from 1):
//  2 device discovered (device count, const Irda32Device*, 0), once a device
//  5 disconnected (0, 0, 0)
// 11 data received (const std::uint8_t* frame, length, frame reference for LM_Data_Consumed)
// 12 data sent (0, 0, 0)
// 15 IAS answer (const std::int32_t* integer values, their count, 0)

struct Irda32Device {
  std::uint8_t address[4];
  std::uint8_t hints[2];
  char name[23];  // up to 22 bytes and a NUL
};

struct Irda32Binding {
  std::uint8_t* receiveArea;
  std::uint32_t maxDataSize;
  std::uint32_t mode;
  const Irda32Slot* callbacks;  // kIrda32Slots entries
};

std::uint16_t LMP_Initialize();
std::uint16_t LMP_Shutdown();
std::uint16_t LMP_Request_LSAP(std::uint8_t* lsap);
std::uint16_t LMP_Release_LSAP(std::uint8_t lsap);
std::uint16_t LMP_Bind_LSAP(std::uint8_t lsap, const Irda32Binding* binding);
std::uint16_t LMP_Unbind_LSAP(std::uint8_t lsap);
std::uint16_t LM_Discover_Devices(std::uint8_t lsap, std::uint32_t maxDevices);
std::uint16_t LM_Connect_Request(std::uint8_t lsap, const std::uint8_t* address, std::uint8_t remoteLsap);
std::uint16_t LM_Disconnect_Request(std::uint8_t lsap, std::uint8_t reason1, std::uint8_t reason2);
std::uint16_t LM_Data_Request(std::uint8_t lsap, const std::uint8_t* block, std::uint32_t length);
std::uint16_t LM_Data_Consumed(std::uint8_t lsap, std::uintptr_t frame);
// Class and attribute names are counted strings (a length byte, then the characters).
std::uint16_t IAS_Add_Object(const std::uint8_t* className, std::uint32_t* object);
std::uint16_t IAS_Add_Attribute(std::uint32_t object, const std::uint8_t* attribute, std::uint32_t type,
                                std::int32_t value, std::uint32_t* id);
std::uint16_t IAS_Delete_Object(std::uint32_t object);
std::uint16_t IAS_Delete_Attribute(std::uint32_t id);
std::uint16_t IAS_GVBC_Req(std::uint8_t lsap, const std::uint8_t* address, const std::uint8_t* className,
                           const std::uint8_t* attribute, std::uint8_t* answerArea, std::uint32_t answerSize);

}  // extern "C"
