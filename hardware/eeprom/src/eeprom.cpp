/*
 * Keeps the EEPROM's contents in one file under the machine's root. Reads and writes both load the
 * whole file afresh, so nothing is cached between calls, and a missing file counts as empty.
 */
#include "eeprom/eeprom.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/machine/machine.h"

namespace kiv::eeprom {
namespace {

std::string ReadAll() {
  std::ifstream in(FixturePath(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

std::filesystem::path FixturePath() { return kiv::machine::Current().root / "eeprom.bin"; }

bool Write(win::DWORD address, std::span<const win::BYTE> bytes) {
  std::string contents = ReadAll();
  // A write past the end grows the contents with zeros: with 4 bytes present, 2 bytes written at 6
  // make 8, and bytes 4 and 5 are zero.
  if (contents.size() < address + bytes.size()) contents.resize(address + bytes.size(), '\0');
  std::memcpy(contents.data() + address, bytes.data(), bytes.size());
  std::ofstream out(FixturePath(), std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  return static_cast<bool>(out);
}

bool WriteWord(win::DWORD address, win::DWORD word) {
  const win::BYTE bytes[4] = {static_cast<win::BYTE>(word), static_cast<win::BYTE>(word >> 8),
                              static_cast<win::BYTE>(word >> 16), static_cast<win::BYTE>(word >> 24)};
  return Write(address, bytes);
}

}  // namespace kiv::eeprom

extern "C" win::BOOL E2pRead(win::DWORD address, win::BYTE* buffer, win::DWORD size) {
  const std::string contents = kiv::eeprom::ReadAll();
  // Added in 64 bits, so address 0xFFFFFFFF with size 2 does not wrap to 1 and pass.
  if (buffer == nullptr || static_cast<std::uint64_t>(address) + size > contents.size()) return win::FALSE;
  std::memcpy(buffer, contents.data() + address, size);
  return win::TRUE;
}
