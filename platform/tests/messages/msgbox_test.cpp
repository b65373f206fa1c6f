#include "platform/windows/msgbox.h"

#include <gtest/gtest.h>

#include "msg_test_support.h"

namespace {

using namespace win;

class MessageBoxes : public kivtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    log_ = root_ / "boxes.log";
    ::setenv("KIV_MSGBOX_LOG", log_.c_str(), 1);
    ::unsetenv("KIV_MSGBOX_ANSWERS");
  }
  void TearDown() override {
    ::unsetenv("KIV_MSGBOX_LOG");
    ::unsetenv("KIV_MSGBOX_ANSWERS");
    MachineTest::TearDown();
  }
  std::filesystem::path log_;
};

TEST_F(MessageBoxes, AnswerIsTheScriptedButtonOrTheDefault) {
  struct Case {
    const char* script;  // nullptr: no script
    UINT type;
    int expected;
  };
  const Case cases[] = {
      {nullptr, MB_OK, IDOK},
      {nullptr, MB_YESNO, IDYES},
      {nullptr, MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {nullptr, MB_YESNO | MB_DEFBUTTON3, IDYES},  // no third button: the first
      {"IDNO", MB_YESNO, IDNO},
      {"no", MB_YESNO, IDNO},
      {"7", MB_YESNO, IDNO},
      {"IDRETRY", MB_YESNO | MB_DEFBUTTON2, IDNO},  // not one of its buttons: the default
      {"IDCONTINUE", MB_CANCELTRYCONTINUE, IDCONTINUE},
  };
  for (const Case& c : cases) {
    if (c.script)
      ::setenv("KIV_MSGBOX_ANSWERS", c.script, 1);
    else
      ::unsetenv("KIV_MSGBOX_ANSWERS");
    EXPECT_EQ(MessageBox(0, u"t", u"c", c.type), c.expected) << (c.script ? c.script : "-") << " " << c.type;
  }
  EXPECT_EQ(MessageBox(0, u"t", u"c", 7), 0) << "no such layout";
}

TEST_F(MessageBoxes, ScriptedAnswersAreTakenInTurnAndEveryBoxIsRecorded) {
  ::setenv("KIV_MSGBOX_ANSWERS", "IDNO, IDOK", 1);
  EXPECT_EQ(MessageBox(0, u"Delete the \"data\"?\r\nSure", u"Kiv", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(MessageBox(0, u"Done", nullptr, MB_OK | MB_ICONINFORMATION), IDOK);
  EXPECT_EQ(MessageBox(0, u"Retry?", u"Kiv", MB_RETRYCANCEL | MB_DEFBUTTON2), IDCANCEL);
  EXPECT_EQ(kivtest::ReadFile(log_),
            "MessageBox caption=\"Kiv\" text=\"Delete the \\\"data\\\"?\\r\\nSure\" buttons=YES,NO icon=QUESTION "
            "default=YES answer=NO (scripted)\n"
            "MessageBox caption=\"Error\" text=\"Done\" buttons=OK icon=INFORMATION default=OK answer=OK (scripted)\n"
            "MessageBox caption=\"Kiv\" text=\"Retry?\" buttons=RETRY,CANCEL default=CANCEL answer=CANCEL\n");
}

}  // namespace
