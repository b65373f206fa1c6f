#include "imager.h"

#include <array>
#include <atomic>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

#include "lzrreading/key_output.h"
#include "lzrreading/key_window.h"
#include "lzrreading/read_format.h"
#include "lzrreading/read_ring.h"
#include "lzrreading/settings_file.h"
#include "lzrreading/settings_volume.h"
#include "lzrreading/trigger_keys.h"
#include "pictor.h"
#include "platform/base/handles.h"
#include "platform/base/locking.h"
#include "platform/clock/clock.h"
#include "platform/clock/wait.h"
#include "platform/codepage/codepage.h"
#include "platform/named/events.h"
#include "platform/process/module.h"
#include "platform/process/thread.h"
#include "platform/windows/hotkeys.h"
#include "platform/windows/keyboard.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"
#include "lzr/lzr_driver.h"
#include "termsys/termsys.h"

namespace kiv::lzrreadlib::imager {
namespace {

using lzr::Symbology;

constexpr const char16_t* kClassName = u"LaserScanner";
constexpr DWORD kTextCharacters = 1024;
constexpr DWORD kTimedOut = 10;
constexpr DWORD kCancelled = 20;
constexpr DWORD kSeparatorDefault = 47;
constexpr DWORD kCloseStepMs = 100;
constexpr int kCloseSteps = 1800;

struct IdRow {
  char identifier;
  std::int32_t code;
};
// The engine's symbology identifiers, searched from the top.
constexpr std::array<IdRow, 14> kImagerIds{{{'9', 1}, {'d', 2}, {'c', 3}, {'D', 5}, {'E', 7}, {'b', 8}, {'a', 9},
                                            {'e', 11}, {'i', 12}, {'j', 13}, {'g', 14}, {'f', 16}, {'y', 17}, {'I', 13}}};

struct State {
  kiv::Mutex lock;
  LzrOptions options KIV_GUARDED_BY(lock);
  lzr::ReadRing ring;
  lzr::ReadRing multiList;  // the codes of the current multi-step set, never drained
  lzr::AppendBuffer append;
  std::atomic<bool> hotKeysActive{false}, loadPending{false};
  // The session's state and the decode cycles: a cycle begins only while the session is open
  // and not closing, counted under this lock, so a close right after a start finds the cycle it
  // has to end.
  kiv::Mutex cycleLock;
  bool open KIV_GUARDED_BY(cycleLock) = false;
  bool closing KIV_GUARDED_BY(cycleLock) = false;
  int cycles KIV_GUARDED_BY(cycleLock) = 0;
  std::atomic<bool> japanese{false}, mobileKeys{false};
  std::atomic<std::uint32_t> status{0};
  std::atomic<HWND> window{0};
  std::atomic<HWND> keyWindow{0};
  win::HANDLE event = 0;
  std::thread keyThread;
  std::atomic<win::DWORD> keyThreadId{0};
  std::size_t platform = 0;
  bool mobilePlatform = false;
  win::HINSTANCE instance = 0;
};

State& S() {
  static State s;
  return s;
}

// Made as the library loads, so it goes after the reader's holder, which stops the key thread
// first (statics go in the reverse order of their making).
[[maybe_unused]] const State& kStateAtLoad = S();

bool SessionOpen() {
  State& s = S();
  kiv::MutexLock guard(s.cycleLock);
  return s.open;
}

LzrOptions Options() {
  State& s = S();
  kiv::MutexLock guard(s.lock);
  return s.options;
}

const lzr::TriggerKeyTable& Keys() { return S().mobileKeys ? lzr::kMobileTriggerKeys : lzr::kCeTriggerKeys; }

bool TriggerHeld() {
  const std::uint32_t mask = Options().key;
  for (const lzr::TriggerKey& row : Keys())
    if ((mask & row.mask) != 0 && (win::GetAsyncKeyState(row.key) & 0x8000) != 0) return true;
  return false;
}

DWORD HeldCallback() { return TriggerHeld() ? 1 : 0; }

void UnregisterKeys() {
  State& s = S();
  for (const lzr::TriggerKey& row : Keys()) win::UnregisterHotKey(s.keyWindow, row.id);
}

void Notify(std::uint32_t status) {
  State& s = S();
  const std::uint32_t notification = Options().notification;
  if ((notification & 1) != 0) {
    const HWND window = s.window;
    win::PostMessage(window != 0 ? window : win::HWND_BROADCAST, lzr::kReadMessage, status, 0);
  }
  if ((notification & 2) != 0) {
    s.status = status;
    // A pulse: whoever waits gets it; a pulse nobody waits for is lost.
    win::SetEvent(s.event);
    win::ResetEvent(s.event);
  }
}

std::int32_t ResultOfId(char identifier) {
  for (const IdRow& row : kImagerIds)
    if (row.identifier == identifier) return row.code;
  return 0;
}

// One decoded item on its way out: the laser driver's rules with the imager's differences.
void OutputItem(const std::string& item, std::int32_t code, std::uint32_t& status) {
  State& s = S();
  const LzrOptions o = Options();
  if (o.outBuff == 0 && s.ring.Full()) {
    if (o.ledCtrl == 1 || o.ledCtrl == 2) SysSetLED(2, 1, 1, 0);
    if (o.buzzer == 1) SysPlayBuzzer(3, 0, 0);
    status = static_cast<std::uint32_t>(lzr::Status::RingFull);
    return;
  }
  lzr::ReadText text;
  text.length = static_cast<std::uint32_t>(std::min<std::size_t>(item.size(), lzr::ReadText::kCapacity));
  std::memcpy(text.data.data(), item.data(), text.length);
  lzr::Formatted formatted = lzr::FormatRead(text, code, o, s.append, lzr::FormatRules::Imager);
  if (formatted == lzr::Formatted::Output && (!lzr::AppendTerminator(text, o.endCode) || !text.FitsRecord()))
    formatted = lzr::Formatted::TooLong;
  if (formatted != lzr::Formatted::Output) {
    // Never cut: a text that does not fit a record with its terminator is dropped and reported.
    Notify(static_cast<std::uint32_t>(lzr::Status::ScannerError));
    return;
  }
  const keyboard::Layout layout = lzr::LayoutOf(s.japanese);
  switch (o.outBuff) {
    case 0: s.ring.Store(text.data.data(), text.length, lzr::CodeValue(code, lzr::PluginReturns{})); break;
    case 2: lzr::PostKeyOutput(s.window, text.data.data(), text.length); break;
    case 3: lzr::ClipboardOutput(s.keyWindow, text.data.data(), text.length, o.endCode, layout); break;
    case 4: lzr::KeyEventOutput(text.data.data(), text.length, layout); break;
    default: return;
  }
  if (o.outBuff == 0 || o.outBuff == 2) lzr::SendNullKey();
  status = static_cast<std::uint32_t>(lzr::Status::Read);
}

bool InMultiList(const std::string& item) {
  // An item equal to the first bytes of a code of the set counts as read again.
  const lzr::LzrReadRing list = S().multiList.Snapshot();
  const std::size_t n = std::min<std::size_t>(item.size(), lzr::kDataCapacity);
  for (std::uint32_t i = 0, index = list.readIndex; i < list.count; ++i, index = (index + 1) % lzr::kRingRecords)
    if (std::memcmp(list.records[index].data, item.data(), n) == 0) return true;
  return false;
}

bool BeginCycle() {
  State& s = S();
  kiv::MutexLock guard(s.cycleLock);
  if (!s.open || s.closing) return false;
  ++s.cycles;
  return true;
}

void EndCycle() {
  State& s = S();
  kiv::MutexLock guard(s.cycleLock);
  --s.cycles;
}

bool CyclesRunning() {
  State& s = S();
  kiv::MutexLock guard(s.cycleLock);
  return s.cycles > 0;
}

void DecodeCycle() {
  State& s = S();
  std::uint32_t status = 0;
  DWORD mode = 0, count = 0, separator = kSeparatorDefault;
  pictor::GetDecodeMode(&mode, &count, &separator);
  LzrOptions o = Options();
  std::int32_t passes = 1;
  if (o.multiStep == 1) {
    std::uint32_t have = 0, entries = 0;
    s.multiList.Count(&have, &entries);
    const std::int32_t remaining = std::max<std::int32_t>(0, static_cast<std::int32_t>(o.readCnt) - static_cast<std::int32_t>(entries));
    if (remaining == 1) pictor::SetDecodeMode(0, 1, 0);
    else pictor::SetDecodeMode(1, static_cast<DWORD>(remaining), 0);
    s.hotKeysActive = false;
    passes = remaining;
  }
  for (std::int32_t pass = 0; pass < passes; ++pass) {
    std::array<WCHAR, kTextCharacters> text{};
    std::array<BYTE, 64> identifiers{};
    std::array<BYTE, 64> out4{}, out5{};
    DWORD out6 = 0;
    o = Options();
    DWORD r = static_cast<DWORD>(pictor::WaitForDecode(o.scanTime * 1000, text.data(), identifiers.data(), out4.data(),
                                                       out5.data(), &out6, o.readMode == 1 ? &HeldCallback : nullptr));
    if (r == 0) {
      text.back() = 0;
      const std::string ansi = kiv::codepage::Utf16ToAnsi(text.data());
      const std::string sep = kiv::codepage::Utf16ToAnsi(std::u16string(1, static_cast<char16_t>(separator)));
      const std::uint32_t items = mode == 2 ? o.readCnt : 1;
      std::size_t at = 0;
      for (std::uint32_t i = 0; i < items && at <= ansi.size(); ++i) {
        std::string item = ansi.substr(at);
        if (mode == 2) {
          const std::size_t end = sep.empty() ? std::string::npos : ansi.find(sep, at);
          item = ansi.substr(at, end == std::string::npos ? std::string::npos : end - at);
          at = end == std::string::npos ? ansi.size() + 1 : end + sep.size();
        } else {
          at = ansi.size() + 1;
        }
        if (o.multiStep == 1 && InMultiList(item)) {
          r = kTimedOut;
          break;
        }
        OutputItem(item, ResultOfId(static_cast<char>(identifiers[std::min<std::size_t>(i, identifiers.size() - 1)])),
                   status);
        if (o.multiStep == 1)
          s.multiList.Store(reinterpret_cast<const std::uint8_t*>(item.data()),
                            static_cast<std::uint32_t>(std::min<std::size_t>(item.size(), lzr::kDataCapacity)), 0);
      }
      if (status != 0) Notify(status);
    }
    if (r == kTimedOut) {
      status = static_cast<std::uint32_t>(lzr::Status::TimedOut);
      Notify(status);
    } else if (r == kCancelled) {
      status = 0;
    } else if (r != 0) {
      status = static_cast<std::uint32_t>(lzr::Status::ScannerError);
      Notify(status);
    }
    if (o.multiStep == 1 && r != 0) break;
  }
  if (Options().multiStep == 1) {
    std::uint32_t have = 0, entries = 0;
    s.multiList.Count(&have, &entries);
    s.hotKeysActive = entries < Options().readCnt;
  }
}

win::LRESULT KeyWindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  State& s = S();
  switch (message) {
    case win::WM_CREATE:
      s.mobileKeys = false;
      return 0;
    case win::WM_DESTROY:
      UnregisterKeys();
      win::PostQuitMessage(0);
      return 0;
    case win::WM_HOTKEY: {
      if (s.hotKeysActive && TriggerHeld() && BeginCycle()) {
        DecodeCycle();
        EndCycle();
      }
      // Presses made during the cycle are dropped.
      win::MSG queued;
      while (win::PeekMessage(&queued, hwnd, win::WM_HOTKEY, win::WM_HOTKEY, win::PM_REMOVE)) {
      }
      return 0;
    }
    default:
      return win::DefWindowProc(hwnd, message, wParam, lParam);
  }
}

void KeyThreadMain(std::promise<bool>* made) {
  State& s = S();
  lzr::RunKeyWindow({kClassName, &KeyWindowProc, s.instance, &s.keyWindow, &s.keyThreadId, [](HWND) { UnregisterKeys(); }},
                    made);
}

void SymbologySetup(DWORD mask) {
  const LzrOptions o = Options();
  const auto bit = [mask](std::uint32_t b) -> DWORD { return (mask & b) != 0 ? 1 : 0; };
  const auto code = [&o](Symbology sym) -> const lzr::LzrCodeOption& { return o.Code(sym); };
  const auto family = [&](std::uint32_t addonBit, std::uint32_t plainBit, Symbology addon, Symbology plain) {
    struct Family {
      DWORD on, check, addonOnly, plainForm;
    } f{};
    f.on = bit(addonBit) | bit(plainBit);
    f.addonOnly = bit(addonBit) & (1 - bit(plainBit));
    f.check = (bit(addonBit) & (code(addon).chkch != 0)) | (bit(plainBit) & (code(plain).chkch != 0));
    f.plainForm = (bit(addonBit) & (code(addon).outFormat == 0)) | (bit(plainBit) & (code(plain).outFormat == 0));
    return f;
  };
  const auto wpc = family(0x4, 0x8, Symbology::WpcAddon, Symbology::Wpc);
  pictor::SetEAN13(wpc.on, wpc.check, wpc.addonOnly, 0, 1, 1);
  pictor::SetUPCA(wpc.on, wpc.check, wpc.addonOnly, 0, 1, 1, wpc.plainForm);
  pictor::SetEAN8(wpc.on, wpc.check, wpc.addonOnly, 0, 1, 1);
  const auto upce = family(0x10, 0x20, Symbology::UpcEAddon, Symbology::UpcE);
  pictor::SetUPCE(upce.on, upce.check, upce.addonOnly, 0, 1, 1, upce.plainForm, 0);
  const auto& c39 = code(Symbology::Code39);
  pictor::SetCode39(bit(0x1), 2, 48, 1, c39.chkd != 0, c39.chkch != 0, c39.outFormat != 0 && c39.outFormat != 1);
  const auto& nw7 = code(Symbology::Nw7);
  pictor::SetCodabar(bit(0x2), 2, 60, 1, nw7.chkd != 0, nw7.chkch != 0);
  const auto& itf = code(Symbology::Interleaved2of5);
  pictor::SetITF(bit(0x80), 6, 80, itf.chkd != 0, itf.chkch != 0);
  pictor::SetCode93(bit(0x100), 0, 80);
  pictor::SetCode128(bit(0x200), 0, 80);
  pictor::SetMSI(bit(0x400), 4, 48, code(Symbology::Msi).chkd != 0);
  pictor::SetIATA(bit(0x800), 4, 80);
  pictor::SetRSS((mask & 0x7000) != 0 ? 1 : 0, 1, 80);
}

std::u16string EngineSettingsPath() {
  return S().platform == 1 ? u"\\Documents and Settings\\System Settings\\IMGSet.ini"
                           : u"\\FlashDisk\\System Settings\\IMGSet.ini";
}

template <class T>
std::int32_t Set(T LzrOptions::*field, DWORD value, SetRule rule) {
  State& s = S();
  if (rule != SetRule::WhileOpen && SessionOpen()) return lzr::kBusy;
  if (rule == SetRule::BusyZeroOrOne && value > 1) return lzr::kOutOfRange;
  kiv::MutexLock guard(s.lock);
  s.options.*field = static_cast<T>(value);
  return lzr::kOk;
}

}  // namespace

