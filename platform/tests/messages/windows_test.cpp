// Windows of one process: creation, destruction, ids, texts, styles, focus, modal loops.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "msg_test_support.h"
#include "platform/base/lasterror.h"
#include "platform/windows/messages.h"
#include "platform/windows/modal.h"
#include "platform/process/thread.h"
#include "platform/windows/windows.h"

namespace {

using namespace win;

// Records "<name>:<message>" for the messages it cares about.
class Journal {
 public:
  // The returned procedure keeps a pointer to this journal, so the journal must outlive the
  // windows that use it. Messages without an entry in the table are not recorded, but all of them
  // go on to DefWindowProc.
  kiv::windows::WindowProc Proc(std::string name) {
    return [this, name](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (auto it = kNames.find(m); it != kNames.end()) lines.push_back(name + ":" + it->second);
      return DefWindowProc(h, m, w, l);
    };
  }
  std::vector<std::string> lines;

 private:
  inline static const std::map<UINT, std::string> kNames{
      {WM_CREATE, "create"},     {WM_DESTROY, "destroy"},     {WM_NCDESTROY, "ncdestroy"},
      {WM_SETFOCUS, "setfocus"}, {WM_KILLFOCUS, "killfocus"}, {WM_ENABLE, "enable"},
  };
};

class Windows : public kivtest::MachineTest {
 protected:
  // Creates a window of class KivTest on the calling thread. With a parent it becomes a child,
  // unless the style has WS_POPUP: then the parent is merely its owner. An empty procedure leaves
  // the messages to DefWindowProc.
  HWND Make(kiv::windows::WindowProc proc, HWND parent = 0, LONG id = 0, DWORD style = WS_VISIBLE,
            std::u16string title = u"") {
    kiv::windows::WindowOptions options;
    options.className = u"KivTest";
    options.title = std::move(title);
    options.style = style | (parent && !(style & WS_POPUP) ? WS_CHILD : 0);
    options.parent = parent;
    options.id = id;
    options.proc = std::move(proc);
    return kiv::windows::Create(options);
  }
  Journal journal;
};

TEST_F(Windows, DestroyReachesOwnedWindowsAndChildrenInOrder) {
  HWND frame = Make(journal.Proc("frame"));
  HWND edit = Make(journal.Proc("edit"), frame, 100);
  Make(journal.Proc("popup"), frame, 0, WS_POPUP);
  // Drops the create messages, so only the destruction is compared.
  journal.lines.clear();

  ASSERT_TRUE(DestroyWindow(frame));
  // The owned popup is finished completely before the frame starts. The frame then hears
  // WM_DESTROY before its child does, but WM_NCDESTROY after it, so a parent can still reach its
  // children in WM_DESTROY.
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"popup:destroy", "popup:ncdestroy", "frame:destroy",
                                                     "edit:destroy", "edit:ncdestroy", "frame:ncdestroy"}));
  EXPECT_FALSE(IsWindow(frame));
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_FALSE(DestroyWindow(frame));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Windows, CreateFailsWhenWindowRefusesIt) {
  HWND hwnd = Make([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_CREATE) {
      auto* cs = kiv::messages::ParamAs<const CREATESTRUCT>(l);
      journal.lines.push_back(cs ? std::string(cs->lpszName, cs->lpszName + 3) : "no create struct");
      // Answering WM_CREATE with -1 refuses the window: creation returns 0 and the title cannot be
      // found afterwards. The journal holds the first three letters of the title, which shows that
      // the create struct was readable during the message.
      return -1;
    }
    return DefWindowProc(h, m, w, l);
  }, 0, 0, 0, u"Refused");
  EXPECT_EQ(hwnd, 0u);
  EXPECT_EQ(journal.lines, std::vector<std::string>{"Ref"});
  EXPECT_EQ(FindWindow(nullptr, u"Refused"), 0u);
}

