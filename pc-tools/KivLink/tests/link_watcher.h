// A window of another program on a thread of its own, for tests that run link programs as
// processes: titled as the tray navigator by default, it records every link event the program
// forwards with KIVLINK_ZLYMSG.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/messages.h"
#include "platform/windows/registered_messages.h"
#include "platform/windows/windows.h"

namespace kiv::link::testing {

struct Event {
  std::uint32_t event;
  std::int32_t port;
  bool operator==(const Event&) const = default;
};

class Watcher {
 public:
  explicit Watcher(std::u16string title = u"NELVO_KIVNAVI") {
    thread_ = std::thread([this, title] {
      const win::UINT forwarded = win::RegisterWindowMessage(u"KIVLINK_ZLYMSG");
      kiv::windows::WindowOptions options;
      options.title = title;
      options.proc = [this, forwarded](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
        if (m == forwarded) {
          std::lock_guard lock(mutex_);
          events_.push_back({static_cast<std::uint32_t>(w), static_cast<std::int32_t>(l)});
        }
        if (m == win::WM_DESTROY) win::PostQuitMessage(0);
        return win::DefWindowProc(h, m, w, l);
      };
      window_ = kiv::windows::Create(options);
      win::MSG msg;
      while (win::GetMessage(&msg, 0, 0, 0) > 0) win::DispatchMessage(&msg);
    });
    while (window_.load() == 0) std::this_thread::yield();
  }
  ~Watcher() {
    win::PostMessage(window_, win::WM_CLOSE, 0, 0);
    thread_.join();
  }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  std::vector<Event> Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  win::HWND Window() const { return window_.load(); }

 private:
  std::thread thread_;
  std::atomic<win::HWND> window_{0};
  std::mutex mutex_;
  std::vector<Event> events_;
};

}  // namespace kiv::link::testing
