// The notice player: LED, buzzer and vibrator in timed patterns.
#include <array>

#include "notice_schedule.h"
#include "platform/clock/clock.h"
#include "termsys/termsys.h"

namespace qdcmn {
namespace {

constexpr win::DWORD kMaxOnMs = 4000;
constexpr auto kLedColours = std::to_array<win::DWORD>({1, 11, 2, 3, 12, 13});

struct Channel {
  NoticeChannel which;
  bool enabled = false;
  win::DWORD onTicks = 0, offTicks = 0, repetitions = 0;
  enum class Phase { StartOn, On, StartOff, Off } phase = Phase::StartOn;
  win::DWORD left = 0;
  bool lit = false;
};

win::DWORD Ticks(win::DWORD ms) { return (ms + 24) / kNoticeTickMs; }

Channel MakeChannel(NoticeChannel which, win::DWORD onMs, win::DWORD offMs, win::BYTE count, bool usable) {
  Channel channel{which};
  if (count == 0 || onMs == 0 || !usable) return channel;
  win::DWORD repetitions = count;
  if (offMs == 0) {  // one continuous burst
    onMs = onMs * count;
    repetitions = 1;
  }
  channel.onTicks = Ticks(std::min(onMs, kMaxOnMs));
  channel.offTicks = Ticks(offMs);
  channel.repetitions = repetitions;
  channel.enabled = channel.onTicks > 0;
  return channel;
}

void Step(Channel& c, const NoticeSink& sink) {
  auto turn = [&](bool on) {
    sink.switchChannel(c.which, on);
    c.lit = on;
  };
  if (!c.enabled) return;
  if (c.repetitions == 0) {
    // The last on phase has run out while another channel plays on.
    if (c.lit) turn(false);
    return;
  }
  if (c.phase == Channel::Phase::StartOn) {
    turn(true);
    c.left = c.onTicks;
    c.phase = Channel::Phase::On;
  } else if (c.phase == Channel::Phase::StartOff) {
    turn(false);
    c.left = c.offTicks;
    c.phase = Channel::Phase::Off;
  }
  if (c.left > 0) --c.left;
  if (c.left > 0) return;
  if (c.phase == Channel::Phase::On) {
    --c.repetitions;
    c.phase = c.offTicks > 0 || c.repetitions == 0 ? Channel::Phase::StartOff : Channel::Phase::StartOn;
  } else {
    c.phase = Channel::Phase::StartOn;
  }
}

}  // namespace

win::DWORD DeviceLedColour(win::BYTE colour) {
  return colour >= 1 && colour <= kLedColours.size() ? kLedColours[colour - 1] : 0;
}

void RunNotice(const QdNoticePattern& p, const NoticeSink& sink) {
  std::array<Channel, 3> channels{
      MakeChannel(NoticeChannel::Led, p.ledOn, p.ledOff, p.ledCount, DeviceLedColour(p.ledColour) != 0),
      MakeChannel(NoticeChannel::Buzzer, p.buzOn, p.buzOff, p.buzCount, p.buzFrequency != 0),
      MakeChannel(NoticeChannel::Vibrator, p.vibOn, p.vibOff, p.vibCount, true),
  };
  for (const NoticeChannel which : {NoticeChannel::Led, NoticeChannel::Buzzer, NoticeChannel::Vibrator})
    sink.switchChannel(which, false);
  auto playing = [&] {
    for (const Channel& c : channels)
      if (c.enabled && c.repetitions > 0) return true;
    return false;
  };
  while (playing()) {
    for (Channel& c : channels) Step(c, sink);
    sink.waitTick();
  }
  for (const Channel& c : channels)
    if (c.lit) sink.switchChannel(c.which, false);
}

}  // namespace qdcmn

using namespace qdcmn;

extern "C" win::BOOL QDNotice_Play(const QdNoticePattern* pattern) {
  if (pattern == nullptr) return 1;
  const win::DWORD colour = DeviceLedColour(pattern->ledColour);
  const NoticeSink device{
      [&](NoticeChannel which, bool on) {
        switch (which) {
          case NoticeChannel::Led: on ? SysSetLED(colour, 1, 255, 0) : SysSetLED(0, 1, 0, 0); break;
          case NoticeChannel::Buzzer: on ? SysPlayBuzzer(4, pattern->buzFrequency, 5000) : SysStopBuzzer(); break;
          case NoticeChannel::Vibrator: on ? SysPlayVibrator(4, 1, 16000, 0) : SysStopVibrator(); break;
        }
      },
      [] { win::Sleep(kNoticeTickMs); }};
  RunNotice(*pattern, device);
  return 1;
}
