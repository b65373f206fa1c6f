// The decoder: all state of one decoder library instance (the exports use one default
// instance; tests and the fuzzer make fresh ones), the request entries and the settings calls.
// The passes and the symbology decoders work on this state through the members below; only one
// request runs at a time.
#pragma once

#include <array>
#include <cstdint>

#include "databar/databar_memory.h"
#include "ean/ean_state.h"
#include "event_log.h"
#include "learning.h"
#include "plugin.h"
#include "lzr/lzr_options.h"
#include "types.h"

namespace kiv::lzr {

inline constexpr std::uint32_t kCustomiseBytes = sizeof(LzrCustomise);
inline constexpr std::size_t kMaxListedDecoders = 8;

// A plain EAN/UPC read held while later passes look for the same symbol with its add-on.
struct ReadCandidate {
  static constexpr std::size_t kDataBytes = 32;
  bool held = false;
  std::int32_t code = 0;
  std::uint16_t length = 0;
  std::array<std::uint8_t, kDataBytes> data{};
  const Element* start = nullptr;
  const Element* end = nullptr;
};

class Decoder {
 public:
  // The library entry: attaches the event log, starts learning from its built-in table and
  // reads the decoder's registry values.
  Decoder();
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // Requests. Scans of more than kMaxElements elements are refused with 0.
  std::int32_t Request(const Element* widths, const Element* end, const ReadBuffer& out, std::uint16_t filterSwitch,
                       std::uint16_t marginCount, std::uint16_t filterWidth);
  std::int32_t RequestHwMargin(const Element* widths, const Element* end, const ReadBuffer& out);
  void GetAddress(const Element** start, const Element** end) const;
  void GetLogData(std::uint32_t n, std::uint32_t* code, std::uint32_t* a, std::uint32_t* b, std::uint32_t* c) const;

  // Settings.
  void SetOption(const LzrOptions* record);
  void SetCustomise(const void* table, std::uint32_t bytes);
  void GetCustomise(void* buffer, std::uint32_t bytes) const;
  void SetDefaultCustomise();
  void SetBarInfo(std::uint32_t value) { barInfo = value; }
  void SetModuleInfo(std::uint32_t value) { moduleInfo = value; }
  std::uint32_t ModuleInfo() const { return moduleInfo; }
  std::int32_t LoadDecoder() { return plugin.Load(); }
  void SetOtherOption(std::uintptr_t first, std::uintptr_t second);
  void GetOtherOption(std::uintptr_t first, std::uintptr_t second);
  // Forgets the partial stacked DataBar symbols collected over earlier scans.
  void ClearBuff() { dataBar = {}; }

  // Options and tolerances as the decoders read them.
  std::uint32_t CodeMask() const { return options ? options->readCode : 0; }
  bool LearningOn() const { return options && options->learning != 0; }
  std::uint32_t Tolerance(std::size_t word, std::uint32_t fallback) const {
    return toleranceSet ? (*toleranceSet)[word] : fallback;
  }
  const LzrCustomise& Customise() const { return *reinterpret_cast<const LzrCustomise*>(customise.data()); }

  // The shared decoder state.
  const LzrOptions* options = nullptr;
  std::array<SymbolDecoder, kMaxListedDecoders> mainList{};
  std::array<SymbolDecoder, kMaxListedDecoders> secondList{};
  std::array<CheckTested, kMaxListedDecoders> listChecks{};  // entry i of both lists
  std::size_t listCount = 0;
  const ToleranceSet* toleranceSet = nullptr;
  const Element* symbolStart = nullptr;
  const Element* symbolEnd = nullptr;
  const Element* scanStart = nullptr;
  const Element* scanEnd = nullptr;
  std::uint16_t filterSwitch = 0;
  std::uint16_t marginCount = 0;
  std::uint16_t filterWidth = 0;
  std::array<std::uint32_t, 4> mergeHistory{};
  std::uint32_t mergeIndex = 0;  // where the next raw margin width goes
  std::uint32_t mergedMargin = 0;
  bool customised = false;
  alignas(4) std::array<std::uint8_t, kCustomiseBytes> customise{};
  std::uint32_t barInfo = 0;
  std::uint32_t moduleInfo = 0;
  std::array<Element, kMaxElements> workCopy{};
  std::array<Element, kMaxElements> scratch{};
  std::array<Element, kMaxElements> hwCopy{};
  // Where later readers at a margin read while an earlier read holds the caller's buffer (no
  // read holds more bytes than its scan has elements).
  std::array<std::uint8_t, kMaxElements> trialData{};
  std::uint16_t trialLength = 0;
  // The margin before the reading in progress, which the sweeps set (SweepReads).
  const Element* margin = nullptr;
  // A sweep's read while the margins inside it have their turn (SweepReads).
  std::array<std::uint8_t, kMaxElements> heldData{};
  std::uint16_t heldLength = 0;
  char requiredRank = 'A';
  std::int32_t addonRoom = 0;
  std::uint16_t nw7Result = 0;
  std::uint8_t secondPassPhase = 0;
  std::uint32_t decTblLog = 0;
  std::uint32_t stackCmp = 1;
  EventLog log;
  Plugin plugin;
  Learning learning;
  ean::EanState ean;
  databar::DataBarMemory dataBar;
  std::array<Element, 92> reversedCopy{};

  // The system tick count in milliseconds, which bounds the learning walk (tests replace it).
  std::uint32_t (*tickCount)() = nullptr;
};

// Points p, which may lie in one of the decoder's working copies, back into the caller's array
// by element index; anything else becomes the array's start (or end, for an end position).
const Element* WithinCaller(const Decoder& d, const Element* p, const Element* widths, const Element* end,
                            bool isEnd);

}  // namespace kiv::lzr
