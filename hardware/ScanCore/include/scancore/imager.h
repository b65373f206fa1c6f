// The imager engines' common core: what the camera sees and how it reads. A test or tool shows
// pictures (PNG files) to the imager; a decode wait looks at them one per frame period on the
// platform clock and reads them with ZXing-cpp, for the symbologies the engine has enabled,
// until it has its reads, its time runs out, it is stopped or its callback says to give up.
//
// The engines ScanCoreA, ScanCoreB and ScanCoreC offer this core behind their own entry sets;
// they keep their settings here and journal every call (hwjournal/journal.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::scancore {

// Pictures in view from now on, one per frame; after the last the imager sees nothing.
void Show(const std::vector<std::filesystem::path>& pictures, std::uint32_t framePeriodMs = 50);
// Back to a fresh engine: nothing in view, every symbology enabled, no settings, not waiting.
void Reset();

// Symbologies by the interface's names: "EAN13", "EAN8", "UPCA", "UPCE", "Code39", "Codabar",
// "ITF", "Code93", "Code128", "RSS", "QR", "DataMatrix", "PDF417", "Aztec", "Maxicode", ...
void Enable(std::string_view symbology, bool on);
void EnableAll(bool on);
bool Enabled(std::string_view symbology);

struct Read {
  std::u16string text;
  char identifier = 0;  // the engine's symbology identifier ('d' EAN-13, 'j' Code 128, ...)
};

enum class Waited { Read, TimedOut, Cancelled };

// Waits for `count` different reads (at least 1). keepWaiting (if set) is asked at each frame.
Waited WaitForDecode(std::uint32_t timeoutMs, std::uint32_t count, const std::function<bool()>& keepWaiting,
                     std::vector<Read>* reads);
// Ends a wait in progress (as cancelled).
void StopDecode();
// A decode wait is in progress.
bool Waiting();

// The engine's settings, kept by name: a setter stores its values, a getter gives them back.
void SetValues(const std::string& name, std::vector<std::uint32_t> values);
std::vector<std::uint32_t> Values(const std::string& name);

// Tests: the entry answers `result` from now on without doing anything (nothing: as usual), so
// that an adapter can be shown each of an engine's codes.
void Override(const std::string& entry, std::optional<std::int32_t> result);
std::optional<std::int32_t> Overridden(const std::string& entry);

// The reads as one text: items separated by the separator character.
std::u16string Joined(const std::vector<Read>& reads, char16_t separator);

}  // namespace kiv::scancore
