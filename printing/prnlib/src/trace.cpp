// The trace ring and its file.
#include "trace.h"

#include <array>
#include <memory>

#include "platform/base/handles.h"
#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "prnlib/prnlib.h"

namespace prnlib::trace {
namespace {

using Record = std::array<std::uint32_t, kRecordBytes / 4>;
static_assert(sizeof(Record) == kRecordBytes);

// Holds null until Enable is called, and that null is what marks the log as off.
std::unique_ptr<Record[]>& Ring() {
  static std::unique_ptr<Record[]> ring;
  return ring;
}

}  // namespace

void Enable() {
  if (!Ring()) Ring() = std::make_unique<Record[]>(kRecords);  // value-initialised: zeroed
}

bool Enabled() { return static_cast<bool>(Ring()); }

void Write(std::uint32_t operation, std::uint32_t step, std::uint32_t word, std::uint32_t a, std::uint32_t b,
           std::uint32_t c, std::uint32_t d) {
  Record* ring = Ring().get();
  if (ring == nullptr) return;
  // Index 4095 is followed by 4096, which becomes 1, so record 0 is never overwritten by an entry.
  std::uint32_t index = ring[0][0] + 1;
  if (index >= kRecords) index = 1;
  ring[index] = Record{operation, step, win::GetTickCount(), word, a, b, c, d};
  // Stored after the record is filled, so the index names a complete one.
  ring[0][0] = index;
}

}  // namespace prnlib::trace

extern "C" int PRNSaveLogData(const char16_t* path) {
  using namespace prnlib::trace;
  // Saving needs a ring that was enabled by an earlier PRNInit; it does not need the library to be
  // initialised still.
  const auto* ring = Ring().get();
  if (ring == nullptr || path == nullptr) return kPrnFailed;
  const win::HANDLE file =
      win::CreateFile(path, win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS, win::FILE_ATTRIBUTE_NORMAL, 0);
  if (file == win::INVALID_HANDLE_VALUE) return kPrnFailed;
  // Words are little-endian in the file whatever the host.
  bool written = true;
  // Writes the whole block, 4096 times 32 bytes, unused records included. Record 0 goes first, and
  // its first word tells a reader where the newest entry is.
  for (std::uint32_t r = 0; r < kRecords && written; ++r) {
    win::BYTE bytes[kRecordBytes];
    // The lowest byte goes first: 0x01020304 is written as 04 03 02 01.
    for (std::size_t w = 0; w < ring[r].size(); ++w)
      for (int b = 0; b < 4; ++b) bytes[w * 4 + b] = static_cast<win::BYTE>(ring[r][w] >> (8 * b));
    win::DWORD done = 0;
    written = win::WriteFile(file, bytes, sizeof bytes, &done, nullptr) && done == sizeof bytes;
  }
  // CloseHandle stands first in the condition so that the file is closed after a failed write too.
  return win::CloseHandle(file) && written ? kPrnOk : kPrnFailed;
}