TEST_F(Windows, ClassesAreRegisteredOnceAndGiveProcedureAndExtraBytes) {
  // Static because the class procedure below is a plain function pointer, and a lambda converts to
  // one only if it captures nothing.
  static std::vector<UINT> seen;
  WNDCLASS wc;
  wc.lpszClassName = u"KivDialog";
  // Eight extra bytes hold two LONGs, at offsets 0 and 4. Offset 8 is the first one past the end.
  wc.cbWndExtra = 8;
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    seen.push_back(m);
    return DefWindowProc(h, m, w, l);
  };
  ASSERT_NE(RegisterClass(&wc), 0);
  wc.lpszClassName = u"kivdialog";
  EXPECT_EQ(RegisterClass(&wc), 0) << "class names do not depend on case";
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

  HWND hwnd = CreateWindowEx(0, u"KIVDIALOG", u"Settings", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
  ASSERT_NE(hwnd, 0u);
  EXPECT_EQ(seen, std::vector<UINT>{WM_CREATE});
  char16_t name[16];
  // The result is the length without the terminator, and the name comes back as it was registered,
  // not as it was spelled at creation.
  EXPECT_EQ(GetClassName(hwnd, name, 16), 9);
  EXPECT_EQ(std::u16string(name), u"KivDialog");
  EXPECT_EQ(SetWindowLong(hwnd, 4, 77), 0);
  EXPECT_EQ(GetWindowLong(hwnd, 4), 77);
  // 0 is also a valid stored value, so only the error code tells a bad offset from an empty slot.
  // It is cleared first so that an older error cannot pass for this one.
  SetLastError(0);
  EXPECT_EQ(GetWindowLong(hwnd, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  EXPECT_EQ(CreateWindowEx(0, u"NoSuchClass", u"", 0, 0, 0, 0, 0, 0, 0, 0, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
}

TEST_F(Windows, ControlsAreFoundByIdAndKeepTheirLongs) {
  HWND dialog = Make({});
  HWND ok = Make({}, dialog, 1);
  HWND cancel = Make({}, dialog, 2);
  EXPECT_EQ(GetDlgItem(dialog, 2), cancel);
  EXPECT_EQ(GetDlgCtrlID(ok), 1);
  EXPECT_EQ(GetParent(ok), dialog);
  EXPECT_EQ(GetDlgItem(dialog, 3), 0u);
  EXPECT_EQ(GetLastError(), ERROR_CONTROL_ID_NOT_FOUND);

  // SetWindowLong returns the previous value, here the id 1 that the control was created with.
  EXPECT_EQ(SetWindowLong(ok, GWL_ID, 10), 1);
  EXPECT_EQ(GetDlgItem(dialog, 10), ok);
  // The first child in the z-order with the id, after every change of the children or their ids.
  EXPECT_EQ(SetWindowLong(cancel, GWL_ID, 10), 2);
  // Both controls now have id 10. The older one still stands in front in the z-order, so it is the
  // one found.
  EXPECT_EQ(GetDlgItem(dialog, 10), ok);
  // Moving a window to the top changes the answer although no id changed, so a remembered lookup
  // has to notice a new order as well.
  ASSERT_TRUE(SetWindowPos(cancel, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_EQ(GetDlgItem(dialog, 10), cancel);
  // The control that was found last is destroyed; the lookup must go back to the remaining one and
  // not return a dead handle.
  ASSERT_TRUE(DestroyWindow(cancel));
  EXPECT_EQ(GetDlgItem(dialog, 10), ok);
  HWND newest = Make({}, dialog, 10);
  ASSERT_TRUE(SetWindowPos(newest, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_EQ(GetDlgItem(dialog, 10), newest);
  // Giving the front control another id uncovers the one behind it under 10, and the new id has to
  // work at once.
  EXPECT_EQ(SetWindowLong(newest, GWL_ID, 11), 10);
  EXPECT_EQ(GetDlgItem(dialog, 10), ok);
  EXPECT_EQ(GetDlgItem(dialog, 11), newest);
  EXPECT_EQ(SetWindowLongPtr(ok, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this)), 0);
  EXPECT_EQ(GetWindowLongPtr(ok, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(this));
  EXPECT_EQ(static_cast<DWORD>(GetWindowLong(ok, GWL_STYLE)) & WS_CHILD, WS_CHILD);
  EXPECT_EQ(static_cast<HWND>(GetWindowLong(ok, GWL_HWNDPARENT)), dialog);
}

// Every thread keeps its own answers: a thread finds its own dialog's controls while other
// threads ask for theirs under the same ids, and the answers stay right after those threads end.
TEST_F(Windows, ControlsAreFoundByIdOnEveryThread) {
  HWND dialog = Make({});
  HWND mine = Make({}, dialog, 7);
  EXPECT_EQ(GetDlgItem(dialog, 7), mine);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      HWND theirs = Make({});
      HWND control = Make({}, theirs, 7);
      // Asks for id 7 under two dialogs in turn, so an answer kept for one dialog must not be
      // given for the other. The repeats cover lookups that were already answered once.
      for (int k = 0; k < 3; ++k) {
        if (GetDlgItem(theirs, 7) != control) ++wrong;
        if (GetDlgItem(dialog, 7) != mine) ++wrong;
      }
      // Destroyed on the thread that created it; the id must then be gone from that thread's
      // answers too.
      DestroyWindow(theirs);
      if (GetDlgItem(theirs, 7) != 0) ++wrong;
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(GetDlgItem(dialog, 7), mine);
  // A control added after the other threads have ended must be found as well.
  HWND later = Make({}, dialog, 8);
  EXPECT_EQ(GetDlgItem(dialog, 8), later);
}

TEST_F(Windows, TextIsCutToTheBufferAndTitlesArePublished) {
  HWND hwnd = Make({}, 0, 0, WS_VISIBLE, u"Before");
  ASSERT_TRUE(SetWindowText(hwnd, u"Kiv Status Bar"));
  EXPECT_EQ(GetWindowTextLength(hwnd), 14);
  char16_t small[5];
  // The buffer of 5 takes four characters and the terminator, and the result counts the four.
  EXPECT_EQ(GetWindowText(hwnd, small, 5), 4);
  EXPECT_EQ(std::u16string(small), u"Kiv ");
  EXPECT_EQ(FindWindow(nullptr, u"Before"), 0u);
  // The title is found in other letter case, and the old title is no longer found.
  EXPECT_EQ(FindWindow(nullptr, u"KIV STATUS BAR"), hwnd);
  // The whole text, however long, also with a pair where a first short read would cut it.
  for (const std::u16string& text : {std::u16string(), std::u16string(61, u'a'), std::u16string(62, u'b'),
                                     std::u16string(63, u'c'), std::u16string(62, u'd') + u"\U0001F600",
                                     std::u16string(500, u'e')}) {
    // The lengths lie around 62 to 64 units, next to an empty and a long text. 62 letters and a
    // surrogate pair make 64 units, and a cut after 63 would fall between the halves of the pair.
    ASSERT_TRUE(SetWindowText(hwnd, text.c_str()));
    EXPECT_EQ(kiv::windows::WindowText(hwnd), text) << text.size();
  }
}

TEST_F(Windows, FindWindowMatchesMissingNamesAsAnyAndPrefersTheNewest) {
  HWND older = Make({}, 0, 0, 0, u"Twin");
  HWND newer = Make({}, 0, 0, 0, u"Twin");
  HWND child = Make({}, newer, 1, WS_VISIBLE, u"Twin");
  // Both titles match, and the newer window stands in front. The child has the same title and is
  // newer still, but it is not top-level.
  EXPECT_EQ(FindWindow(nullptr, u"Twin"), newer);
  EXPECT_EQ(FindWindow(u"KivTest", nullptr), newer);
  EXPECT_EQ(FindWindow(nullptr, nullptr), newer);
  EXPECT_EQ(FindWindow(nullptr, u""), 0u) << "an empty title is a title, not a wildcard";
  // Bringing the older window to the foreground also puts it first in the search order.
  ASSERT_TRUE(SetForegroundWindow(older));
  EXPECT_EQ(GetForegroundWindow(), older);
  EXPECT_EQ(FindWindow(nullptr, u"Twin"), older);
  EXPECT_NE(FindWindow(nullptr, u"Twin"), child) << "child windows are not top-level";
  DestroyWindow(older);
  // No other window moves up to the foreground when the one there is destroyed.
  EXPECT_EQ(GetForegroundWindow(), 0u);
  EXPECT_EQ(FindWindow(nullptr, u"Twin"), newer);
}

TEST_F(Windows, FocusMovesWithMessagesAndLeavesDisabledWindows) {
  HWND dialog = Make(journal.Proc("dialog"));
  HWND first = Make(journal.Proc("first"), dialog, 1);
  HWND second = Make(journal.Proc("second"), dialog, 2);
  journal.lines.clear();

  // SetFocus returns the window that had the focus before; 0 means that none had it.
  EXPECT_EQ(SetFocus(first), 0u);
  EXPECT_EQ(SetFocus(second), first);
  EXPECT_EQ(GetFocus(), second);
  // The window that loses the focus is told before the one that gets it. The first call has no
  // loser, so it adds just one line.
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"first:setfocus", "first:killfocus", "second:setfocus"}));

  journal.lines.clear();
  // EnableWindow returns whether the window was disabled before, so FALSE here and TRUE for the
  // call that enables it again.
  EXPECT_FALSE(EnableWindow(dialog, FALSE)) << "it was enabled";
  EXPECT_EQ(GetFocus(), 0u) << "disabling the parent takes the focus from its child";
  // The focused child loses the focus before the dialog hears that its state has changed.
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"second:killfocus", "dialog:enable"}));
  EXPECT_TRUE(EnableWindow(dialog, TRUE)) << "it was disabled";
  EXPECT_TRUE(IsWindowEnabled(dialog));

  HWND other = 0;
  std::thread([&] { other = Make({}); }).join();
  EXPECT_EQ(SetFocus(other), 0u) << "only windows of this thread take its focus";
}

TEST_F(Windows, VisibilityFollowsTheParents) {
  HWND dialog = Make({});
  HWND label = Make({}, dialog, 1);
  EXPECT_TRUE(IsWindowVisible(label));
  // ShowWindow returns the earlier visibility. The label is not changed itself: it counts as
  // hidden while its parent is, and shows again with it.
  EXPECT_TRUE(ShowWindow(dialog, SW_HIDE)) << "it was visible";
  EXPECT_FALSE(IsWindowVisible(label));
  EXPECT_FALSE(ShowWindow(dialog, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(label));
}

TEST_F(Windows, OnlyTheOwningThreadDestroysAWindow) {
  HWND hwnd = Make({});
  // Both start with values other than the expected ones, so the checks pass only if the thread
  // really wrote its results.
  BOOL destroyed = TRUE;
  DWORD error = 0;
  std::thread([&] {
    destroyed = DestroyWindow(hwnd);
    // The last error belongs to the thread that made the call, so it has to be read there.
    error = GetLastError();
  }).join();
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(error, ERROR_ACCESS_DENIED);
  EXPECT_TRUE(IsWindow(hwnd));
}

// The window's thread holds the procedure itself between calls: one replaced while it runs still
// finishes (its captures alive), and the next message reaches the new one, whichever thread
// replaced it.
TEST_F(Windows, AProcedureReplacedWhileItRunsFinishesAndTheNextMessageReachesTheNewOne) {
  std::vector<std::string> seen;
  HWND hwnd = Make({});
  // Makes a procedure that notes its line for one message and leaves the rest to DefWindowProc.
  // Different message numbers and lines show which procedure was in place.
  auto recorder = [&seen](UINT wanted, std::string line) {
    return [&seen, wanted, line](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == wanted) seen.push_back(line);
      return DefWindowProc(h, m, w, l);
    };
  };
  const std::string capture(64, 'c');  // on the heap: read after being freed, it would not be this
  kiv::windows::SetProc(hwnd, [&, capture](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m != WM_USER) return DefWindowProc(h, m, w, l);
    // Replaces the procedure that is running at this moment. The nested send already reaches the
    // new one, so "new" is noted before the old one goes on to read its captured string.
    kiv::windows::SetProc(h, recorder(WM_USER + 1, "new"));
    SendMessage(h, WM_USER + 1, 0, 0);
    seen.push_back("old " + capture);
    return 7;
  });
  // The old procedure still delivers its own result, although it was replaced halfway through.
  EXPECT_EQ(SendMessage(hwnd, WM_USER, 0, 0), 7);
  // The join makes sure that the replacement is done before the next message is sent.
  std::thread([&] { kiv::windows::SetProc(hwnd, recorder(WM_USER + 2, "set by another thread")); }).join();
  SendMessage(hwnd, WM_USER + 2, 0, 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"new", "old " + capture, "set by another thread"}));
}

