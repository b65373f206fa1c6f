// Programs of one machine finding, asking and closing each other.
#include <gtest/gtest.h>

#include "msg_test_support.h"
#include "platform/named/events.h"
#include "platform/base/handles.h"
#include "platform/messages/input_idle.h"
#include "platform/base/lasterror.h"
#include "platform/windows/messages.h"
#include "platform/windows/registered_messages.h"
#include "platform/clock/wait.h"
#include "platform/windows/windows.h"

namespace {

using namespace win;
using kivtest::Child;

class MultiProcess : public kivtest::PeerLogTest {};

TEST_F(MultiProcess, SingleInstanceIsFoundAskedToldAndClosedWithItsCode) {
  Child first({"single", "Kiv Peer"});
  ASSERT_EQ(WaitForInputIdle(first.handle(), 10000), WAIT_OBJECT_0);

  Child second({"single", "Kiv Peer"});
  EXPECT_EQ(second.Wait(), 3) << "the second instance must see the mutex and leave";

  HWND peer = FindWindow(nullptr, u"kiv peer");
  ASSERT_NE(peer, 0u) << "found by title alone, without regard to case";
  EXPECT_EQ(FindWindow(u"KivPeer", nullptr), peer);
  EXPECT_EQ(FindWindow(u"KivPeer", u"Kiv Peer"), peer);
  EXPECT_EQ(FindWindow(u"OtherClass", u"Kiv Peer"), 0u);
  DWORD pid = 0;
  EXPECT_NE(GetWindowThreadProcessId(peer, &pid), 0u);
  EXPECT_EQ(pid, static_cast<DWORD>(first.pid()));

  UINT query = RegisterWindowMessage(u"kiv_test_query");
  EXPECT_EQ(SendMessage(peer, query, 4, 0), 47);
  DWORD answer = 0;
  EXPECT_NE(SendMessageTimeout(peer, query, 5, 0, SMTO_NORMAL, 2000, &answer), 0);
  EXPECT_EQ(answer, 57u);

  const char16_t text[] = u"Jobs ready";
  COPYDATASTRUCT cds{77, sizeof text, text};
  kiv::messages::PointerParam data(&cds);
  EXPECT_EQ(SendMessage(peer, WM_COPYDATA, 0x1234, data.value()), 55);

  // Posted after the send: a sent message would overtake a posted one still queued.
  const LPARAM terminal = (3 << 16) | 12;
  EXPECT_TRUE(PostMessage(peer, WM_USER + 1, 0, terminal));

  EXPECT_TRUE(PostMessage(peer, WM_CLOSE, 0, 0x12345));
  EXPECT_EQ(first.Wait(), 0x12345) << "all 32 bits of the code";
  EXPECT_EQ(kivtest::ReadFile(log_), "copydata=77 from=4660 text=Jobs ready\ngroup=3 terminal=12\n");
  EXPECT_EQ(FindWindow(nullptr, u"Kiv Peer"), 0u);

  Child third({"single", "Kiv Peer"});
  ASSERT_EQ(kiv::messages::WaitForInputIdle(third.pid(), 10000), WAIT_OBJECT_0)
      << "the mutex went with the first instance";
  PostMessage(FindWindow(nullptr, u"Kiv Peer"), WM_CLOSE, 0, 0);
  EXPECT_EQ(third.Wait(), 0);
}

TEST_F(MultiProcess, ShowWindowShowsAndHidesAnotherProgramsWindow) {
  Child peerProgram({"single", "Kiv Bar"});
  ASSERT_EQ(WaitForInputIdle(peerProgram.handle(), 10000), WAIT_OBJECT_0);
  const HWND peer = FindWindow(nullptr, u"Kiv Bar");
  ASSERT_NE(peer, 0u);
  ASSERT_FALSE(IsWindowVisible(peer));
  EXPECT_FALSE(ShowWindow(peer, SW_SHOW)) << "it was hidden";
  EXPECT_TRUE(IsWindowVisible(peer));
  EXPECT_TRUE(ShowWindow(peer, SW_HIDE)) << "it was shown";
  EXPECT_FALSE(IsWindowVisible(peer));
  PostMessage(peer, WM_CLOSE, 0, 0);
  EXPECT_EQ(peerProgram.Wait(), 0);
}

TEST_F(MultiProcess, ProgramThatTookTheSlotOfAnEndedOneIsAnsweredAtOnce) {
  Child before({"single", "Before"});
  ASSERT_EQ(kiv::messages::WaitForInputIdle(before.pid(), 10000), WAIT_OBJECT_0);
  HWND first = FindWindow(nullptr, u"Before");
  ASSERT_TRUE(PostMessage(first, WM_CLOSE, 0, 0));  // leaves this thread a connection to its slot
  ASSERT_EQ(before.Wait(), 0);

  Child after({"single", "After"});
  ASSERT_EQ(kiv::messages::WaitForInputIdle(after.pid(), 10000), WAIT_OBJECT_0);
  HWND second = FindWindow(nullptr, u"After");
  ASSERT_EQ(second >> 20, first >> 20) << "the freed slot (a handle's top bits) is taken again";
  EXPECT_EQ(SendMessage(second, RegisterWindowMessage(u"KIV_TEST_QUERY"), 4, 0), 47)
      << "the first send goes over a new connection, not the ended program's";
  PostMessage(second, WM_CLOSE, 0, 0);
  EXPECT_EQ(after.Wait(), 0);
}

TEST_F(MultiProcess, TwoProgramsSendingToEachOtherAtOnceDoNotDeadlock) {
  HANDLE go = CreateEvent(nullptr, TRUE, FALSE, u"KivTestGo");
  Child a({"mutual", "Peer A", "Peer B", "KivTestGo"});
  Child b({"mutual", "Peer B", "Peer A", "KivTestGo"});
  ASSERT_TRUE(kivtest::WaitFor([] { return FindWindow(nullptr, u"Peer A") && FindWindow(nullptr, u"Peer B"); }));
  SetEvent(go);
  EXPECT_EQ(a.Wait(), 0);
  EXPECT_EQ(b.Wait(), 0);
  CloseHandle(go);
}

TEST_F(MultiProcess, WindowOfKilledProgramIsNeverFound) {
  Child victim({"single", "Doomed"});
  ASSERT_EQ(kiv::messages::WaitForInputIdle(victim.pid(), 10000), WAIT_OBJECT_0);
  HWND hwnd = FindWindow(nullptr, u"Doomed");
  ASSERT_NE(hwnd, 0u);
  victim.Kill9();
  // Dead as soon as the kernel has torn the process down, reaped or not.
  EXPECT_TRUE(kivtest::WaitFor([] { return FindWindow(nullptr, u"Doomed") == 0; }));
  EXPECT_FALSE(IsWindow(hwnd));
  SetLastError(0);
  EXPECT_FALSE(PostMessage(hwnd, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  DWORD answer = 0;
  EXPECT_EQ(SendMessageTimeout(hwnd, WM_USER, 0, 0, SMTO_NORMAL, 1000, &answer), 0);
  EXPECT_EQ(victim.Wait(), 1) << "the code of a killed process";

  Child successor({"single", "Doomed"});
  ASSERT_EQ(kiv::messages::WaitForInputIdle(successor.pid(), 10000), WAIT_OBJECT_0)
      << "the killed program's mutex did not outlive it";
  HWND again = FindWindow(nullptr, u"Doomed");
  EXPECT_NE(again, 0u);
  EXPECT_NE(again, hwnd) << "handles are not handed out twice";
  EXPECT_FALSE(PostMessage(hwnd, WM_USER, 0, 0)) << "the old handle names nothing in the new process";
  PostMessage(again, WM_CLOSE, 0, 5);
  EXPECT_EQ(successor.Wait(), 5);
}

TEST_F(MultiProcess, BusyWindowThreadDoesNotHoldUpItsNeighbours) {
  // Both sends go over one connection, which the busy thread was reading while it waited.
  Child peer({"two-threads"});
  ASSERT_TRUE(kivtest::WaitFor([] { return FindWindow(nullptr, u"Busy") && FindWindow(nullptr, u"Free"); }));
  DWORD answer = 0;
  EXPECT_EQ(SendMessageTimeout(FindWindow(nullptr, u"Busy"), WM_USER, 0, 0, SMTO_NORMAL, 100, &answer), 0);
  EXPECT_NE(SendMessageTimeout(FindWindow(nullptr, u"Free"), WM_USER + 1, 0, 0, SMTO_NORMAL, 10000, &answer), 0);
  EXPECT_EQ(answer, 7u);
}

// The connection's messages are read now by the window's thread (while it waits), now by the
// listener (while the thread is busy): none is lost, doubled or taken out of its order, also
// with sends on the same connection between them (which the thread handles before its posts).
TEST_F(MultiProcess, PostsReadNowByTheWindowThreadNowByTheListenerKeepTheirOrder) {
  Child peer({"counter"});
  ASSERT_TRUE(kivtest::WaitFor([] { return FindWindow(nullptr, u"Counter") != 0; }));
  const HWND target = FindWindow(nullptr, u"Counter");
  const auto inOrder = [target] { return SendMessage(target, WM_USER + 11, 0, 0); };
  constexpr WPARAM kPosts = 600;
  for (WPARAM i = 0; i < kPosts; ++i) {
    ASSERT_TRUE(PostMessage(target, WM_USER + 10, i, 0)) << i;
    if (i % 100 == 99) {
      EXPECT_GE(inOrder(), 0) << "out of order by post " << i;
    }
  }
  EXPECT_TRUE(kivtest::WaitFor([&] { return inOrder() == static_cast<LRESULT>(kPosts); })) << inOrder();
  PostMessage(target, WM_CLOSE, 0, 0);
  EXPECT_EQ(peer.Wait(), 0);
}

TEST_F(MultiProcess, OnlyIntegerMessagesAndCopyDataCrossProcesses) {
  Child peer({"single", "Strict"});
  ASSERT_EQ(kiv::messages::WaitForInputIdle(peer.pid(), 10000), WAIT_OBJECT_0);
  HWND hwnd = FindWindow(nullptr, u"Strict");
  char16_t buffer[32] = u"";
  kiv::messages::PointerParam target(buffer);
  SetLastError(0);
  EXPECT_EQ(SendMessage(hwnd, WM_GETTEXT, 32, target.value()), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetWindowText(hwnd, buffer, 32), 6) << "the title of a top-level window is public";
  EXPECT_EQ(std::u16string(buffer), u"Strict");
  EXPECT_FALSE(SetWindowText(hwnd, u"Other"));
  EXPECT_FALSE(PostMessage(hwnd, WM_COPYDATA, 0, target.value()));
  EXPECT_EQ(GetLastError(), ERROR_MESSAGE_SYNC_ONLY);
  PostMessage(hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(peer.Wait(), 0);
}

TEST_F(MultiProcess, BroadcastReachesTopLevelWindowsOfEveryProgram) {
  Child a({"single", "Kiv Peer"});
  ASSERT_EQ(kiv::messages::WaitForInputIdle(a.pid(), 10000), WAIT_OBJECT_0);
  int closes = 0;
  kiv::windows::WindowOptions own;
  own.title = u"Own";
  own.proc = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_CLOSE) ++closes;
    return message == WM_CLOSE ? 0 : DefWindowProc(hwnd, message, wParam, lParam);
  };
  ASSERT_NE(kiv::windows::Create(own), 0u);
  EXPECT_TRUE(PostMessage(HWND_BROADCAST, WM_CLOSE, 0, 9));
  EXPECT_EQ(a.Wait(), 9);
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  EXPECT_EQ(closes, 1);
}

}  // namespace
