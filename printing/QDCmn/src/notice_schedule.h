// The notice player's timing, apart from the device: a pattern run tick by tick (50 ms each),
// reporting when each channel is switched on or off.
#pragma once

#include <functional>

#include "qdcmn/qdcmn.h"

namespace qdcmn {

enum class NoticeChannel { Led, Buzzer, Vibrator };

struct NoticeSink {
  std::function<void(NoticeChannel, bool on)> switchChannel;
  std::function<void()> waitTick;
};

inline constexpr win::DWORD kNoticeTickMs = 50;

// Switches everything off, plays the pattern and switches off what is still on at its end.
void RunNotice(const QdNoticePattern& pattern, const NoticeSink& sink);

// The LED colour the device takes for a pattern colour 1-6; 0 for any other.
win::DWORD DeviceLedColour(win::BYTE colour);

}  // namespace qdcmn