LzrOptions DefaultOptions() {
  LzrOptions o = lzr::DefaultLzrOptions();
  for (auto& code : o.codes) code.reserved = 0;
  std::memset(o.reservedGroups, 0, sizeof o.reservedGroups);
  o.reservedRanges[0] = 0xFF;
  o.ledCtrl = 1;
  o.vibrator = 1;
  o.level = 0;
  return o;
}

void Start(std::size_t platform, const std::u16string& platformName) {
  State& s = S();
  {
    kiv::MutexLock guard(s.lock);
    s.options = DefaultOptions();
  }
  s.ring.Clear();
  s.multiList.Clear();
  s.platform = platform;
  s.mobilePlatform = platformName.find(u"ZK108") != std::u16string::npos &&
                     platformName.find(u"WM") != std::u16string::npos &&
                     platformName.find(u"CE") == std::u16string::npos;
  s.japanese = lzr::SystemLanguageIsJapanese();
  s.instance = win::GetModuleHandle(u"LzrReadLib.dll");
  std::promise<bool> made;
  std::future<bool> window = made.get_future();
  s.keyThread = std::thread(
      [&made](kiv::clock::Participant::Reservation r) {
        kiv::clock::Participant participant(std::move(r));
        KeyThreadMain(&made);
      },
      kiv::clock::Participant::Reserve());
  if (!window.get()) s.keyThread.join();
  s.event = win::CreateEvent(nullptr, win::FALSE, win::FALSE, lzr::kDefaultEventName);
}

