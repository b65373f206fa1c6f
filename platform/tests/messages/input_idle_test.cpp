#include "platform/messages/input_idle.h"

#include <gtest/gtest.h>

#include "msg_test_support.h"
#include "platform/windows/messages.h"
#include "platform/clock/wait.h"
#include "platform/windows/windows.h"

namespace {

using namespace win;
using kivtest::Child;

class InputIdle : public kivtest::MachineTest {};

TEST_F(InputIdle, ParentSeesTheChildsFirstIdleOrItsEnd) {
  Child late({"idle-after", "300"});
  EXPECT_EQ(kiv::messages::WaitForInputIdle(late.pid(), 20), WAIT_TIMEOUT);
  EXPECT_EQ(kiv::messages::WaitForInputIdle(late.pid(), 10000), WAIT_OBJECT_0);
  EXPECT_EQ(kiv::messages::WaitForInputIdle(late.pid(), 0), WAIT_OBJECT_0) << "idle once is idle";
  PostMessage(FindWindow(u"KivIdle", nullptr), WM_CLOSE, 0, 0);
  EXPECT_EQ(late.Wait(), 0);

  Child never({"exit"});
  EXPECT_EQ(kiv::messages::WaitForInputIdle(never.pid(), 10000), WAIT_FAILED) << "ended without a message loop";
  EXPECT_EQ(never.Wait(), 0);
}

}  // namespace