// Answers the same for whatever message it gets, so its result cannot be mistaken for that of
// DefWindowProc.
LRESULT AnswersNine(HWND, UINT, WPARAM, LPARAM) { return 9; }

// A procedure made from each kind of callable answers as it does, or is empty; a window given an
// empty one answers as DefWindowProc (WM_GETTEXTLENGTH: its title's length).
TEST_F(Windows, ProceduresFromEveryKindOfCallableAnswerOrAreEmpty) {
  using Proc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
  const struct {
    const char* kind;
    kiv::windows::WindowProc proc;
    // No callable in the table answers 0, which leaves that value free to mark the empty ones.
    LRESULT answer;  // 0: empty
    // Set only for a bare class procedure. The same function wrapped in std::function answers 9 as
    // well but has no plain pointer.
    WNDPROC plain;
  } cases[] = {
      {"class procedure", &AnswersNine, 9, &AnswersNine},
      {"null class procedure", static_cast<WNDPROC>(nullptr), 0, nullptr},
      {"nothing", nullptr, 0, nullptr},
      {"empty std::function", Proc(), 0, nullptr},
      {"std::function", Proc(&AnswersNine), 9, nullptr},
      {"lambda with captures",
       [text = std::string(7, 'x')](HWND, UINT, WPARAM, LPARAM) { return static_cast<LRESULT>(text.size()); }, 7,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(static_cast<bool>(c.proc), c.answer != 0);
    EXPECT_EQ(c.proc.Plain(), c.plain);
    // A copy has to answer like its source, including one that holds captured data.
    const kiv::windows::WindowProc copy = c.proc;
    if (c.answer != 0) {
      EXPECT_EQ(copy(0, WM_USER, 0, 0), c.answer);
    }
    const HWND hwnd = Make(c.proc, 0, 0, WS_VISIBLE, u"four");
    // Callables answer 9 or 7 for this message as for others. With an empty procedure the answer
    // is 4, the length of the title "four".
    EXPECT_EQ(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0), c.answer != 0 ? c.answer : 4);
  }
}

