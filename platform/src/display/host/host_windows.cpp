#include "host_windows.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <map>
#include <utility>

#include "key_map.h"

namespace kiv::display {

// The host thread's own state: SDL objects live and die on it.
struct HostWindows::Host {
  struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    Frame frame;
  };
  std::map<std::uintptr_t, Window> windows;
  // What is being typed for a reader key, and the window it is typed in.
  bool entering = false;
  Input::Kind entry = Input::Kind::Code;
  std::uintptr_t enteringIn = 0;
  std::string code;
  // The host's pointer over the windows: the machine's wait cursor, or the host's own arrow.
  SDL_Cursor* waitCursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
  SDL_Cursor* arrowCursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);

  ~Host() {
    for (auto& [id, w] : windows) Close(w);
    for (SDL_Cursor* cursor : {waitCursor, arrowCursor})
      if (cursor != nullptr) SDL_FreeCursor(cursor);
  }

  static void Close(Window& w) {
    if (w.texture != nullptr) SDL_DestroyTexture(w.texture);
    if (w.renderer != nullptr) SDL_DestroyRenderer(w.renderer);
    if (w.window != nullptr) SDL_DestroyWindow(w.window);
    w = {};
  }

  std::uintptr_t IdOf(std::uint32_t windowId) const {
    for (const auto& [id, w] : windows)
      if (w.window != nullptr && SDL_GetWindowID(w.window) == windowId) return id;
    return 0;
  }

  void Present(Window& w) {
    if (w.texture == nullptr) return;
    SDL_UpdateTexture(w.texture, nullptr, w.frame.pixels.data(), w.frame.width * 4);
    SDL_RenderClear(w.renderer);
    SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
    SDL_RenderPresent(w.renderer);
  }

  void Title(Window& w) {
    const char* prompt = entry == Input::Kind::Card ? "Card: " : entry == Input::Kind::Picture ? "Picture: " : "Scan: ";
    const std::string title = entering && enteringIn == w.frame.id ? prompt + code + "_" : w.frame.title;
    SDL_SetWindowTitle(w.window, title.c_str());
  }

  // Why the last host window could not be made; empty when it was.
  std::string failure;

  void Sync(const std::vector<Frame>& frames) {
    for (auto it = windows.begin(); it != windows.end();) {
      const bool kept = std::any_of(frames.begin(), frames.end(), [&](const Frame& f) { return f.id == it->first; });
      if (kept) {
        ++it;
      } else {
        Close(it->second);
        it = windows.erase(it);
      }
    }
    for (const Frame& frame : frames) {
      if (frame.width <= 0 || frame.height <= 0 ||
          frame.pixels.size() != static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height))
        continue;
      Window& w = windows[frame.id];
      const int width = frame.width * frame.scale;
      const int height = frame.height * frame.scale;
      if (w.window != nullptr && (w.frame.width != frame.width || w.frame.height != frame.height || w.frame.scale != frame.scale))
        Close(w);
      if (w.window == nullptr) {
        const bool placed = frame.x == kPlacedByHost && frame.y == kPlacedByHost;
        // A window standing partly off the desktop (left of or above it) is brought fully onto
        // it, as a window manager does: its hidden part could be neither seen nor clicked.
        w.window = SDL_CreateWindow(frame.title.c_str(), placed ? SDL_WINDOWPOS_UNDEFINED : std::max(frame.x, 0),
                                    placed ? SDL_WINDOWPOS_UNDEFINED : std::max(frame.y, 0), width, height,
                                    SDL_WINDOW_SHOWN);
        if (w.window == nullptr) {
          failure = SDL_GetError();
          windows.erase(frame.id);
          continue;
        }
        // Software rendering: exact pixels at scale 1, and no GL needed on a virtual X server.
        w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
        if (w.renderer != nullptr)
          w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, frame.width, frame.height);
      } else if (w.frame.x != frame.x || w.frame.y != frame.y) {
        SDL_SetWindowPosition(w.window, std::max(frame.x, 0), std::max(frame.y, 0));
      }
      w.frame = frame;
      Title(w);
      Present(w);
    }
    const bool wait = std::any_of(frames.begin(), frames.end(), [](const Frame& f) { return f.waitCursor; });
    if (SDL_Cursor* cursor = wait ? waitCursor : arrowCursor) SDL_SetCursor(cursor);
  }
};

HostWindows::HostWindows(std::function<void()> wake, bool askForCodes, int wakeEveryMs)
    : wake_(std::move(wake)), askForCodes_(askForCodes), wakeEveryMs_(wakeEveryMs) {
  thread_ = std::thread([this] { Run(); });
}

HostWindows::~HostWindows() {
  {
    kiv::MutexLock guard(lock_);
    stopping_ = true;
  }
  if (thread_.joinable()) thread_.join();
}

void HostWindows::Show(std::vector<Frame> frames) {
  std::uint32_t event = 0;
  {
    kiv::MutexLock guard(lock_);
    frames_ = std::move(frames);
    framesChanged_ = true;
    event = wakeEvent_;
  }
  if (event != 0) {
    SDL_Event e{};
    e.type = event;
    SDL_PushEvent(&e);
  }
}

