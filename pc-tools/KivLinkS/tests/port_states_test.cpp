// The server-mode link program's state table: what each notification does to a port in each
// state, given the event before it.
#include <gtest/gtest.h>

#include <string>

#include "kivlinks/port_states.h"
#include "kivzlynk/zly_records.h"
#include "platform/text/text.h"

namespace kiv::links {
namespace {

using namespace kiv::zly;

TEST(PortStates, EachNotificationFindsItsRow) {
  struct Case {
    std::uint8_t state;
    std::uint32_t event;
    std::uint32_t previous;
    Reaction expected;
  };
  const Case cases[] = {
      {KIVZLY_STATE_INIT_START, ZLY_COMMAND_END, 0, Reaction::InitEnd},
      {KIVZLY_STATE_INIT_START, ZLY_COMMAND_ERROR, 0, Reaction::InitError},
      {KIVZLY_STATE_INIT_START, ZLY_OPEN_END, 0, Reaction::InitError},
      {KIVZLY_STATE_OPEN_START, ZLY_OPEN_END, ZLY_CLOSE_END, Reaction::OpenEnd},
      {KIVZLY_STATE_OPEN_START, ZLY_OPEN_ERROR, 0, Reaction::OpenError},
      {KIVZLY_STATE_OPEN_START, ZLY_COMMAND_END, 0, Reaction::OpenError},
      // A terminal's work ends with a command end that follows another command end or error...
      {KIVZLY_STATE_IDLE_START, ZLY_COMMAND_END, ZLY_COMMAND_END, Reaction::IdleEnd},
      {KIVZLY_STATE_IDLE_START, ZLY_COMMAND_END, ZLY_COMMAND_ERROR, Reaction::IdleEnd},
      // ...or with the terminal's own end of the session.
      {KIVZLY_STATE_IDLE_START, ZLY_INDICATION_END, ZLY_STATUS_CHANGE2, Reaction::IdleEnd},
      // A command end after the open or a status change is one step of the terminal's work.
      {KIVZLY_STATE_IDLE_START, ZLY_COMMAND_END, ZLY_OPEN_END, Reaction::None},
      {KIVZLY_STATE_IDLE_START, ZLY_COMMAND_END, ZLY_STATUS_CHANGE1, Reaction::None},
      {KIVZLY_STATE_IDLE_START, ZLY_STATUS_CHANGE1, ZLY_COMMAND_END, Reaction::None},
      {KIVZLY_STATE_IDLE_START, ZLY_COMMAND_ERROR, ZLY_OPEN_END, Reaction::ClosePort},
      {KIVZLY_STATE_CLOSE_START, ZLY_CLOSE_END, 0, Reaction::CloseEnd},
      {KIVZLY_STATE_CLOSE_START, ZLY_COMMAND_ERROR, 0, Reaction::CloseError},
      {KIVZLY_STATE_DEINIT_START, ZLY_COMMAND_END, 0, Reaction::DeinitEnd},
      {KIVZLY_STATE_DEINIT_START, ZLY_COMMAND_ERROR, 0, Reaction::DeinitError},
      {KIVZLY_STATE_DEINIT_START, ZLY_CLOSE_END, 0, Reaction::DeinitOther},
      {KIVZLY_STATE_NULL, ZLY_COMMAND_END, 0, Reaction::None},
      {KIVZLY_STATE_INIT_END, ZLY_OPEN_END, 0, Reaction::None},
      {KIVZLY_STATE_CLOSE_END, ZLY_OPEN_END, 0, Reaction::None},
      {KIVZLY_STATE_OPEN_ERR, ZLY_OPEN_END, 0, Reaction::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReactionFor(c.state, c.event, c.previous), c.expected)
        << "state " << int(c.state) << " event " << c.event << " previous " << c.previous;
  }
}

TEST(PortStates, NamesAndWhichStatesCountAsClosed) {
  EXPECT_EQ(kiv::text::Utf16ToUtf8(PortStateText(KIVZLY_STATE_IDLE_START)), "KIVZLY_STATE_IDLE_START(9)");
  EXPECT_EQ(kiv::text::Utf16ToUtf8(PortStateText(KIVZLY_STATE_ERROR)), "KIVZLY_STATE_ERROR(15)");
  for (std::uint32_t unnamed : {10u, 11u, 16u, 255u}) EXPECT_EQ(kiv::text::Utf16ToUtf8(PortStateText(unnamed)), "non");
  for (std::uint8_t closed : {KIVZLY_STATE_NULL, KIVZLY_STATE_INIT_END, KIVZLY_STATE_INIT_ERR, KIVZLY_STATE_CLOSE_END,
                              KIVZLY_STATE_CLOSE_ERR})
    EXPECT_TRUE(IsClosedState(closed)) << int(closed);
  for (std::uint8_t open : {KIVZLY_STATE_INIT_START, KIVZLY_STATE_OPEN_START, KIVZLY_STATE_OPEN_ERR,
                            KIVZLY_STATE_IDLE_START, KIVZLY_STATE_CLOSE_START, KIVZLY_STATE_DEINIT_END})
    EXPECT_FALSE(IsClosedState(open)) << int(open);
}

}  // namespace
}  // namespace kiv::links