// What another thread changes of a window is what its own thread reads next.
TEST_F(Windows, ChangesMadeOnAnotherThreadAreSeenByTheWindowsThread) {
  HWND dialog = Make({}, 0, 0, WS_VISIBLE | WS_POPUP);
  HWND edit = Make({}, dialog, 10);
  std::thread([&] {  // changes that send nothing (the window's thread is waiting for this one)
    // Clears the visible bit and sets the disabled one in a single write. The checks below read
    // the window through several functions, each of which must see the new state.
    SetWindowLong(edit, GWL_STYLE, static_cast<LONG>((GetWindowLong(edit, GWL_STYLE) & ~WS_VISIBLE) | WS_DISABLED));
    SetWindowLong(edit, GWL_ID, 20);
  }).join();
  EXPECT_FALSE(IsWindowEnabled(edit));
  EXPECT_EQ(GetDlgCtrlID(edit), 20);
  EXPECT_EQ(GetDlgItem(dialog, 20), edit);
  EXPECT_EQ(GetWindowLong(edit, GWL_STYLE) & (WS_VISIBLE | WS_DISABLED), static_cast<LONG>(WS_DISABLED));
  EXPECT_EQ(GetParent(edit), dialog);
  EXPECT_TRUE(IsChild(dialog, edit));
  // Takes the child along. Its handle then names no window, so asking for its parent gives 0 and
  // it is nobody's child.
  DestroyWindow(dialog);
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(GetParent(edit), HWND(0));
  EXPECT_FALSE(IsChild(dialog, edit));
}