std::vector<Input> HostWindows::TakeInput() {
  kiv::MutexLock guard(lock_);
  return std::exchange(input_, {});
}

std::uint64_t HostWindows::Presented() {
  kiv::MutexLock guard(lock_);
  return presented_;
}

std::string HostWindows::Failure() {
  kiv::MutexLock guard(lock_);
  return failure_;
}

void HostWindows::Run() {
  // The host window draws the picture as it is: nearest pixels when scaled, no filtering.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const bool started = SDL_Init(SDL_INIT_VIDEO) == 0;
  // Without a desktop SDL falls back to drawing nowhere; only a chosen driver may do that.
  const std::string_view driver = started ? SDL_GetCurrentVideoDriver() : "";
  const bool nowhere = started && std::getenv("SDL_VIDEODRIVER") == nullptr && (driver == "offscreen" || driver == "dummy");
  if (!started || nowhere) {
    {
      kiv::MutexLock guard(lock_);
      failure_ = started ? "no desktop to show on (DISPLAY names no X display)" : SDL_GetError();
    }
    if (started) SDL_Quit();
    wake_();  // the window thread learns it at once
    return;
  }
  {
    kiv::MutexLock guard(lock_);
    wakeEvent_ = SDL_RegisterEvents(1);
  }
  // Typed text matters only while a code is entered for the trigger.
  SDL_StopTextInput();
  Host host;
  auto queue = [&](Input input) {
    {
      kiv::MutexLock guard(lock_);
      input_.push_back(std::move(input));
    }
    wake_();
  };
  std::uint32_t lastWake = SDL_GetTicks();
  for (;;) {
    SDL_Event e;
    const bool got = SDL_WaitEventTimeout(&e, wakeEveryMs_ > 0 ? std::min(wakeEveryMs_, 100) : 100) != 0;
    if (wakeEveryMs_ > 0 && SDL_GetTicks() - lastWake >= static_cast<std::uint32_t>(wakeEveryMs_)) {
      lastWake = SDL_GetTicks();
      wake_();
    }
    std::vector<Frame> frames;
    bool changed = false;
    {
      kiv::MutexLock guard(lock_);
      if (stopping_) break;
      if (framesChanged_) {
        frames = frames_;
        framesChanged_ = false;
        changed = true;
      }
    }
    if (changed) {
      host.Sync(frames);
      if (!host.failure.empty()) {
        {
          kiv::MutexLock guard(lock_);
          failure_ = host.failure;
        }
        wake_();
        return;
      }
      kiv::MutexLock guard(lock_);
      ++presented_;
    }
    if (!got) continue;
    if (e.type == SDL_WINDOWEVENT) {
      const std::uintptr_t id = host.IdOf(e.window.windowID);
      auto it = host.windows.find(id);
      if (it == host.windows.end()) continue;
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        queue({Input::Kind::Close, 0, id, {}});
        continue;
      }
      // Shown, moved, uncovered: the host may have lost what the window showed.
      host.Present(it->second);
      continue;
    }
    if (e.type == SDL_QUIT) {
      queue({Input::Kind::Close, 0, 0, {}});
      continue;
    }
    if (e.type == SDL_TEXTINPUT && host.entering) {
      host.code += e.text.text;
      if (auto it = host.windows.find(host.enteringIn); it != host.windows.end()) host.Title(it->second);
      continue;
    }
    if (e.type != SDL_KEYDOWN) continue;
    const std::uintptr_t id = host.IdOf(e.key.windowID);
    if (host.entering) {
      auto it = host.windows.find(host.enteringIn);
      const SDL_Keycode key = e.key.keysym.sym;
      if (key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_ESCAPE) {
        host.entering = false;
        SDL_StopTextInput();
        if (key != SDLK_ESCAPE && !host.code.empty()) queue({host.entry, 0, host.enteringIn, host.code});
      } else if (key == SDLK_BACKSPACE && !host.code.empty()) {
        host.code.pop_back();
      }
      if (it != host.windows.end()) host.Title(it->second);
      continue;
    }
    const KeyAction action = ActionOf(e.key.keysym.sym, e.key.keysym.mod);
    switch (action.kind) {
      case KeyAction::Kind::None: break;
      case KeyAction::Kind::Key: queue({Input::Kind::Key, action.code, id, {}}); break;
      case KeyAction::Kind::Function: queue({Input::Kind::Function, action.code, id, {}}); break;
      case KeyAction::Kind::Trigger:
      case KeyAction::Kind::Card:
      case KeyAction::Kind::Picture:
        if (action.kind == KeyAction::Kind::Trigger && !askForCodes_) {
          queue({Input::Kind::Trigger, 0, id, {}});
          break;
        }
        host.entering = true;
        host.entry = action.kind == KeyAction::Kind::Card      ? Input::Kind::Card
                     : action.kind == KeyAction::Kind::Picture ? Input::Kind::Picture
                                                               : Input::Kind::Code;
        host.enteringIn = id;
        host.code.clear();
        SDL_StartTextInput();
        if (auto it = host.windows.find(id); it != host.windows.end()) host.Title(it->second);
        break;
    }
  }
}

}  // namespace kiv::display
