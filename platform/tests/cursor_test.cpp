#include "platform/ui/cursor.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/machine/machine.h"
#include "temp_machine.h"

namespace {

class CursorTest : public kiv::testing::TempMachine {};

TEST_F(CursorTest, TheMachineShowsTheCursorSetLastWhileItsProcessRuns) {
  EXPECT_EQ(win::GetCursor(), win::IDC_ARROW);
  const win::HCURSOR wait = win::LoadCursor(0, win::IDC_WAIT);
  EXPECT_EQ(wait, win::IDC_WAIT);
  EXPECT_EQ(win::LoadCursor(0, 1), 0u) << "only the system's cursors are known";
  EXPECT_EQ(win::SetCursor(wait), win::IDC_ARROW);
  EXPECT_EQ(win::GetCursor(), win::IDC_WAIT);
  // Another process of the machine reads it from the run folder.
  std::ifstream in(kiv::machine::RunDir() / "cursor");
  unsigned long cursor = 0;
  long pid = 0;
  ASSERT_TRUE(in >> cursor >> pid);
  EXPECT_EQ(cursor, win::IDC_WAIT);
  EXPECT_EQ(pid, ::getpid());

  // Set by a process that has ended: the machine shows the arrow again.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ::waitpid(ended, nullptr, 0);
  std::ofstream(kiv::machine::RunDir() / "cursor") << win::IDC_WAIT << ' ' << ended << '\n';
  EXPECT_EQ(win::GetCursor(), win::IDC_ARROW);
}

TEST_F(CursorTest, WaitsNestAndTheCursorBeforeComesBack) {
  win::SetCursor(0);  // none shown
  {
    kiv::ui::CWaitCursor outer;
    EXPECT_EQ(win::GetCursor(), win::IDC_WAIT);
    {
      kiv::ui::CWaitCursor inner;
      win::SetCursor(win::IDC_ARROW);  // a box showed its own
      inner.Restore();
      EXPECT_EQ(win::GetCursor(), win::IDC_WAIT);
    }
    EXPECT_EQ(win::GetCursor(), win::IDC_WAIT) << "the outer wait goes on";
  }
  EXPECT_EQ(win::GetCursor(), 0u);
}

}  // namespace
