// Driving the laser hardware stand-in: the scene it plays and what it was asked to do.
//
// A scene is a list of scans delivered one per LSCHwGetIntFact while the beam is on, and trigger
// presses and releases tied to scan numbers: an event at scan n happens just before scan n is
// delivered (n = 0: when the scene starts playing, so a press can start a scan). Scans come at
// the scene's period on the platform clock (a scaled or virtual clock runs them faster), or
// unpaced, as fast as they are asked for. After the last scan, or while the beam is off, blank
// scans follow at the period (10 ms when the scene is unpaced), so time limits still pass.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kiv::lzrhw {

struct Scan {
  std::vector<std::uint32_t> widths;  // element widths in timer counts, element 0 a space
  std::uint32_t factor = 1;           // 1, 2: the scan direction; 3: the scanner reports an error
  bool hardwareError = false;         // LSCHwGetIntFact returns 5
  std::uint32_t barRecInfo = 0;
  std::uint32_t timingCount = 0;      // 0: the sum of the widths
};

struct TriggerEvent {
  std::size_t atScan = 0;
  std::uint8_t key = 0x87;  // a virtual key
  bool down = true;
};

struct Scene {
  std::vector<Scan> scans;
  std::vector<TriggerEvent> triggers;
  std::uint32_t periodMs = 0;  // 0: unpaced
};

inline constexpr std::uint32_t kIdlePeriodMs = 10;

// A symbol's widths swept n times, the directions alternating as the mirror turns: forward in
// direction 1, reversed in direction 2.
std::vector<Scan> Sweeps(const std::vector<std::uint32_t>& widths, std::size_t n);
// A scan that sees no symbol.
Scan Blank();
// Random widths (fixed seed) that decode to nothing.
Scan Noise(std::size_t elements, std::uint64_t seed);
// The calibration chart in one direction: six groups of eight elements between wide margins.
Scan CalibrationChart(std::uint32_t factor);

// Starts playing the scene (replacing any other); trigger events at scan 0 happen now. A scene
// handed over whole is moved into the hardware, not copied.
void Play(Scene scene);
// Scans of the current scene delivered so far.
std::size_t ScansDelivered();
// The thread that asked for the last scan (the driver's scanning thread once a scan ran).
std::thread::id ScanningThread();
// When and on which CPU a scan took the first scan of the scene played last (host steady
// clock); empty while none has (or the scene has no scans). For the thread that plays the
// scenes: a scene played meanwhile from another thread may mix the two.
struct FirstScan {
  std::chrono::steady_clock::time_point at;
  int cpu = -1;
};
std::optional<FirstScan> FirstScanTaken();

struct State {
  bool beamOn = false;
  bool poweredUp = false;
  bool suspended = false;  // LSCHwLaserResumeOff without LSCHwLaserResumeOn
  std::uint32_t blink = 0;
  std::array<std::uint32_t, 5> swing{};
  std::uint32_t gain = 0;
  std::uint32_t filter = 0;
  std::uint32_t barRecControl = 0;
  std::uint32_t scanTestMode = 0;
  std::uint8_t marginCheck = 0;
};
State Current();
// Every call that changed the hardware, in order: "LaserOn", "SetBlink 2", "SetSwing 1 0 0 5 9",
// "SetGain 3", "SetFilter 1", "PowerUp", "ResumeOff", ...
std::vector<std::string> Actions();
void ClearActions();

// LSCHwInit's answer from now on (0: ready).
void SetInitResult(std::uint32_t result);

// Back to fresh hardware: beam off, settings zero, log and actions empty, an empty scene.
void Reset();

}  // namespace kiv::lzrhw
