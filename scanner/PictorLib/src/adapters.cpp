/*
 * Adapts calls to the engine where forwarding the arguments is not enough. Values that differ only
 * in their code go through small tables, searched one way for setters and the other way for
 * getters, while calls of a different shape are rebuilt from one or more engine entries looked up
 * by name. Entries a call cannot do without are all looked up before the first is called, so a
 * missing one gives kUnavailable with the engine untouched. No state is kept here between calls,
 * which is why changing half of a pair starts by reading the pair.
 */
#include "adapters.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace kiv::pictorlib {
namespace {

using Pair = std::pair<DWORD, DWORD>;  // {engine value, interface value}

// A value without a row gives nullopt rather than a default, because the callers differ: scan
// modes pass it on unchanged, the LED setter refuses it and deliberation falls back to 0.
std::optional<DWORD> EngineOf(std::initializer_list<Pair> table, DWORD value) {
  for (const Pair& p : table)
    if (p.second == value) return p.first;
  return std::nullopt;
}

// Undoes EngineOf only while no value stands twice in a column, since the first matching row wins.
// Keep that when adding rows.
std::optional<DWORD> InterfaceOf(std::initializer_list<Pair> table, DWORD value) {
  for (const Pair& p : table)
    if (p.first == value) return p.second;
  return std::nullopt;
}

constexpr std::initializer_list<Pair> kScanModes{{0, 4}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {6, 5}};
constexpr std::initializer_list<Pair> kImageOptions{{0, 0}, {1, 2}, {2, 1}};
constexpr std::initializer_list<Pair> kLedValues{{0, 0}, {1, 2}, {2, 1}};
constexpr std::initializer_list<Pair> kDeliberations{{0, 100}, {1, 200}, {2, 400}, {3, 800}, {4, 0}};

constexpr std::size_t kSymbologyArray = 100;

}  // namespace

namespace a {

DWORD DeliberationToEngine(DWORD value) { return value == 400 ? 300 : value == 800 ? 600 : value; }
DWORD DeliberationFromEngine(DWORD value) { return value == 300 ? 400 : value == 600 ? 800 : value; }

}  // namespace a

