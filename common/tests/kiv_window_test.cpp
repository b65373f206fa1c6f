/*
 * Checks the single-instance mutex, closing a window by class or title, and sending text to
 * another window. The target window lives on a thread with its own message loop, as a different
 * program's window would, and its procedure records what arrives. Tests choose whether that window
 * obeys WM_CLOSE, and the timing test uses the virtual clock to measure the waiting exactly.
 */
#include "common/kiv_window.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <future>
#include <thread>

#include "platform/clock/clock.h"
#include "platform/machine/machine.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"

using namespace kiv::cmn;

namespace {

using namespace win;

class KivWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kivcommon-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    kiv::machine::Use(root_);
  }
  void TearDown() override {
    if (loop_.joinable()) {
      // WM_QUIT ends the loop even when the window ignores WM_CLOSE. The thread must be joined
      // before the members it uses go away.
      PostMessage(hwnd_, WM_QUIT, 0, 0);
      loop_.join();
    }
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  // A window titled "Kiv Navigator" on a thread of its own that counts WM_CLOSE and closes
  // only when told to.
  void StartWindow(bool closes) {
    std::promise<HWND> made;
    auto hwnd = made.get_future();
    // The reservation is made on the calling thread while the lambda is built, then moved into a
    // participant on the new thread.
    loop_ = std::thread([&, closes, reservation = kiv::clock::Participant::Reserve()]() mutable {
      kiv::clock::Participant participant(std::move(reservation));
      kiv::windows::WindowOptions options;
      options.className = u"KivNavi";
      options.title = u"Kiv Navigator";
      options.proc = [&, closes](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        // The comma expression counts each WM_CLOSE first and then decides: a stubborn window
        // swallows it, otherwise DefWindowProc destroys the window and WM_DESTROY ends the loop.
        if (m == WM_CLOSE && (++closeRequests_, !closes)) return 0;
        if (m == WM_DESTROY) PostQuitMessage(0);
        if (m == WM_COPYDATA) {
          auto* cds = kiv::messages::ParamAs<const COPYDATASTRUCT>(l);
          // The data is valid only while the message is handled, so it is copied; cbData is in
          // bytes, two per character.
          received_ = std::u16string(static_cast<const char16_t*>(cds->lpData), cds->cbData / 2);
          from_ = w;
          // Doubling dwData lets the sender's result prove that the reply came from here: 21 gives
          // 42.
          return static_cast<LRESULT>(cds->dwData) * 2;
        }
        return DefWindowProc(h, m, w, l);
      };
      made.set_value(kiv::windows::Create(options));
      MSG msg;
      while (GetMessage(&msg, 0, 0, 0) > 0) DispatchMessage(&msg);
    });
    // Waits until the window exists, so tests can use the handle at once.
    hwnd_ = hwnd.get();
  }

  std::filesystem::path root_;
  std::thread loop_;
  HWND hwnd_ = 0;
  std::atomic<int> closeRequests_{0};
  std::u16string received_;
  WPARAM from_ = 0;
};

TEST_F(KivWindow, AppMutexAdmitsOneInstanceAtATime) {
  HANDLE first = GetAppMutex(u"KivMenu");
  ASSERT_NE(first, 0u);
  EXPECT_EQ(GetAppMutex(u"KivMenu"), 0u);
  EXPECT_NE(EndAppMutex(first), 0);
  HANDLE again = GetAppMutex(u"KivMenu");
  EXPECT_NE(again, 0u);
  EndAppMutex(again);
}

// On the host's clock: the looks, 300 ms apart, leave a loaded machine time to close the window.
TEST_F(KivWindow, PostCloseMessageSucceedsWhenTheWindowGoes) {
  StartWindow(true);
  EXPECT_EQ(Kiv_PostCloseMessage(u"KivNavi", u"Kiv Navigator", 300), 1);
  EXPECT_FALSE(IsWindow(hwnd_));
  EXPECT_EQ(closeRequests_.load(), 1);
  EXPECT_EQ(Kiv_PostCloseMessage(nullptr, u"Kiv Navigator", 10), 1) << "no window: nothing to close";
}

TEST_F(KivWindow, PostCloseMessageFailsAfterTenLooksWhenTheWindowStays) {
  // Virtual time makes the total exact: 10 looks of 100 ms are 1000 ms.
  kiv::clock::UseVirtual(true);
  StartWindow(false);
  const std::uint64_t start = kiv::clock::NowMs();
  EXPECT_EQ(Kiv_PostCloseMessage(nullptr, u"Kiv Navigator", 100), 0);
  EXPECT_EQ(kiv::clock::NowMs() - start, 1000u) << "ten looks, 100 ms apart";
  EXPECT_EQ(closeRequests_.load(), 1);
  EXPECT_TRUE(IsWindow(hwnd_));
  EXPECT_EQ(Kiv_PostCloseMessage(u"KivNavi", nullptr, 0), 1) << "interval 0: posted, not looked after";
  EXPECT_TRUE(IsWindow(hwnd_));
}

TEST_F(KivWindow, SendCopyDataSendsTheTextWithItsTerminator) {
  StartWindow(true);
  EXPECT_EQ(Kiv_SendCopyData(hwnd_, 0x1234, 21, u"C:\\Kiv\\Jobs"), 42);
  // Eleven characters and the terminator make 12; a null text further down arrives as the
  // terminator alone.
  EXPECT_EQ(received_, std::u16string(u"C:\\Kiv\\Jobs\0", 12));
  EXPECT_EQ(from_, 0x1234u);
  EXPECT_EQ(Kiv_SendCopyData(hwnd_, 0, 1, nullptr), 2);
  EXPECT_EQ(received_, std::u16string(u"\0", 1));
  EXPECT_EQ(Kiv_SendCopyData(0, 0, 1, u"x"), 0xFFFFFFFF);
}

}  // namespace