TEST_F(Windows, NestedModalLoopsEndInnermostFirstWithTheirResults) {
  HWND owner = Make({});
  std::vector<std::string> order;
  // Declared before the inner window because that procedure refers to it; it gets its value before
  // any WM_USER is handled.
  HWND outer = 0;
  HWND inner = Make([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER) {
      // Ends the outer dialog while its loop is still stuck below the inner one. The result 9 has
      // to be kept until the inner loop has returned 5.
      EndDialog(outer, 9);  // the outer loop ends only after the inner one
      EndDialog(h, 5);
    }
    return DefWindowProc(h, m, w, l);
  }, 0, 0, WS_POPUP);
  outer = Make([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER) {
      // By now the outer loop has disabled its owner, so this notes 0.
      order.push_back("owner enabled=" + std::to_string(IsWindowEnabled(owner)));
      PostMessage(inner, WM_USER, 0, 0);
      // Runs a second loop inside the outer window's procedure, with the outer window as its
      // owner. The message posted just before is waiting in the queue and starts the inner
      // dialog's ending.
      order.push_back("inner=" + std::to_string(kiv::modal::RunModalLoop(inner, h)));
      // The inner loop has enabled its owner again before returning, so this notes 1.
      order.push_back("outer enabled=" + std::to_string(IsWindowEnabled(h)));
    }
    return DefWindowProc(h, m, w, l);
  }, 0, 0, WS_POPUP);
  // Posted before the loop starts, since RunModalLoop does not return until the dialog has ended.
  PostMessage(outer, WM_USER, 0, 0);
  EXPECT_EQ(kiv::modal::RunModalLoop(outer, owner), 9);
  EXPECT_EQ(order, (std::vector<std::string>{"owner enabled=0", "inner=5", "outer enabled=1"}));
  EXPECT_TRUE(IsWindowEnabled(owner));
  // Neither window is destroyed by the test itself: both are gone once their loops have ended.
  EXPECT_FALSE(IsWindow(inner));
  EXPECT_FALSE(IsWindow(outer));
}