namespace b {

// Only the entry at index is 1; the chosen function, not the array, says whether it is switched on
// or off. The index is not checked here and must lie in 0 to 99.
ImgResult EnableStep(int index, DWORD enable) {
  const auto f = Entry<ImgResult (*)(std::int32_t*)>(enable != 0 ? u"TDEnableSymbology" : u"TDDisableSymbology");
  if (f == nullptr) return kUnavailable;
  std::array<std::int32_t, kSymbologyArray> symbologies{};
  symbologies[static_cast<std::size_t>(index)] = 1;
  return f(symbologies.data());
}

// The engine fills both halves at once, so the unwanted one goes to scratch. Clearing the upper 16
// bits of the caller's variable matters because the engine writes only the lower ones: 0xCDCD0000
// would otherwise read as 0xCDCD0001 for a 1.
ImgResult GetHalf(const char16_t* getter, bool first, DWORD* value) {
  const auto get = Entry<ImgResult (*)(DWORD*, DWORD*)>(getter);
  if (get == nullptr) return kUnavailable;
  DWORD scratch = 0;
  return first ? get(Zeroed(value), &scratch) : get(&scratch, Zeroed(value));
}

// With the pair at (1, 3), setting the second half to 2 sends (1, 2). A failed read returns before
// the write, so the other half is never overwritten with the initial 0.
ImgResult SetHalf(const char16_t* getter, const char16_t* setter, bool first, DWORD value) {
  const auto get = Entry<ImgResult (*)(std::uint16_t*, std::uint16_t*)>(getter);
  const auto set = Entry<ImgResult (*)(DWORD, DWORD)>(setter);
  if (get == nullptr || set == nullptr) return kUnavailable;
  std::uint16_t one = 0, two = 0;
  if (const ImgResult r = get(&one, &two); r != 0) return r;
  return first ? set(Low(value), two) : set(one, Low(value));
}

DWORD ScanModeToEngine(DWORD value) { return EngineOf(kScanModes, value).value_or(value); }
DWORD ScanModeFromEngine(DWORD value) { return InterfaceOf(kScanModes, value).value_or(value); }
DWORD ImageOptionToEngine(DWORD value) { return EngineOf(kImageOptions, value).value_or(value); }

// Only TDConnect decides the result. The switch-off is optional and its own result is dropped.
ImgResult Connect() {
  const auto connect = Entry<ImgResult (*)()>(u"TDConnect");
  if (connect == nullptr) return kUnavailable;
  if (const ImgResult r = connect(); r != 0) return r;
  // The engine comes up with every symbology off; the caller enables the ones it needs.
  if (const auto all = Entry<ImgResult (*)()>(u"TDDisableSymbologyAll")) all();
  return 0;
}

ImgResult StartStream(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6) {
  constexpr ImgResult kNotStreamable = 15;
  if (p6 != 2) return kNotStreamable;
  const auto init = Entry<ImgResult (*)(DWORD, const DWORD*, DWORD)>(u"TDImageStreamInit");
  const auto start = Entry<ImgResult (*)()>(u"TDImageStreamStart");
  if (init == nullptr || start == nullptr) return kUnavailable;
  const std::array<DWORD, 4> window{p1, p2, p3, p4};
  if (const ImgResult r = init(Low(p5), window.data(), 0); r != 0) return r;
  return start();
}

ImgResult CaptureSign(BYTE* image, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7, DWORD p8) {
  const auto start = Entry<ImgResult (*)(const DWORD*)>(u"TDStartIntellImgXfer");
  const auto data = Entry<ImgResult (*)(DWORD, BYTE*, DWORD*)>(u"TDGetImageData");
  if (start == nullptr || data == nullptr) return kUnavailable;
  // The image's size in bytes, computed wide: one that does not fit 32 bits is refused before
  // the engine is asked for anything.
  const std::uint64_t size = std::uint64_t{p5} * p6 * p7 * p7;
  // For example, 65536 * 65536 * 1 * 1 is 4294967296, one more than fits, and gives -2. Cut to 32
  // bits it would be 0.
  if (size > 0xFFFFFFFFu) return -2;
  const std::array<DWORD, 8> request{p2, p3, p4, p5, p6, p7, ImageOptionToEngine(p8), 0};
  if (const ImgResult r = start(request.data()); r != 0) return r;
  DWORD none = 0;
  return data(static_cast<DWORD>(size), image, &none);
}

// The mode is translated in place and only after success, so a failed call does not have its
// leftover value converted.
ImgResult GetScanMode(DWORD* value) {
  const ImgResult r = CallEntry<DWORD*>(u"TDGetScanMode", value);
  if (r == 0 && value != nullptr) *value = ScanModeFromEngine(*value);
  return r;
}

}  // namespace b

namespace c {

// The result is used as an index: 6 becomes 20, 7 becomes 10, and 13 is past the end and becomes
// 4. kUnavailable is tested first because, being negative, it would otherwise turn into an engine
// failure.
ImgResult Translated(ImgResult engineResult) {
  constexpr std::array<ImgResult, 13> kResults{0, -3, 15, 24, 16, 6, 20, 10, 9, 4, 25, 26, -2};
  // An engine result outside its table is a failure of the engine, never a success.
  constexpr ImgResult kEngineFailure = 4;
  if (engineResult == kUnavailable) return kUnavailable;
  if (engineResult < 0 || engineResult >= static_cast<ImgResult>(kResults.size())) return kEngineFailure;
  return kResults[static_cast<std::size_t>(engineResult)];
}

namespace {

// The value is stored whatever the result is. If the call fails and leaves engine at 0, the LED
// reads 0 and deliberation 100, so callers must look at the result first. A code without a row
// leaves *value as it was.
ImgResult GetValue(const char16_t* name, std::initializer_list<Pair> table, DWORD* value) {
  DWORD engine = 0;
  const ImgResult r = Same<DWORD*>(name, &engine);
  if (const auto v = InterfaceOf(table, engine); v && value != nullptr) *value = *v;
  return r;
}

}  // namespace

ImgResult GetLED(DWORD* value) { return GetValue(u"IMGGetLED", kLedValues, value); }

ImgResult SetLED(DWORD value) {
  // A value the interface does not have is not sent to the engine.
  const auto engine = EngineOf(kLedValues, value);
  return engine ? Same<DWORD>(u"IMGSetLED", *engine) : -2;
}

ImgResult GetDeliberation(DWORD* value) { return GetValue(u"IMGGetDeliberation", kDeliberations, value); }

ImgResult SetDeliberation(DWORD value) { return Same<DWORD>(u"IMGSetDeliberation", EngineOf(kDeliberations, value).value_or(0)); }

}  // namespace c

}  // namespace kiv::pictorlib
