// Imager reads: on a terminal with an imager the screen's window claims the trigger keys as hot
// keys while a field with a scan definition has the focus; a trigger press waits (at most
// 5000 ms, while a trigger is held) for a decode through the imager library PictorLib (bound by
// ordinal), beeps and posts the scan notification 0x930 (wParam 0, lParam 2). Opening for a
// field switches the imager's symbologies to the field's code masks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/types.h"

namespace kiv::app {

class ReaderLibrary;

class KivImagerReader {
 public:
  static constexpr std::size_t kBufferBytes = 4096;
  static constexpr win::DWORD kDecodeLimitMs = 5000;

  KivImagerReader();
  virtual ~KivImagerReader();
  KivImagerReader(const KivImagerReader&) = delete;
  KivImagerReader& operator=(const KivImagerReader&) = delete;

  // Loads the working copy of the imager settings (when it exists), connects and switches the
  // engine's own buzzer off; IMGConnect's result (0 connected).
  std::int32_t Connect();
  void Disconnect();
  std::int32_t SetWindow(win::HWND window);
  // Sets the symbologies from the masks (both 0: reloads the working copy of the settings) and
  // claims the trigger keys.
  std::int32_t Open(std::uint32_t codes1D, std::uint32_t codes2D);
  std::int32_t Close();
  // WM_HOTKEY: a trigger (ids 1 to 4) decodes and notifies; queued trigger repeats are dropped.
  long OnHotKey(win::WPARAM wParam, win::LPARAM lParam);

  const std::uint8_t* Data() const { return buffer_.data(); }
  std::uint16_t Length() const { return length_; }

  // The four trigger keys (key numbers 0, 1, 33 and 34 of the system library), read once.
  static const std::array<win::BYTE, 4>& TriggerKeys();

 private:
  std::array<win::BYTE, 64> identifiers_{};
  std::array<win::BYTE, 64> results_{};
  win::HWND window_ = 0;
  std::array<std::uint8_t, kBufferBytes> buffer_{};
  std::uint16_t length_ = 0;
  std::unique_ptr<ReaderLibrary> library_;
};

// The working copy of the imager settings: ..\WORK\IMGSet.ini beside the program folder.
std::u16string ImagerSettingsCopy();

}  // namespace kiv::app