TEST_F(Windows, AModalLoopDispatchesAMessageAsItsFilterLeftIt) {
  std::vector<WPARAM> seen;
  HWND dialog = Make([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER) {
      seen.push_back(w);
      EndDialog(h, 4);
    }
    return DefWindowProc(h, m, w, l);
  }, 0, 0, WS_POPUP);
  PostMessage(dialog, WM_USER, 1, 0);
  // As a PreTranslateMessage may change a key and leave it to be dispatched.
  EXPECT_EQ(kiv::modal::RunModalLoop(dialog, 0, [](MSG& msg) {
              // The filter gets the message by reference, so wParam 1 becomes 2. Returning false
              // leaves the message to be dispatched, and the window must see the 2.
              msg.wParam += 1;
              return false;
            }),
            4);
  EXPECT_EQ(seen, std::vector<WPARAM>{2});
}

TEST_F(Windows, QuitEndsModalLoopAndReachesTheOuterLoop) {
  HWND dialog = Make({}, 0, 0, WS_POPUP);
  // The quit is pending before the loop begins. The loop gives up with -1 but must leave the quit
  // for the loop around it, where GetMessage returns 0 with the exit code 3 in wParam.
  PostQuitMessage(3);
  EXPECT_EQ(kiv::modal::RunModalLoop(dialog, 0), -1);
  MSG msg;
  EXPECT_EQ(GetMessage(&msg, 0, 0, 0), 0);
  EXPECT_EQ(msg.wParam, 3u);
}

}  // namespace

namespace {

// The window's thread and another change one style bit of one window at the same moment, both to
// the same state, round after round: the window always ends in that state (a change made without
// the table's lock beside one made under it could lose one of them).
TEST_F(Windows, TwoThreadsChangingOneWindowAtOnceLeaveTheLastCallsState) {
  // Pairs a call that switches one style bit with a way to read that bit back, so both calls go
  // through the same rounds.
  struct Case {
    const char* name;
    std::function<void(HWND, bool)> set;
    std::function<bool(HWND)> get;
  };
  const Case cases[] = {
      {"EnableWindow", [](HWND h, bool on) { EnableWindow(h, on ? TRUE : FALSE); },
       [](HWND h) { return IsWindowEnabled(h) != FALSE; }},
      {"ShowWindow", [](HWND h, bool on) { ShowWindow(h, on ? SW_SHOW : SW_HIDE); },
       [](HWND h) { return (GetWindowLong(h, GWL_STYLE) & WS_VISIBLE) != 0; }},
  };
  constexpr int kRounds = 3000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kiv::windows::WindowOptions options;
    options.className = u"KivTest";
    const HWND hwnd = kiv::windows::Create(options);
    ASSERT_NE(hwnd, 0u);
    // The two counters keep the threads in step: round lets the other thread start round r, and
    // done reports that its change is finished. Both start at -1, so round 0 has to be announced
    // too.
    std::atomic<int> round{-1};
    std::atomic<int> done{-1};
    std::thread other([&] {
      for (int r = 0; r < kRounds; ++r) {
        while (round.load() < r) std::this_thread::yield();
        // Even rounds switch the bit off and odd ones on, in both threads. The state changes from
        // round to round, so a lost change shows as the state of the round before.
        c.set(hwnd, r % 2 == 1);
        done.store(r);
      }
    });
    int wrong = 0;
    for (int r = 0; r < kRounds; ++r) {
      // Announced before this thread's own change, so that the two changes can overlap.
      round.store(r);
      c.set(hwnd, r % 2 == 1);
      // The other thread's change tells this window of it: its message is handled meanwhile.
      MSG msg;
      while (done.load() < r) PeekMessage(&msg, 0, 0, 0, PM_REMOVE);
      // Read only after both changes of the round are complete. As both asked for the same state,
      // there is one right answer whichever came last.
      if (c.get(hwnd) != (r % 2 == 1)) ++wrong;
    }
    // The thread uses the counters and the window by reference, so it has to end before they go.
    other.join();
    EXPECT_EQ(wrong, 0) << "rounds whose window did not end in the state both threads set";
    DestroyWindow(hwnd);
  }
}

}  // namespace
