// A terminal machine per test, with the wall clock fixed where a test names the day, and the
// library's last error cleared.
#pragma once

#include <string>

#include "../../../platform/tests/temp_machine.h"
#include "platform/clock/clock.h"
#include "platform/text/text.h"
#include "qdcmn/qdcmn.h"

class QdcmnTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=terminal\n");
    QDError_SetError(0);
    QDError_SetMessageFile(u"");
  }
  void TearDown() override {
    QDError_SetError(0);
    QDError_SetMessageFile(u"");
    TempMachine::TearDown();
  }
  void StartAt(const char* localTime) { ASSERT_TRUE(kiv::clock::SetLocalStart(localTime)); }
};

inline std::string U8(const char16_t* text) { return kiv::text::Utf16ToUtf8(text); }
