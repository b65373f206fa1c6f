// Windows bound to objects (kiv::ui::CWnd): what an object leaves goes to the window's own
// procedure with the message being handled, notifications come back to the control's object, and
// an object may go with its window in the middle of its own message.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "msg_test_support.h"
#include "platform/controls/edit.h"
#include "platform/ui/wnd.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"

namespace {

using namespace win;

struct Received {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Received&) const = default;
};

// What the windows' own procedures were given, for the messages of this test.
std::vector<Received> g_received;

bool Recorded(UINT message) { return message >= WM_APP || message == WM_COMMAND; }

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (Recorded(message)) g_received.push_back({message, wParam, lParam});
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// WM_APP: sends itself WM_APP + 1 (left to the window's procedure), then leaves WM_APP there too.
class Nesting : public kiv::ui::CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_APP + 1) return Default();
    if (message != WM_APP) return CWnd::WindowProc(message, wParam, lParam);
    SendMessage(WM_APP + 1, 7, 8);
    if (other != 0) win::SendMessage(other, WM_CLOSE, 0, 0);
    return Default();
  }
  HWND other = 0;
};

// What the heap handed out next in the place of a deleted object, filled with kFill: nothing
// may write there on the deleted object's behalf.
constexpr unsigned char kFill = 0xA5;
std::unique_ptr<unsigned char[]> g_inItsPlace;
std::size_t g_placeSize = 0;

// Goes with its window: the window's own procedure destroys it on WM_CLOSE.
class SelfDeleting : public kiv::ui::CWnd {
 public:
  explicit SelfDeleting(bool& deleted) : deleted_(deleted) {}
  ~SelfDeleting() override { deleted_ = true; }
  void PostNcDestroy() override {
    g_placeSize = sizeof(*this);
    delete this;
    g_inItsPlace.reset(new unsigned char[g_placeSize]);
    std::fill_n(g_inItsPlace.get(), g_placeSize, kFill);
  }

 private:
  bool& deleted_;
};

// Takes the notifications it sends its parent.
class Reflecting : public kiv::ui::CWnd {
 public:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM, LRESULT*) override {
    taken.push_back({message, wParam, 0});
    return TRUE;
  }
  std::vector<Received> taken;
};

// Objects whose class routes messages otherwise than CWnd (an own WindowProc or DefWindowProc):
// each notes the messages its routing saw, then routes them as CWnd does.
std::vector<UINT> g_routed;

class OwnDefault : public kiv::ui::CWnd {
 public:
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (Recorded(message)) g_routed.push_back(message);
    return CWnd::DefWindowProc(message, wParam, lParam);
  }
};

// Bound while it is built, before the class below it is.
class BoundWhileBuilt : public kiv::ui::CWnd {
 public:
  explicit BoundWhileBuilt(HWND hwnd) { SubclassWindow(hwnd); }
};
class OwnRoutingAfterBinding : public BoundWhileBuilt {
 public:
  using BoundWhileBuilt::BoundWhileBuilt;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (Recorded(message)) g_routed.push_back(message);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class ObjectWindows : public kivtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    g_received.clear();
  }
  // A window whose own procedure records; a registered class's plain procedure or a
  // std::function of its own.
  HWND Make(bool registeredClass, HWND parent = 0, LONG id = 0) {
    if (registeredClass) {
      static const bool registered = [] {
        WNDCLASS wc;
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = u"KivRecording";
        return RegisterClass(&wc) != 0;
      }();
      EXPECT_TRUE(registered);
      return CreateWindowEx(0, u"KivRecording", u"", parent != 0 ? WS_CHILD : 0, 0, 0, 10, 10, parent,
                            static_cast<UINT>(id), 0, nullptr);
    }
    kiv::windows::WindowOptions options;
    options.proc = [](HWND h, UINT m, WPARAM w, LPARAM l) { return RecordingProc(h, m, w, l); };
    options.parent = parent;
    options.style = parent != 0 ? WS_CHILD : 0;
    options.id = id;
    return kiv::windows::Create(options);
  }
};

TEST_F(ObjectWindows, WhatTheObjectLeavesReachesTheOwnProcedureAsSent) {
  for (bool registeredClass : {true, false}) {
    SCOPED_TRACE(registeredClass ? "registered class" : "procedure of its own");
    g_received.clear();
    Nesting object;
    ASSERT_TRUE(object.SubclassWindow(Make(registeredClass)));
    EXPECT_EQ(SendMessage(object.m_hWnd, WM_APP + 2, 3, 4), 0);
    // Default in the outer message, after a nested one: the outer message's parameters.
    SendMessage(object.m_hWnd, WM_APP, 5, 6);
    EXPECT_EQ(g_received, (std::vector<Received>{{WM_APP + 2, 3, 4}, {WM_APP + 1, 7, 8}, {WM_APP, 5, 6}}));
    object.DestroyWindow();
    EXPECT_EQ(object.m_hWnd, 0u);
  }
}

