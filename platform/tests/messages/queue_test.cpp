// The message loop of one process: order, filters, quit, timers, sends between threads.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <latch>
#include <random>
#include <thread>
#include <vector>

#include "msg_test_support.h"
#include "platform/clock/clock.h"
#include "platform/base/lasterror.h"
#include "platform/windows/keys.h"
#include "platform/messages/message_trace.h"
#include "platform/windows/messages.h"
#include "platform/process/thread.h"
#include "platform/windows/timers.h"
#include "platform/windows/windows.h"

namespace {

using namespace win;

class Queue : public kivtest::MachineTest {
 protected:
  HWND MakeWindow(kiv::windows::WindowProc proc = {}, HWND parent = 0) {
    kiv::windows::WindowOptions options;
    options.className = u"KivTest";
    options.proc = std::move(proc);
    options.parent = parent;
    return kiv::windows::Create(options);
  }
};

TEST_F(Queue, PostedMessagesComeInOrderAndQuitOnlyAfterThem) {
  HWND hwnd = MakeWindow();
  ASSERT_TRUE(PostMessage(hwnd, WM_USER + 1, 1, 10));
  PostQuitMessage(7);
  ASSERT_TRUE(PostMessage(hwnd, WM_USER + 2, 2, 20));
  ASSERT_TRUE(PostThreadMessage(GetCurrentThreadId(), WM_USER + 3, 3, 30));

  MSG msg;
  std::vector<UINT> seen;
  while (GetMessage(&msg, 0, 0, 0) > 0) seen.push_back(msg.message);
  EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3}));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) << "WM_QUIT is taken once";
}

TEST_F(Queue, PeekMessageFiltersByWindowAndRange) {
  HWND a = MakeWindow();
  HWND b = MakeWindow();
  PostMessage(a, WM_USER + 1, 0, 0);
  PostThreadMessage(GetCurrentThreadId(), WM_USER + 2, 0, 0);
  PostMessage(b, WM_USER + 3, 0, 0);

  struct Case {
    HWND hwnd;
    UINT min, max;
    UINT expected;
  };
  MSG msg;
  for (const Case& c : {Case{b, 0, 0, WM_USER + 3}, Case{static_cast<HWND>(-1), 0, 0, WM_USER + 2},
                        Case{0, WM_USER + 1, WM_USER + 1, WM_USER + 1}}) {
    ASSERT_TRUE(PeekMessage(&msg, c.hwnd, c.min, c.max, PM_NOREMOVE));
    EXPECT_EQ(msg.message, c.expected);
    ASSERT_TRUE(PeekMessage(&msg, c.hwnd, c.min, c.max, PM_REMOVE));
    EXPECT_EQ(msg.message, c.expected);
  }
  EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
}

// Posts and takes, the oldest (by PeekMessage or GetMessage) or one picked by its number from
// anywhere in the queue, mixed so that the queue wraps round its storage, grows while wrapped and
// closes gaps on either side, and a look takes some messages ahead of the others: what is left
// always comes in the order it was posted.
TEST_F(Queue, TakingFromTheMiddleLeavesTheOthersInOrder) {
  HWND hwnd = MakeWindow();
  std::mt19937 rng(27);
  std::deque<UINT> expected;
  UINT next = WM_USER;
  MSG msg;
  for (int step = 0; step < 3000; ++step) {
    const unsigned pick = rng() % 10;
    if (pick < 5 || expected.empty()) {
      ASSERT_TRUE(PostMessage(hwnd, next, 0, 0));
      expected.push_back(next++);
    } else if (pick < 7) {
      if (pick == 5) ASSERT_EQ(GetMessage(&msg, 0, 0, 0), TRUE);
      else ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
      ASSERT_EQ(msg.message, expected.front()) << "step " << step;
      expected.pop_front();
    } else {
      const auto it = expected.begin() + static_cast<std::ptrdiff_t>(rng() % expected.size());
      ASSERT_TRUE(PeekMessage(&msg, 0, *it, *it, PM_REMOVE));
      ASSERT_EQ(msg.message, *it) << "step " << step;
      expected.erase(it);
    }
  }
  std::vector<UINT> left;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) left.push_back(msg.message);
  EXPECT_EQ(left, std::vector<UINT>(expected.begin(), expected.end()));
}

