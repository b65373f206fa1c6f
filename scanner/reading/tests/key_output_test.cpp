#include "lzrreading/key_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../../platform/tests/temp_machine.h"
#include "lzrreading/read_format.h"
#include "platform/windows/clipboard.h"
#include "platform/windows/keyboard.h"

namespace {

using kiv::keyboard::Event;
using kiv::keyboard::Layout;
using win::KEYEVENTF_KEYUP;
using win::KEYEVENTF_SILENT;

class KeyOutput : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    kiv::keyboard::Reset();
  }
  void TearDown() override {
    kiv::keyboard::Reset();
    TempMachine::TearDown();
  }
};

// One typed key: the Windows key let go, the key pressed (silent) and released, Shift around it.
std::vector<Event> Typed(win::BYTE key, bool shift) {
  std::vector<Event> e{{0x5B, 0, KEYEVENTF_KEYUP}};
  if (shift) e.push_back({0x10, 0, KEYEVENTF_SILENT});
  e.push_back({key, 0, KEYEVENTF_SILENT});
  e.push_back({key, 0, KEYEVENTF_KEYUP});
  if (shift) e.push_back({0x10, 0, KEYEVENTF_KEYUP});
  return e;
}

TEST_F(KeyOutput, CharactersBecomeKeysByTheLayout) {
  struct Row {
    std::uint8_t ch;
    Layout layout;
    win::BYTE key;
    bool shift;
  };
  for (const Row& r : {Row{'a', Layout::Us, 'A', false}, Row{'A', Layout::Us, 'A', true}, Row{'7', Layout::Us, '7', false},
                       Row{'\r', Layout::Us, 0x0D, false}, Row{'"', Layout::Us, 0xDE, true},
                       Row{'"', Layout::Japanese, 0x32, true}, Row{'^', Layout::Japanese, 0xBB, false}}) {
    kiv::keyboard::ClearJournal();
    kiv::lzr::SendCharKey(r.ch, r.layout);
    EXPECT_EQ(kiv::keyboard::Journal(), Typed(r.key, r.shift)) << r.ch;
  }
  kiv::keyboard::ClearJournal();
  kiv::lzr::SendCharKey(0x80, Layout::Us);
  kiv::lzr::SendCharKey(0xB1, Layout::Us);
  EXPECT_TRUE(kiv::keyboard::Journal().empty()) << "bytes of 0x80 and above are not typed";
}

TEST_F(KeyOutput, ClipboardTakesTheTextAndTheTerminatorIsTyped) {
  const std::string read = "AB-1\r\n";
  ASSERT_EQ(kiv::lzr::ClipboardOutput(0, reinterpret_cast<const std::uint8_t*>(read.data()), 6, 2, Layout::Us),
            kiv::lzr::kOk);
  const auto text = kiv::clipboard::Read(win::CF_UNICODETEXT);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, std::string("A\0B\0-\0001\0\0\0", 10)) << "UTF-16 with its terminating zero, no CR LF";
  std::vector<Event> expected{{0x11, 0, KEYEVENTF_SILENT}, {'V', 0, KEYEVENTF_SILENT}, {'V', 0, KEYEVENTF_KEYUP},
                              {0x11, 0, KEYEVENTF_KEYUP}};
  for (win::BYTE key : {0x0D, 0x0A}) {
    const auto typed = Typed(key, false);
    expected.insert(expected.end(), typed.begin(), typed.end());
  }
  EXPECT_EQ(kiv::keyboard::Journal(), expected);
}

TEST_F(KeyOutput, AClipboardHeldElsewhereLosesTheReadWithoutTyping) {
  ASSERT_TRUE(win::OpenClipboard(0));  // held open: a second open fails
  const std::string read = "X\r";
  EXPECT_EQ(kiv::lzr::ClipboardOutput(0, reinterpret_cast<const std::uint8_t*>(read.data()), 2, 0, Layout::Us),
            kiv::lzr::kResourceMissing);
  win::CloseClipboard();
  EXPECT_TRUE(kiv::keyboard::Journal().empty());
}

}  // namespace
