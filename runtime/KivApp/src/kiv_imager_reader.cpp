/*
 * Drives a barcode imager through functions that a reader library exports by ordinal, and reports
 * each good scan to a window. Connect loads a settings file if one exists and opens the device;
 * Open then switches symbologies on or off from two bit masks and registers the trigger keys as
 * hotkeys. SetWindow has to come before Open, because hotkeys and scan messages both go to the
 * stored window. A hotkey leads to OnHotKey, which decodes while a trigger is held, keeps the
 * result in members and posts a message. An ordinal that can't be resolved yields -6 or is
 * skipped.
 */
#include "kivapp/kiv_imager_reader.h"

#include <thread>

#include "kivapp/reader_library.h"
#include "kivapp/terminal_folders.h"
#include "platform/windows/hotkeys.h"
#include "platform/windows/keyboard.h"
#include "platform/windows/messages.h"
#include "termsys/termsys.h"

namespace kiv::app {
namespace {

using Result = std::int32_t;
using Callback = win::DWORD (*)();
using DecodeRaw = Result (*)(win::DWORD, win::BYTE*, win::BYTE*, void*, void*, win::DWORD*, Callback);

constexpr std::uint16_t kConnect = 3;
constexpr std::uint16_t kDisconnect = 4;
constexpr std::uint16_t kWaitForDecodeRaw = 6;
constexpr std::uint16_t kLoadConfigFile = 16;
constexpr std::uint16_t kSetBuzzer = 99;
constexpr win::UINT kScanMessage = 0x930;
constexpr long kImagerSource = 2;

// One symbology's get/set pair and what switches it on. Values beyond the first are passed
// back as read; for EAN-8, EAN-13 and UPC-A the second and third are the two add-on values.
struct Row {
  // A row is switched on when any bit of either mask is requested, so rows can share bits: 0x4 or
  // 0x8 alone turns on EAN-8, EAN-13 and UPC-A together.
  std::uint32_t mask1D;
  std::uint32_t mask2D;
  std::uint16_t get;  // ordinal; the set function follows it
  // Number of arguments both functions take; CallGet and CallSet handle 1 and 3 to 8, so a row
  // with another count would be skipped.
  std::uint8_t values;
  bool addOns;
};

// In the order they are applied: the linear rows, then the two-dimensional ones.
constexpr std::array<Row, 27> kRows{{
    {0x1, 0, 36, 7, false},        // Code 39
    {0x2, 0, 28, 6, false},        // Codabar
    {0xC, 0, 50, 6, true},         // EAN-8
    {0xC, 0, 48, 6, true},         // EAN-13
    {0xC, 0, 78, 7, true},         // UPC-A
    {0x20, 0, 80, 8, false},       // UPC-E
    {0x80, 0, 54, 5, false},       // Interleaved 2 of 5
    {0x100, 0, 40, 3, false},      // Code 93
    {0x200, 0, 34, 3, false},      // Code 128
    {0x400, 0, 62, 4, false},      // MSI
    {0x800, 0, 52, 3, false},      // IATA
    {0, 0x800, 32, 4, false},      // Code 11
    {0, 0x1000, 56, 1, false},     // ISBT
    {0x1F000, 0, 74, 3, false},    // RSS
    {0, 0x2000, 114, 1, false},    // Code 32
    {0, 0x1, 38, 3, false},        // Code 49
    {0, 0x2, 66, 3, false},        // PDF417
    {0, 0x4, 60, 3, false},        // MicroPDF
    {0, 0x8, 30, 3, false},        // Codablock
    {0, 0x10, 42, 4, false},       // Composite
    {0, 0x20, 58, 4, false},       // Maxicode
    {0, 0x40, 44, 3, false},       // DataMatrix
    {0, 0x80, 72, 3, false},       // QR
    {0, 0x100, 22, 3, false},      // Aztec
    {0, 0x200, 76, 1, false},      // TLC39
    {0, 0x400, 116, 3, false},     // Han Xin
    {0, 0, 0, 0, false},           // (end)
}};
static_assert(kRows.back().get == 0, "the table ends with an empty row");

using V = win::DWORD;
using P = win::DWORD*;

// Casts the untyped export to a signature with exactly n pointer arguments, since the call must
// match the function's real parameter list. An unsupported n gives -6, which Open treats as a
// failed read.
Result CallGet(void (*f)(), std::size_t n, std::array<V, 8>& v) {
  switch (n) {
    case 1: return reinterpret_cast<Result (*)(P)>(f)(&v[0]);
    case 3: return reinterpret_cast<Result (*)(P, P, P)>(f)(&v[0], &v[1], &v[2]);
    case 4: return reinterpret_cast<Result (*)(P, P, P, P)>(f)(&v[0], &v[1], &v[2], &v[3]);
    case 5: return reinterpret_cast<Result (*)(P, P, P, P, P)>(f)(&v[0], &v[1], &v[2], &v[3], &v[4]);
    case 6: return reinterpret_cast<Result (*)(P, P, P, P, P, P)>(f)(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    case 7:
      return reinterpret_cast<Result (*)(P, P, P, P, P, P, P)>(f)(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
    case 8:
      return reinterpret_cast<Result (*)(P, P, P, P, P, P, P, P)>(f)(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                                                                      &v[7]);
    default: return -6;
  }
}

// Mirrors CallGet but passes the values themselves, so the same array can be read, changed in its
// first entries and written back.
Result CallSet(void (*f)(), std::size_t n, const std::array<V, 8>& v) {
  switch (n) {
    case 1: return reinterpret_cast<Result (*)(V)>(f)(v[0]);
    case 3: return reinterpret_cast<Result (*)(V, V, V)>(f)(v[0], v[1], v[2]);
    case 4: return reinterpret_cast<Result (*)(V, V, V, V)>(f)(v[0], v[1], v[2], v[3]);
    case 5: return reinterpret_cast<Result (*)(V, V, V, V, V)>(f)(v[0], v[1], v[2], v[3], v[4]);
    case 6: return reinterpret_cast<Result (*)(V, V, V, V, V, V)>(f)(v[0], v[1], v[2], v[3], v[4], v[5]);
    case 7: return reinterpret_cast<Result (*)(V, V, V, V, V, V, V)>(f)(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    case 8:
      return reinterpret_cast<Result (*)(V, V, V, V, V, V, V, V)>(f)(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    default: return -6;
  }
}

// Keeps the decode going while any trigger is held.
win::DWORD TriggerHeld() {
  for (win::BYTE key : KivImagerReader::TriggerKeys())
    if (key != 0 && win::GetAsyncKeyState(key) < 0) return 1;
  return 0;
}

}  // namespace

std::u16string ImagerSettingsCopy() { return SiblingFile(u"WORK", u"IMGSet.ini"); }

// Queried once, on the first call, then shared by all readers. Position matters: entry i belongs
// to hotkey id i + 1, so id 3 is the key for number 33.
const std::array<win::BYTE, 4>& KivImagerReader::TriggerKeys() {
  static const std::array<win::BYTE, 4> keys = [] {
    std::array<win::BYTE, 4> k{};
    constexpr std::array<win::DWORD, 4> kNumbers{0, 1, 33, 34};
    for (std::size_t i = 0; i < k.size(); ++i) SysGetDefaultKey(kNumbers[i], &k[i]);
    return k;
  }();
  return keys;
}

KivImagerReader::KivImagerReader() : library_(std::make_unique<ReaderLibrary>(u"PictorLib.dll")) { TriggerKeys(); }

KivImagerReader::~KivImagerReader() = default;

std::int32_t KivImagerReader::Connect() {
  const std::u16string settings = ImagerSettingsCopy();
  if (FileExists(settings))
    if (auto load = library_->ByOrdinal<Result (*)(const char16_t*)>(kLoadConfigFile)) load(settings.c_str());
  auto connect = library_->ByOrdinal<Result (*)()>(kConnect);
  // Only this result is returned; the outcomes of loading the settings and of the buzzer call are
  // ignored.
  const Result connected = connect != nullptr ? connect() : -6;
  if (auto buzzer = library_->ByOrdinal<Result (*)(win::DWORD)>(kSetBuzzer)) buzzer(0);
  return connected;
}

void KivImagerReader::Disconnect() {
  if (auto disconnect = library_->ByOrdinal<Result (*)()>(kDisconnect)) disconnect();
}

std::int32_t KivImagerReader::SetWindow(win::HWND window) {
  window_ = window;
  return 0;
}

std::int32_t KivImagerReader::Open(std::uint32_t codes1D, std::uint32_t codes2D) {
  // With any bit set, each symbology not asked for is switched off. For codes1D = 0x4, Code 39
  // gets 0 while EAN-8 gets 1. With both masks zero, the settings file decides instead.
  if (codes1D != 0 || codes2D != 0) {
    for (const Row& row : kRows) {
      if (row.get == 0) break;
      auto get = library_->ByOrdinal<void (*)()>(row.get);
      auto set = library_->ByOrdinal<void (*)()>(static_cast<std::uint16_t>(row.get + 1));
      if (get == nullptr || set == nullptr) continue;
      std::array<V, 8> values{};
      if (CallGet(get, row.values, values) != 0) continue;
      const V wanted = ((codes1D & row.mask1D) != 0 || (codes2D & row.mask2D) != 0) ? 1 : 0;
      // Compared as on or off, so any nonzero value read counts as on and an unchanged row costs
      // no write.
      if ((values[0] != 0) == (wanted != 0)) continue;
      values[0] = wanted;
      if (row.addOns) values[1] = values[2] = (codes1D & 0x4) != 0 ? 1 : 0;
      CallSet(set, row.values, values);
    }
  } else if (const std::u16string settings = ImagerSettingsCopy(); FileExists(settings)) {
    if (auto load = library_->ByOrdinal<Result (*)(const char16_t*)>(kLoadConfigFile)) load(settings.c_str());
  }
  const auto& keys = TriggerKeys();
  for (int id = 1; id <= 4; ++id) win::RegisterHotKey(window_, id, 0, keys[id - 1]);
  return 0;
}

std::int32_t KivImagerReader::Close() {
  for (int id = 1; id <= 4; ++id) win::UnregisterHotKey(window_, id);
  return 0;
}

long KivImagerReader::OnHotKey(win::WPARAM wParam, win::LPARAM) {
  if (wParam >= 1 && wParam <= 4) {
    identifiers_.fill(0);
    results_.fill(0);
    std::array<win::BYTE, 64> unused{};
    win::DWORD length = 0;
    auto decode = library_->ByOrdinal<DecodeRaw>(kWaitForDecodeRaw);
    const Result r = decode != nullptr ? decode(kDecodeLimitMs, buffer_.data(), identifiers_.data(), results_.data(),
                                                unused.data(), &length, &TriggerHeld)
                                       : -6;
    // Clamped before narrowing: a plain cast to 16 bits would turn 70000 into 4464.
    length_ = static_cast<std::uint16_t>(std::min<win::DWORD>(length, kBufferBytes));
    if (r == 0) {
      SysPlayBuzzer(3, 0, 0);
      std::this_thread::yield();
      // Posting returns without waiting for the handler, so the decoded data stays in the members
      // for it to collect.
      win::PostMessage(window_, kScanMessage, 0, kImagerSource);
    }
  }
  win::MSG queued{};
  // Discards hotkeys that queued up during the blocking decode, so they don't each start another
  // one.
  while (win::PeekMessage(&queued, window_, win::WM_HOTKEY, win::WM_HOTKEY, win::PM_REMOVE)) {
  }
  return 0;
}

}  // namespace kiv::app