// Keys typed in one go are posted together; batches of every length, taken a few at a time, so
// that a batch often runs past the end of the queue's storage and on at its start.
TEST_F(Queue, KeysTypedInOneGoComeInTheirOrderWhereverTheyLieInTheQueue) {
  HWND hwnd = MakeWindow();
  SetFocus(hwnd);
  ASSERT_EQ(GetFocus(), hwnd);
  std::mt19937 rng(23);
  std::deque<std::pair<UINT, WPARAM>> expected;
  MSG msg;
  for (int step = 0; step < 400; ++step) {
    std::u16string text;
    for (unsigned n = rng() % 24; n > 0; --n) text.push_back(static_cast<char16_t>(u'a' + rng() % 26));
    ASSERT_TRUE(kiv::keys::TypeText(text));
    for (char16_t c : text) {
      const WPARAM key = c - u'a' + 'A';
      expected.insert(expected.end(), {{WM_KEYDOWN, key}, {WM_CHAR, c}, {WM_KEYUP, key}});
    }
    for (unsigned n = rng() % 64; n > 0 && !expected.empty(); --n) {
      ASSERT_EQ(GetMessage(&msg, 0, 0, 0), TRUE);
      ASSERT_EQ(std::make_pair(msg.message, msg.wParam), expected.front()) << "step " << step;
      expected.pop_front();
    }
  }
  while (!expected.empty() && PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    ASSERT_EQ(std::make_pair(msg.message, msg.wParam), expected.front());
    expected.pop_front();
  }
  EXPECT_TRUE(expected.empty());
}

TEST_F(Queue, TimerFiresOnlyOnEmptyQueueAndNeverPilesUp) {
  std::vector<UINT> ticks;
  HWND hwnd = MakeWindow([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_TIMER) ticks.push_back(w);
    return DefWindowProc(h, m, w, l);
  });
  ASSERT_EQ(SetTimer(hwnd, 5, 10, nullptr), 5u);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));  // several periods due
  PostMessage(hwnd, WM_USER, 0, 0);

  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER) << "a posted message goes before a due timer";
  ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(msg.hwnd, hwnd);
  DispatchMessage(&msg);
  EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) << "one WM_TIMER however many periods passed";

  ASSERT_EQ(GetMessage(&msg, 0, 0, 0), 1) << "GetMessage waits for the next period";
  EXPECT_EQ(msg.message, WM_TIMER);
  DispatchMessage(&msg);
  EXPECT_EQ(ticks, (std::vector<UINT>{5, 5}));

  EXPECT_TRUE(KillTimer(hwnd, 5));
  EXPECT_FALSE(KillTimer(hwnd, 5));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
}

std::atomic<int> g_threadTimerCalls{0};
void countThreadTimer(HWND hwnd, UINT message, UINT, DWORD) {
  if (hwnd == 0 && message == WM_TIMER) ++g_threadTimerCalls;
}

TEST_F(Queue, ThreadTimerCallsItsProcedureThroughDispatch) {
  UINT id = SetTimer(0, 0, 10, countThreadTimer);
  ASSERT_NE(id, 0u);
  UINT other = SetTimer(0, 0, 10, countThreadTimer);
  EXPECT_NE(other, id) << "each thread timer gets its own id";
  MSG msg;
  ASSERT_EQ(GetMessage(&msg, 0, 0, 0), 1);
  EXPECT_EQ(msg.message, WM_TIMER);
  DispatchMessage(&msg);
  EXPECT_EQ(g_threadTimerCalls.load(), 1);
  EXPECT_TRUE(KillTimer(0, id));
  EXPECT_TRUE(KillTimer(0, other));
}