void Stop() {
  State& s = S();
  if (s.keyThread.joinable()) {
    win::PostThreadMessage(s.keyThreadId, win::WM_QUIT, 0, 0);
    s.keyThread.join();
  }
  if (s.event != 0) win::CloseHandle(s.event);
  s.event = 0;
  pictor::Release();
}

std::int32_t Open(HWND window, DWORD codes) {
  State& s = S();
  {
    kiv::MutexLock guard(s.cycleLock);
    if (s.open) return lzr::kBusy;
    if (s.keyWindow == 0 || s.event == 0) return lzr::kEventFailed;
    s.open = true;
  }
  if (window != 0) s.window = window;
  pictor::Init();
  pictor::Connect();
  s.multiList.Clear();
  s.hotKeysActive = true;
  s.mobileKeys = s.mobilePlatform;
  const LzrOptions o = Options();
  for (const lzr::TriggerKey& row : Keys())
    if ((o.key & row.mask) != 0) win::RegisterHotKey(s.keyWindow, row.id, win::MOD_KEYUP, row.key);
  const std::u16string settings = EngineSettingsPath();
  pictor::LoadConfigFile(settings.c_str());
  SymbologySetup(codes != 0 ? codes : o.readCode);
  pictor::SetDeliberation(o.level == 1 ? 0 : 400);
  pictor::SetDecodeMode(o.multiStep == 1 ? 1 : 0, o.readCnt, kSeparatorDefault);
  pictor::SetLED(o.ledCtrl == 0 ? 0 : o.ledCtrl == 2 ? 1 : 2);
  pictor::SetBuzzer(o.buzzer != 0 ? 1 : 0);
  pictor::SetVibrator(o.vibrator != 0 ? 1 : 0);
  return lzr::kOk;
}

