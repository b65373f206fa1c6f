// A window procedure as the window layer keeps and calls it: a plain function with its context.
// Every message of every window goes through one (often two, when an object or a subclass hands
// on to the class's procedure), so a call is one indirect call with the arguments in registers.
// Made from a class's procedure (WNDPROC), from a function and a context the caller keeps alive,
// or from any callable (a lambda with its captures), which the procedure and its copies share.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/base/types.h"

namespace win {
using WNDPROC = LRESULT (*)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
}  // namespace win

namespace kiv::wintable {

class WindowProc {
 public:
  using Call = win::LRESULT (*)(void* context, win::HWND, win::UINT, win::WPARAM, win::LPARAM);

  WindowProc() = default;
  WindowProc(std::nullptr_t) {}  // NOLINT: none, as an empty std::function
  WindowProc(win::WNDPROC proc)  // NOLINT: a class's procedure converts as to std::function
      : call_(proc != nullptr ? &CallPlain : nullptr), context_(reinterpret_cast<void*>(proc)), plain_(proc) {}
  WindowProc(Call call, void* context) : call_(call), context_(context) {}

  template <class F>
    requires(!std::is_same_v<std::decay_t<F>, WindowProc> && !std::is_same_v<std::decay_t<F>, win::WNDPROC> &&
             !std::is_same_v<std::decay_t<F>, std::nullptr_t> &&
             std::is_invocable_r_v<win::LRESULT, std::decay_t<F>&, win::HWND, win::UINT, win::WPARAM, win::LPARAM>)
  WindowProc(F&& callable) {  // NOLINT: any callable converts, as to std::function
    using Stored = std::decay_t<F>;
    if constexpr (std::is_pointer_v<Stored> || requires(const Stored& f) { f.target_type(); }) {
      if (!static_cast<bool>(callable)) return;  // a null function pointer, an empty std::function
    }
    auto stored = std::make_shared<Stored>(std::forward<F>(callable));
    context_ = stored.get();
    kept_ = std::move(stored);
    call_ = [](void* context, win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
      return static_cast<win::LRESULT>((*static_cast<Stored*>(context))(hwnd, message, wParam, lParam));
    };
  }

  explicit operator bool() const { return call_ != nullptr; }
  // Calls the procedure; it must not be empty.
  win::LRESULT operator()(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) const {
    return call_(context_, hwnd, message, wParam, lParam);
  }
  // The class's procedure it was made from, or null.
  win::WNDPROC Plain() const { return plain_; }

 private:
  static win::LRESULT CallPlain(void* context, win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                win::LPARAM lParam);

  Call call_ = nullptr;
  void* context_ = nullptr;
  win::WNDPROC plain_ = nullptr;
  std::shared_ptr<void> kept_;  // a callable's own copy
};

// A class's procedure is its own context.
inline win::LRESULT WindowProc::CallPlain(void* context, win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                          win::LPARAM lParam) {
  return reinterpret_cast<win::WNDPROC>(context)(hwnd, message, wParam, lParam);
}

}  // namespace kiv::wintable