TEST_F(Queue, SendToAnotherThreadRunsThereAndReturnsItsResult) {
  std::atomic<DWORD> ranOn{0};
  kivtest::WindowThread worker([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m != WM_USER) return DefWindowProc(h, m, w, l);
    ranOn = GetCurrentThreadId();
    return static_cast<LRESULT>(w + l);
  });
  EXPECT_EQ(SendMessage(worker.hwnd(), WM_USER, 40, 2), 42);
  EXPECT_EQ(ranOn.load(), GetWindowThreadProcessId(worker.hwnd(), nullptr));
  EXPECT_NE(ranOn.load(), GetCurrentThreadId());
}

// The trace sees what this thread receives, in order, whatever the road (sent here, sent from a
// procedure, posted, sent from another thread), a posted message also when it is taken and
// never dispatched; another thread's windows are not its business, and an empty trace records
// nothing more.
TEST_F(Queue, TheMessageTraceSeesWhatThisThreadsWindowsGetInOrder) {
  struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  std::vector<UINT> handled;
  HWND own = MakeWindow([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m >= WM_USER) handled.push_back(m);
    if (m == WM_USER + 1) SendMessage(h, WM_USER + 2, 0, 0);
    return DefWindowProc(h, m, w, l);
  });
  kivtest::WindowThread other([](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT { return DefWindowProc(h, m, w, l); });
  kiv::messages::SetMessageTrace([&](HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m >= WM_USER) seen.push_back({h, m, w, l});
  });
  SendMessage(own, WM_USER + 1, 1, 10);
  PostMessage(own, WM_USER + 3, 3, 30);
  SendMessage(other.hwnd(), WM_USER + 4, 4, 40);
  std::thread sender([&] {
    SendMessage(own, WM_USER + 5, 5, 50);
    PostMessage(own, WM_USER + 7, 7, 70);
  });
  MSG msg;
  while ((handled.empty() || handled.back() != WM_USER + 7) && GetMessage(&msg, 0, 0, 0) > 0) DispatchMessage(&msg);
  sender.join();
  PostMessage(own, WM_USER + 8, 8, 80);
  ASSERT_EQ(GetMessage(&msg, 0, 0, 0), 1);  // taken, as a dialog takes its keys, and not dispatched
  kiv::messages::SetMessageTrace({});
  SendMessage(own, WM_USER + 6, 6, 60);

  ASSERT_EQ(handled.size(), 6u);
  const bool sentFirst = handled[2] == WM_USER + 5;  // the other thread's send may come before the post
  std::vector<Seen> expected{{own, WM_USER + 1, 1, 10}, {own, WM_USER + 2, 0, 0}};
  const Seen posted{own, WM_USER + 3, 3, 30}, fromThread{own, WM_USER + 5, 5, 50};
  expected.push_back(sentFirst ? fromThread : posted);
  expected.push_back(sentFirst ? posted : fromThread);
  expected.push_back({own, WM_USER + 7, 7, 70});
  expected.push_back({own, WM_USER + 8, 8, 80});
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(handled.back(), WM_USER + 6u) << "handled, not traced";
}

TEST_F(Queue, LateReplyAfterTimeOutIsDropped) {
  std::latch release(1);
  kivtest::WindowThread worker([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER) {
      release.wait();
      return 111;
    }
    if (m == WM_USER + 1) return 222;
    return DefWindowProc(h, m, w, l);
  });
  DWORD result = 5;
  SetLastError(0);
  EXPECT_EQ(SendMessageTimeout(worker.hwnd(), WM_USER, 0, 0, SMTO_NORMAL, 20, &result), 0);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  EXPECT_EQ(result, 5u);
  release.count_down();
  EXPECT_EQ(SendMessage(worker.hwnd(), WM_USER + 1, 0, 0), 222) << "the late 111 is not taken for this answer";
}