std::int32_t Close() {
  State& s = S();
  bool running = false;
  {
    kiv::MutexLock guard(s.cycleLock);
    s.closing = true;
    s.open = false;
    running = s.cycles > 0;
  }
  // The engine is let go only when no cycle uses it any more.
  if (running) pictor::StopDecode();
  for (int i = 0; i < kCloseSteps && CyclesRunning(); ++i) win::Sleep(kCloseStepMs);
  UnregisterKeys();
  pictor::Disconnect();
  pictor::Deinit();
  {
    kiv::MutexLock guard(s.cycleLock);
    s.closing = false;
  }
  s.hotKeysActive = false;
  return lzr::kOk;
}

std::int32_t GetByte(std::uint8_t LzrOptions::*field, BYTE* value) {
  *value = Options().*field;
  return lzr::kOk;
}

std::int32_t SetByte(std::uint8_t LzrOptions::*field, DWORD value, SetRule rule) { return Set(field, value, rule); }

std::int32_t GetWord(std::uint32_t LzrOptions::*field, DWORD* value) {
  *value = Options().*field;
  return lzr::kOk;
}

std::int32_t SetWord(std::uint32_t LzrOptions::*field, DWORD value, SetRule rule) { return Set(field, value, rule); }

std::int32_t SetNothing() { return SessionOpen() ? lzr::kBusy : lzr::kOk; }