TEST_F(ObjectWindows, AnObjectsOwnRoutingSeesTheMessagesCWndHasNoHandlerFor) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<kiv::ui::CWnd>(HWND)> bind;
  };
  const Case cases[] = {
      {"own DefWindowProc",
       [](HWND h) {
         auto object = std::make_unique<OwnDefault>();
         EXPECT_TRUE(object->SubclassWindow(h));
         return std::unique_ptr<kiv::ui::CWnd>(std::move(object));
       }},
      {"own WindowProc, bound while a class below it was built",
       [](HWND h) { return std::unique_ptr<kiv::ui::CWnd>(std::make_unique<OwnRoutingAfterBinding>(h)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_received.clear();
    g_routed.clear();
    const std::unique_ptr<kiv::ui::CWnd> object = c.bind(Make(true));
    ASSERT_NE(object->m_hWnd, 0u);
    SendMessage(object->m_hWnd, WM_APP + 2, 3, 4);
    ASSERT_TRUE(PostMessage(object->m_hWnd, WM_APP + 3, 5, 6));
    MSG msg;
    ASSERT_GT(GetMessage(&msg, object->m_hWnd, WM_APP + 3, WM_APP + 3), 0);
    DispatchMessage(&msg);
    EXPECT_EQ(g_routed, (std::vector<UINT>{WM_APP + 2, WM_APP + 3}));
    EXPECT_EQ(g_received, (std::vector<Received>{{WM_APP + 2, 3, 4}, {WM_APP + 3, 5, 6}}));
  }
}

TEST_F(ObjectWindows, AnObjectGoesWithItsWindowInsideAnotherObjectsMessage) {
  bool deleted = false;
  auto* doomed = new SelfDeleting(deleted);
  const HWND doomedWindow = Make(false);
  ASSERT_TRUE(doomed->SubclassWindow(doomedWindow));
  Nesting outer;
  ASSERT_TRUE(outer.SubclassWindow(Make(true)));
  outer.other = doomedWindow;
  // The outer object's handler closes the other window (DefWindowProc destroys it, the object
  // deletes itself), then leaves its own message to its window's procedure.
  SendMessage(outer.m_hWnd, WM_APP, 1, 2);
  EXPECT_TRUE(deleted);
  ASSERT_NE(g_inItsPlace, nullptr);
  EXPECT_EQ(std::count(g_inItsPlace.get(), g_inItsPlace.get() + g_placeSize, kFill),
            static_cast<std::ptrdiff_t>(g_placeSize));
  g_inItsPlace.reset();
  EXPECT_FALSE(IsWindow(doomedWindow));
  EXPECT_EQ(kiv::ui::CWnd::FromHandlePermanent(doomedWindow), nullptr);
  EXPECT_EQ(g_received, (std::vector<Received>{{WM_APP + 1, 7, 8}, {WM_APP, 1, 2}}));
}

TEST_F(ObjectWindows, NotificationsGoBackToTheControlsObjectFirst) {
  kiv::ui::CWnd parent;
  ASSERT_TRUE(parent.SubclassWindow(Make(false)));
  Reflecting control;
  ASSERT_TRUE(control.SubclassWindow(Make(false, parent.m_hWnd, 42)));
  const HWND plain = Make(false, parent.m_hWnd, 43);
  // The control's object takes its own notification: the parent's procedure never sees it.
  SendMessage(parent.m_hWnd, WM_COMMAND, MAKEWPARAM(42, EN_CHANGE), static_cast<LPARAM>(control.m_hWnd));
  EXPECT_EQ(control.taken, (std::vector<Received>{{WM_COMMAND, MAKEWPARAM(42, EN_CHANGE), 0}}));
  // A control without an object: the parent's procedure has it.
  SendMessage(parent.m_hWnd, WM_COMMAND, MAKEWPARAM(43, EN_CHANGE), static_cast<LPARAM>(plain));
  EXPECT_EQ(g_received,
            (std::vector<Received>{{WM_COMMAND, MAKEWPARAM(43, EN_CHANGE), static_cast<LPARAM>(plain)}}));
}

}  // namespace