TEST_F(Queue, SlowWindowIsGivenUpAtTheTimeOutAndItsLateAnswerDropped) {
  kiv::clock::UseVirtual(true);
  kivtest::WindowThread worker([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER) {
      Sleep(10000);  // answers after 10 s
      return 1;
    }
    if (m == WM_USER + 1) return 2;
    return DefWindowProc(h, m, w, l);
  });
  const std::uint64_t start = kiv::clock::NowMs();
  DWORD result = 0;
  EXPECT_EQ(SendMessageTimeout(worker.hwnd(), WM_USER, 0, 0, SMTO_NORMAL, 2000, &result), 0);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  EXPECT_EQ(kiv::clock::NowMs() - start, 2000u);
  EXPECT_EQ(SendMessage(worker.hwnd(), WM_USER + 1, 0, 0), 2);
  EXPECT_EQ(kiv::clock::NowMs() - start, 10000u) << "asked again only once the first answer is done";
}

TEST_F(Queue, HungWindowIsNotWaitedForWhenTheSenderSaysSo) {
  kiv::clock::UseVirtual(true);
  kivtest::WindowThread worker([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER) Sleep(7000);  // away from its queue for 7 s
    return m == WM_USER + 1 ? 2 : DefWindowProc(h, m, w, l);
  });
  DWORD result = 0;
  EXPECT_NE(SendMessageTimeout(worker.hwnd(), WM_USER + 1, 0, 0, SMTO_ABORTIFHUNG, 1000, &result), 0)
      << "a thread waiting in GetMessage is not hung";
  PostMessage(worker.hwnd(), WM_USER, 0, 0);
  Sleep(6000);
  const std::uint64_t before = kiv::clock::NowMs();
  EXPECT_EQ(SendMessageTimeout(worker.hwnd(), WM_USER + 1, 0, 0, SMTO_ABORTIFHUNG, 10000, &result), 0);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  EXPECT_EQ(kiv::clock::NowMs(), before) << "not waited for at all";
  EXPECT_EQ(SendMessage(worker.hwnd(), WM_USER + 1, 0, 0), 2) << "without the flag: waited for";
}

TEST_F(Queue, ThreadsSendingToEachOtherAtOnceDoNotDeadlock) {
  // Each window's handler asks the other window before it answers: both senders must handle
  // the other's request while they wait.
  std::atomic<HWND> windows[2] = {0, 0};
  std::latch start(2);
  auto proc = [&](int self) {
    return [&, self](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_USER) return SendMessage(windows[1 - self], WM_USER + 1, w, 0) + 1;
      if (m == WM_USER + 1) return static_cast<LRESULT>(w * 2);
      return DefWindowProc(h, m, w, l);
    };
  };
  LRESULT answers[2] = {0, 0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&, i] {
      kiv::windows::WindowOptions options;
      options.proc = proc(i);
      windows[i] = kiv::windows::Create(options);
      start.arrive_and_wait();
      while (!windows[1 - i]) std::this_thread::yield();
      answers[i] = SendMessage(windows[1 - i], WM_USER, static_cast<WPARAM>(10 + i), 0);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(answers[0], 21);
  EXPECT_EQ(answers[1], 23);
}

TEST_F(Queue, BlockingSendDoesNotHandleSendsMeanwhile) {
  bool handledHere = false;
  HWND own = MakeWindow([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER + 1) handledHere = true;
    return DefWindowProc(h, m, w, l);
  });
  kivtest::WindowThread worker([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER) return SendMessage(own, WM_USER + 1, 0, 0) + 1;
    return DefWindowProc(h, m, w, l);
  });
  DWORD result = 0;
  EXPECT_EQ(SendMessageTimeout(worker.hwnd(), WM_USER, 0, 0, SMTO_BLOCK, 50, &result), 0);
  EXPECT_FALSE(handledHere);
  EXPECT_NE(SendMessageTimeout(worker.hwnd(), WM_USER, 0, 0, SMTO_NORMAL, 10000, &result), 0);
  EXPECT_TRUE(handledHere);
  EXPECT_EQ(result, 1u);
}