std::int32_t GetNotification(DWORD* flags, HWND* window) {
  *flags = Options().notification;
  *window = S().window;
  return lzr::kOk;
}

std::int32_t SetNotification(DWORD flags, HWND window) {
  State& s = S();
  if (SessionOpen()) return lzr::kBusy;
  {
    kiv::MutexLock guard(s.lock);
    s.options.notification = flags;
  }
  if (window != 0) s.window = window;
  return lzr::kOk;
}

std::int32_t LastStatus(DWORD* status) {
  *status = S().status;
  return lzr::kOk;
}

std::int32_t GetCode(Symbology sym, DWORD* enabled, BYTE* min, BYTE* max, BYTE* outFormat, BYTE* chkd, BYTE* chkch) {
  const LzrOptions o = Options();
  const lzr::LzrCodeOption& c = o.Code(sym);
  *enabled = o.readCode & lzr::MaskOf(sym);  // the bit itself, not 0 or 1
  *min = c.min;
  *max = c.max;
  *outFormat = c.outFormat;
  *chkd = c.chkd;
  *chkch = c.chkch;
  return lzr::kOk;
}

std::int32_t SetCode(Symbology sym, DWORD enable, const CodeFields& f) {
  State& s = S();
  if (SessionOpen()) return lzr::kBusy;
  kiv::MutexLock guard(s.lock);
  if (enable == 1) s.options.readCode |= lzr::MaskOf(sym);
  if (enable == 0) s.options.readCode &= ~lzr::MaskOf(sym);
  lzr::LzrCodeOption& c = s.options.Code(sym);
  const auto put = [](std::uint8_t& field, const std::optional<DWORD>& v) {
    if (v) field = static_cast<std::uint8_t>(*v);
  };
  put(c.min, f.min);
  put(c.max, f.max);
  put(c.outFormat, f.outFormat);
  put(c.chkd, f.chkd);
  put(c.chkch, f.chkch);
  return lzr::kOk;
}

