#include "request.h"

#include <cstring>

#include "platform/devices/stream_driver.h"

namespace radio::driver {
namespace {

using radio::ops::Arg;
using radio::ops::Operation;

win::DWORD WordAt(const std::uint8_t* in, std::size_t i) {
  win::DWORD w = 0;
  std::memcpy(&w, in + 4 * i, 4);
  return w;
}

// A wide text with its terminator inside the memory its word names.
void* MapText(win::DWORD word) {
  const win::DWORD size = kiv::devices::CallerPtrSize(word);
  if (size < 2 || size > radio::ops::kMaxTextUnits * 2) return nullptr;
  auto* text = static_cast<const char16_t*>(kiv::devices::MapCallerPtr(word, size));
  if (text == nullptr) return nullptr;
  for (win::DWORD i = 0; i < size / 2; ++i)
    if (text[i] == u'\0') return const_cast<char16_t*>(text);
  return nullptr;
}

void* MapBytes(win::DWORD word, std::uint64_t size) {
  if (size > 0xFFFFFFFFu) return nullptr;
  return kiv::devices::MapCallerPtr(word, static_cast<win::DWORD>(size));
}

}  // namespace

Resolved Resolve(const Operation& op, const std::uint8_t* in, win::DWORD inSize, Arguments& args) {
  const std::size_t words = radio::ops::WordCount(op);
  if (in == nullptr || inSize < 4 * words) return Resolved::ShortBlock;
  for (std::size_t i = 0; i < op.params.size(); ++i)
    if (op.params[i].kind != Arg::None) args.values[i] = WordAt(in, i);
  // Sizes first: a list's count or a buffer's length comes from another argument.
  auto sizeOf = [&](std::size_t i) -> std::uint64_t {
    const std::size_t from = op.params[i].size;
    if (op.params[from].kind == Arg::CountInOut) {
      const auto* count = static_cast<const win::DWORD*>(args.pointers[from]);
      return count == nullptr ? 0 : *count;
    }
    return args.values[from];
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < op.params.size(); ++i) {
      const Arg kind = op.params[i].kind;
      const bool sized = kind == Arg::DeviceList || kind == Arg::TextBuffer || kind == Arg::Data;
      if (kind == Arg::None || kind == Arg::Value || sized != (pass == 1)) continue;
      const win::DWORD word = args.values[i];
      if (word == 0) continue;  // a null pointer: the library decides what it means
      void* p = nullptr;
      switch (kind) {
        case Arg::Word:
        case Arg::CountInOut: p = MapBytes(word, 4); break;
        case Arg::LocalInfo: p = MapBytes(word, radio::ops::kLocalInfoBytes); break;
        case Arg::Device: p = MapBytes(word, radio::ops::kDeviceBytes); break;
        case Arg::Map: p = MapBytes(word, radio::ops::kMapBytes); break;
        case Arg::Text: p = MapText(word); break;
        case Arg::DeviceList: p = MapBytes(word, sizeOf(i) * radio::ops::kDeviceBytes); break;
        case Arg::TextBuffer: p = MapBytes(word, sizeOf(i) * 2); break;
        case Arg::Data: p = MapBytes(word, sizeOf(i)); break;
        default: break;
      }
      if (p == nullptr) return Resolved::BadRegion;
      args.pointers[i] = p;
    }
  }
  return Resolved::Ok;
}

std::string TraceName(const Operation& op) {
  std::string name = "IOCTL_RADIOLIB_";
  for (char c : op.name) name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (op.n == 6) name += ':';
  return name;
}

}  // namespace radio::driver