// Every descriptor of the process in use while it lives: the soft limit is lowered to a few above
// what is open, and those few are taken.
class DescriptorsUsedUp {
 public:
  DescriptorsUsedUp() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit low = saved_;
    low.rlim_cur = 64;
    ::setrlimit(RLIMIT_NOFILE, &low);
    for (int fd; (fd = ::dup(STDERR_FILENO)) >= 0;) taken_.push_back(fd);
  }
  ~DescriptorsUsedUp() {
    for (const int fd : taken_) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved_);
  }
  DescriptorsUsedUp(const DescriptorsUsedUp&) = delete;
  DescriptorsUsedUp& operator=(const DescriptorsUsedUp&) = delete;

 private:
  rlimit saved_{};
  std::vector<int> taken_;
};

// A queue that could not wake its thread would take posts it never hands out (and a WM_QUIT that
// never ends the wait): while it cannot be made the thread has none, and every call that needs it
// fails; once descriptors are free again the next call makes it.
TEST_F(Queue, AThreadWhoseQueueCannotBeMadeTakesNoPostsAndItsCallsFail) {
  std::thread([] {
    const DWORD self = GetCurrentThreadId();
    MSG msg;
    {
      DescriptorsUsedUp none;
      EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
      EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_OPEN_FILES);
      EXPECT_FALSE(PostThreadMessage(self, WM_USER, 1, 0)) << "no queue, so no post";
      EXPECT_EQ(GetMessage(&msg, 0, 0, 0), -1);
      EXPECT_EQ(SetTimer(0, 0, 10, nullptr), 0u);
      kiv::windows::WindowOptions options;
      options.className = u"KivTest";
      EXPECT_EQ(kiv::windows::Create(options), 0u);
      EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_OPEN_FILES);
    }
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE)) << "made now, and empty";
    ASSERT_TRUE(PostThreadMessage(self, WM_USER, 2, 0));
    PostQuitMessage(0);
    ASSERT_EQ(GetMessage(&msg, 0, 0, 0), 1);
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_EQ(GetMessage(&msg, 0, 0, 0), 0);
  }).join();
}

TEST_F(Queue, SendToWindowOfEndedThreadFails) {
  HWND gone;
  {
    kivtest::WindowThread worker({});
    gone = worker.hwnd();
  }
  EXPECT_FALSE(IsWindow(gone)) << "a thread's windows end with it";
  SetLastError(0);
  EXPECT_EQ(SendMessage(gone, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(PostMessage(gone, WM_USER, 0, 0));
}

TEST_F(Queue, CopyDataReachesAnotherThreadAsACopy) {
  std::string seen;
  kivtest::WindowThread worker([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m != WM_COPYDATA) return DefWindowProc(h, m, w, l);
    auto* cds = kiv::messages::ParamAs<const COPYDATASTRUCT>(l);
    seen.assign(static_cast<const char*>(cds->lpData), cds->cbData);
    return static_cast<LRESULT>(cds->dwData);
  });
  std::string payload = "abc";
  COPYDATASTRUCT cds{9, static_cast<DWORD>(payload.size()), payload.data()};
  kiv::messages::PointerParam param(&cds);
  EXPECT_EQ(SendMessage(worker.hwnd(), WM_COPYDATA, 0, param.value()), 9);
  EXPECT_EQ(seen, "abc");
  EXPECT_FALSE(PostMessage(worker.hwnd(), WM_COPYDATA, 0, param.value()));
  EXPECT_EQ(GetLastError(), ERROR_MESSAGE_SYNC_ONLY);
}

// Posts from other threads keep each poster's order and none is lost: while the receiver takes
// them as they come, and when it looks away long enough for more to wait than its queue takes
// without the lock (the rest then queue behind them under the lock).
TEST_F(Queue, PostsFromOtherThreadsKeepTheirOrderWhateverRoadTheyTake) {
  struct Case {
    int posters;
    int posts;          // by each poster
    bool receiverAway;  // the receiver looks only after every post was made
  };
  // Posts made while the receiver is away, all waiting when it looks, or made while it takes them.
  for (const Case c : {Case{1, 300, true}, Case{3, 200, true}, Case{2, 20, true}, Case{3, 3000, false}}) {
    SCOPED_TRACE(testing::Message() << c.posters << " posters, " << c.posts << " posts");
    std::vector<int> next(c.posters, 0);
    int disorder = 0, taken = 0;
    HWND hwnd = MakeWindow([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m != WM_USER) return DefWindowProc(h, m, w, l);
      if (static_cast<int>(l) != next[w]) ++disorder;
      next[w] = static_cast<int>(l) + 1;
      ++taken;
      return 0;
    });
    std::vector<std::thread> posters;
    for (int p = 0; p < c.posters; ++p)
      posters.emplace_back([&, p] {
        for (int i = 0; i < c.posts; ++i) ASSERT_TRUE(PostMessage(hwnd, WM_USER, p, i));
      });
    if (c.receiverAway) {
      for (auto& t : posters) t.join();
      // The receiver's own post, made while every other post waits for it.
      ASSERT_TRUE(PostMessage(hwnd, WM_USER + 2, 0, 0));
    }
    MSG msg;
    while (taken < c.posters * c.posts && GetMessage(&msg, 0, 0, 0) > 0) DispatchMessage(&msg);
    if (c.receiverAway) {
      ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
      EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2)) << "the receiver's post comes after those made before";
    }
    for (auto& t : posters)
      if (t.joinable()) t.join();
    EXPECT_EQ(taken, c.posters * c.posts);
    EXPECT_EQ(disorder, 0);
    // The receiver's own post comes after everything posted to it before.
    ASSERT_TRUE(PostMessage(hwnd, WM_USER + 1, 0, 0));
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
    DestroyWindow(hwnd);
  }
}

