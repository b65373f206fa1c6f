/*
 * Checks the calls that store the taskbar's auto-hide and on-top settings in the registry and
 * notify the bar. The fixture creates a window with the class name HHTaskBar, which records the
 * setting-change messages it receives, and reads the stored values directly from the registry. A
 * marker value stands for "leave as is" on input and for "nothing stored" in the fixture's own
 * reader.
 */
#include "common/kiv_taskbar.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/machine/machine.h"
#include "platform/windows/messages.h"
#include "platform/registry/registry.h"
#include "platform/windows/windows.h"

using namespace kiv::cmn;

namespace {

using namespace win;

class KivTaskbar : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so it needs a string of its own to
    // modify.
    std::string tmpl = (std::filesystem::temp_directory_path() / "kivtaskbar-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    kiv::machine::Use(root_);
    kiv::windows::WindowOptions options;
    options.className = u"HHTaskBar";
    options.proc = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_WININICHANGE) changes_.push_back({w, l});
      return DefWindowProc(h, m, w, l);
    };
    ASSERT_NE(kiv::windows::Create(options), 0u);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  // The 4-byte value under the key; kTaskbarUnchanged when it is absent.
  static DWORD Stored(const char16_t* subKey) {
    HKEY key = 0;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return kTaskbarUnchanged;
    // Starts as the marker, so a key without the value also reads as absent.
    DWORD value = kTaskbarUnchanged, size = sizeof value;
    RegQueryValueEx(key, u"Default", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return value;
  }

  struct Change {
    WPARAM wParam;
    LPARAM lParam;
  };
  std::filesystem::path root_;
  std::vector<Change> changes_;
};

constexpr char16_t kAutoHide[] = u"SOFTWARE\\MICROSOFT\\Shell\\AutoHide";
constexpr char16_t kOnTop[] = u"SOFTWARE\\MICROSOFT\\Shell\\OnTop";

TEST_F(KivTaskbar, UnchangedMarkerWritesNothing) {
  EXPECT_EQ(Taskbar_SetAutoHide(kTaskbarUnchanged), kTaskbarUnchanged);
  EXPECT_EQ(Taskbar_SetOnTop(kTaskbarUnchanged), kTaskbarUnchanged);
  EXPECT_EQ(Stored(kAutoHide), kTaskbarUnchanged);
  DWORD value = 77;
  EXPECT_EQ(Taskbar_GetAutoHide(&value), 1);
  EXPECT_EQ(value, 77u) << "no value: the output stays";
}

TEST_F(KivTaskbar, HideAndResetRestoreTheBarAndTellIt) {
  EXPECT_EQ(Taskbar_SetOnTop(1), 0u) << "no previous value";
  DWORD autoHide = 5, onTop = 5;
  // Hiding turns auto-hide on and on-top off, and hands back the earlier values: 0 for the one
  // never stored, 1 for the one set above.
  Taskbar_Hide(&autoHide, &onTop);
  EXPECT_EQ(autoHide, 0u);
  EXPECT_EQ(onTop, 1u);
  EXPECT_EQ(Stored(kAutoHide), 1u);
  EXPECT_EQ(Stored(kOnTop), 0u);
  DWORD now = 0;
  EXPECT_EQ(Taskbar_GetAutoHide(&now), 1);
  EXPECT_EQ(now, 1u);

  Taskbar_Reset(autoHide, kTaskbarUnchanged);
  EXPECT_EQ(Stored(kAutoHide), 0u);
  EXPECT_EQ(Stored(kOnTop), 0u) << "the marker left on-top as it was";
  // Two messages are expected from the whole sequence of SetOnTop, Hide and Reset.
  ASSERT_EQ(changes_.size(), 2u);
  for (const auto& c : changes_) {
    EXPECT_EQ(c.wParam, 0u);
    EXPECT_EQ(c.lParam, 5000);
  }
}

}  // namespace
