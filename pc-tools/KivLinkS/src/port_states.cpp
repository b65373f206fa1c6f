#include "kivlinks/port_states.h"

#include <array>
#include <string_view>

#include "kivzlynk/zly_records.h"
#include "platform/codepage/format.h"

namespace kiv::links {
namespace {

using kiv::zly::LinkEvent;
constexpr int kAnyEvent = -1;
constexpr std::uint32_t kAnyPrevious = 0;
constexpr std::uint32_t Bit(LinkEvent event) { return 1u << event; }

struct Row {
  std::uint8_t state;
  int event;
  std::uint32_t previous;  // mask of previous events; 0 for any
  Reaction reaction;
};

// First matching row wins; a combination without a row changes nothing.
constexpr std::array<Row, 14> kRows{{
    {KIVZLY_STATE_INIT_START, kiv::zly::ZLY_COMMAND_END, kAnyPrevious, Reaction::InitEnd},
    {KIVZLY_STATE_INIT_START, kAnyEvent, kAnyPrevious, Reaction::InitError},
    {KIVZLY_STATE_OPEN_START, kiv::zly::ZLY_OPEN_END, kAnyPrevious, Reaction::OpenEnd},
    {KIVZLY_STATE_OPEN_START, kAnyEvent, kAnyPrevious, Reaction::OpenError},
    {KIVZLY_STATE_IDLE_START, kiv::zly::ZLY_COMMAND_END,
     Bit(kiv::zly::ZLY_COMMAND_END) | Bit(kiv::zly::ZLY_COMMAND_ERROR), Reaction::IdleEnd},
    // The terminal's end of its session: the library reports it only by this event, and keeps
    // a TCP port taken until it is closed, so the port is closed (and reopened) here too.
    {KIVZLY_STATE_IDLE_START, kiv::zly::ZLY_INDICATION_END, kAnyPrevious, Reaction::IdleEnd},
    {KIVZLY_STATE_IDLE_START, kiv::zly::ZLY_COMMAND_ERROR, kAnyPrevious, Reaction::ClosePort},
    {KIVZLY_STATE_CLOSE_START, kiv::zly::ZLY_CLOSE_END, kAnyPrevious, Reaction::CloseEnd},
    {KIVZLY_STATE_CLOSE_START, kAnyEvent, kAnyPrevious, Reaction::CloseError},
    {KIVZLY_STATE_DEINIT_START, kiv::zly::ZLY_COMMAND_END, kAnyPrevious, Reaction::DeinitEnd},
    {KIVZLY_STATE_DEINIT_START, kiv::zly::ZLY_COMMAND_ERROR, kAnyPrevious, Reaction::DeinitError},
    {KIVZLY_STATE_DEINIT_START, kAnyEvent, kAnyPrevious, Reaction::DeinitOther},
    {KIVZLY_STATE_NULL, kAnyEvent, kAnyPrevious, Reaction::None},
    {KIVZLY_STATE_ERROR, kAnyEvent, kAnyPrevious, Reaction::None},
}};

constexpr std::array<std::u16string_view, 16> kNames{
    u"KIVZLY_STATE_NULL",        u"KIVZLY_STATE_INIT_START",   u"KIVZLY_STATE_INIT_END",
    u"KIVZLY_STATE_INIT_ERR",    u"KIVZLY_STATE_DEINIT_START", u"KIVZLY_STATE_DEINIT_END",
    u"KIVZLY_STATE_DEINIT_ERR",  u"KIVZLY_STATE_OPEN_START",   u"KIVZLY_STATE_OPEN_ERR",
    u"KIVZLY_STATE_IDLE_START",  u"",                          u"",
    u"KIVZLY_STATE_CLOSE_START", u"KIVZLY_STATE_CLOSE_END",    u"KIVZLY_STATE_CLOSE_ERR",
    u"KIVZLY_STATE_ERROR",
};
static_assert(kNames[KIVZLY_STATE_CLOSE_START] == u"KIVZLY_STATE_CLOSE_START");

}  // namespace

const char16_t* PortStateText(std::uint32_t state) {
  static std::u16string text;
  if (state >= kNames.size() || kNames[state].empty()) {
    text = u"non";
  } else {
    text = kiv::text::Format(u"%s(%d)", std::u16string(kNames[state]).c_str(), static_cast<int>(state));
  }
  return text.c_str();
}

Reaction ReactionFor(std::uint32_t state, std::uint32_t event, std::uint32_t previous) {
  for (const Row& row : kRows) {
    if (row.state != state) continue;
    if (row.event != kAnyEvent && static_cast<std::uint32_t>(row.event) != event) continue;
    if (row.previous != kAnyPrevious && (previous >= 32 || (row.previous & (1u << previous)) == 0)) continue;
    return row.reaction;
  }
  return Reaction::None;
}

bool IsClosedState(std::uint32_t state) {
  return state == KIVZLY_STATE_NULL || state == KIVZLY_STATE_INIT_END || state == KIVZLY_STATE_INIT_ERR ||
         state == KIVZLY_STATE_CLOSE_END || state == KIVZLY_STATE_CLOSE_ERR;
}

}  // namespace kiv::links