// A thread that posted to a window goes on to fail, not to post into the void, once the window
// is gone or its thread has ended.
TEST_F(Queue, APostAfterTheWindowWentFailsAlsoForAThreadThatPostedThereBefore) {
  for (const bool threadEnds : {false, true}) {
    SCOPED_TRACE(threadEnds ? "the thread ends" : "the window is destroyed");
    std::atomic<int> got{0};
    auto worker = std::make_unique<kivtest::WindowThread>([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_USER) got.fetch_add(1);
      return DefWindowProc(h, m, w, l);
    });
    const HWND target = worker->hwnd();
    ASSERT_TRUE(PostMessage(target, WM_USER, 0, 0));
    ASSERT_TRUE(kivtest::WaitFor([&] { return got.load() == 1; }));
    if (threadEnds) worker.reset();
    else SendMessage(target, WM_CLOSE, 0, 0);
    ASSERT_TRUE(kivtest::WaitFor([&] { return !IsWindow(target); }));
    SetLastError(0);
    EXPECT_FALSE(PostMessage(target, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  }
}

TEST_F(Queue, APostAsTheWaiterGoesToSleepStillWakesIt) {
  // Each post here comes alone, at a random moment around the thread's turn from finding its
  // queue empty to sleeping, and is waited for: a post that finds the thread neither awake nor
  // asleep must not be left for the next one.
  using std::chrono::steady_clock;
  std::atomic<int> taken{0};
  HWND hwnd = MakeWindow([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER) taken.fetch_add(1);
    return DefWindowProc(h, m, w, l);
  });
  const DWORD receiver = GetCurrentThreadId();
  constexpr int kPosts = 2000;
  int lost = 0;
  std::thread poster([&] {
    std::minstd_rand random(7);
    for (int i = 0; i < kPosts; ++i) {
      const auto at = steady_clock::now() + std::chrono::microseconds(15 + random() % 35);
      while (steady_clock::now() < at) {
      }
      PostMessage(hwnd, WM_USER, 0, 0);
      const auto giveUp = steady_clock::now() + std::chrono::seconds(5);
      while (taken.load() <= i && steady_clock::now() < giveUp) std::this_thread::yield();
      if (taken.load() > i) continue;
      ++lost;  // asleep with the message in its queue: a second post wakes it
      PostMessage(hwnd, WM_USER + 1, 0, 0);
      while (taken.load() <= i) std::this_thread::yield();
    }
    PostThreadMessage(receiver, WM_QUIT, 0, 0);
  });
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0) > 0) DispatchMessage(&msg);
  poster.join();
  EXPECT_EQ(taken.load(), kPosts);
  EXPECT_EQ(lost, 0);
}

}  // namespace