std::int32_t GetAll(LzrOptions* options) {
  *options = Options();
  return lzr::kOk;
}

std::int32_t SetAll(const LzrOptions* in) {
  State& s = S();
  if (SessionOpen()) return lzr::kBusy;
  LzrOptions o;
  std::memset(&o, 0, sizeof o);
  o.readCode = in->readCode;
  std::memcpy(o.codes, in->codes, sizeof o.codes);
  const auto* from = reinterpret_cast<const std::uint8_t*>(in);
  auto* to = reinterpret_cast<std::uint8_t*>(&o);
  std::memcpy(to + 190, from + 190, 204 - 190);  // bytes 190 to 203
  std::memcpy(to + 204, from + 204, 252 - 204);  // the u32 options
  kiv::MutexLock guard(s.lock);
  s.options = o;
  return lzr::kOk;
}

std::int32_t ResetDefaults() {
  State& s = S();
  kiv::MutexLock guard(s.lock);
  s.options = DefaultOptions();
  return lzr::kOk;
}

std::int32_t LoadConfigFile() {
  State& s = S();
  if (SessionOpen()) return lzr::kBusy;
  s.loadPending = true;
  return lzr::kOk;
}

// With a load pending: LZRDRV.ini read over the options, without validation; else the defaults.
std::int32_t SetDefaultSymbology() {
  State& s = S();
  if (!s.loadPending.exchange(false)) return ResetDefaults();
  const bool documents = s.platform == 1;
  const auto volume = lzr::FindSettingsVolume(documents ? lzr::kDocumentsVolume : lzr::kFlashVolume, !documents);
  if (!volume) return lzr::kOk;
  const std::u16string path = lzr::SettingsPath(*volume, lzr::kSettingsFileName);
  lzr::CreateFoldersOf(path);
  LzrOptions o = Options();
  lzr::LzrCustomise unused{};
  lzr::IniValues values = lzr::ValuesOf(o, unused);
  if (lzr::ReadSettingsFile(path, lzr::SettingsKeys(), values) != 0) return lzr::kOk;
  const std::uint32_t learning = o.learning;  // not a setting of this mode
  lzr::ApplyValues(values, o, unused);
  o.learning = learning;
  kiv::MutexLock guard(s.lock);
  s.options = o;
  return lzr::kOk;
}

std::int32_t Gets(BYTE* data, std::int32_t* code, BYTE* length) {
  std::uint32_t n = 0;
  S().ring.Take(data, code, &n);
  *length = static_cast<BYTE>(n);
  return lzr::kOk;
}

std::int32_t GetStatus(DWORD* bytes, BYTE* count) {
  std::uint32_t n = 0;
  S().ring.Count(bytes, &n);
  *count = static_cast<BYTE>(n);
  return lzr::kOk;
}

std::int32_t Getc(std::int32_t* code) { return S().ring.TakeByte(code); }

std::int32_t ClearBuff() {
  S().ring.Clear();
  return lzr::kOk;
}

std::int32_t StartScanning() {
  if (!BeginCycle()) return lzr::kNoSession;
  DecodeCycle();
  EndCycle();
  return lzr::kOk;
}

std::int32_t StopScanning() {
  if (!SessionOpen()) return lzr::kNoSession;
  pictor::StopDecode();
  return lzr::kOk;
}

}  // namespace kiv::lzrreadlib::imager