namespace {

TEST_F(Queue, PostsFromManyThreadsAtOnceAllArriveEachThreadsInItsOrder) {
  // Posters and the receiver take the queue's lock all at once: each message comes exactly once,
  // every poster's in the order it posted them.
  constexpr int kPosters = 6;
  constexpr int kPosts = 5000;
  std::vector<int> next(kPosters, 0);
  int outOfOrder = 0;
  int received = 0;
  HWND hwnd = MakeWindow([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m != WM_USER) return DefWindowProc(h, m, w, l);
    const auto poster = static_cast<std::size_t>(w);
    if (poster >= next.size() || l != next[poster]) ++outOfOrder;
    if (poster < next.size()) next[poster] = static_cast<int>(l) + 1;
    ++received;
    return 0;
  });
  std::latch start(kPosters + 1);
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p) {
    posters.emplace_back([&, p] {
      start.arrive_and_wait();
      for (int i = 0; i < kPosts; ++i) ASSERT_TRUE(PostMessage(hwnd, WM_USER, static_cast<WPARAM>(p), i));
    });
  }
  start.arrive_and_wait();
  MSG msg;
  while (received < kPosters * kPosts && GetMessage(&msg, 0, 0, 0) > 0) DispatchMessage(&msg);
  for (auto& t : posters) t.join();
  EXPECT_EQ(received, kPosters * kPosts);
  EXPECT_EQ(outOfOrder, 0);
  EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) << "nothing more than was posted";
}

}  // namespace

namespace {

// Windows' order: a post that returned before another began is taken first, whoever made them.
// Here another thread posts and returns, then the window's own thread posts, round after round,
// while two more threads keep posting all along (a post of theirs under way must not hide the
// first post from the queue, so that the own post would overtake it).
TEST_F(Queue, APostThatReturnedComesBeforeEveryPostBegunAfterIt) {
  constexpr int kRounds = 2000;
  constexpr UINT kFirst = WM_USER + 1;  // the other thread's, wParam the round
  constexpr UINT kThen = WM_USER + 2;   // the window thread's, wParam the round
  constexpr UINT kNoise = WM_USER + 3;
  HWND hwnd = MakeWindow();
  std::atomic<bool> stop{false};
  std::vector<std::thread> noise;
  for (int i = 0; i < 2; ++i)
    noise.emplace_back([&] {
      while (!stop.load()) {
        PostMessage(hwnd, kNoise, 0, 0);
        std::this_thread::yield();
      }
    });
  std::atomic<int> asked{-1};
  std::atomic<int> posted{-1};
  std::thread first([&] {
    for (int r = 0; r < kRounds; ++r) {
      while (asked.load() < r) std::this_thread::yield();
      PostMessage(hwnd, kFirst, static_cast<WPARAM>(r), 0);
      posted.store(r);
    }
  });
  int overtaken = 0;
  MSG msg;
  for (int r = 0; r < kRounds; ++r) {
    asked.store(r);
    while (posted.load() < r) std::this_thread::yield();
    ASSERT_TRUE(PostMessage(hwnd, kThen, static_cast<WPARAM>(r), 0));
    // Both of this round's, in the order they came; the noise between them is let go.
    std::vector<UINT> order;
    while (order.size() < 2 && GetMessage(&msg, 0, 0, 0) > 0)
      if ((msg.message == kFirst || msg.message == kThen) && msg.wParam == static_cast<WPARAM>(r)) order.push_back(msg.message);
    if (order != std::vector<UINT>{kFirst, kThen}) ++overtaken;
  }
  stop.store(true);
  first.join();
  for (auto& t : noise) t.join();
  EXPECT_EQ(overtaken, 0) << "rounds whose own post came before the other thread's post that had returned";
}

}  // namespace
