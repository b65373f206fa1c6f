// A terminal machine per test with a fresh device, and the transport de-initialised around it.
#pragma once

#include "../../../platform/tests/temp_machine.h"
#include "prnlib/prnlib.h"
#include "termsys/device.h"

class PrnlibTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=terminal\n");
    kiv::termsys::Reset();
    PRNDeinit(0);
  }
  void TearDown() override {
    PRNDeinit(0);
    kiv::clock::UseReal();
    TempMachine::TearDown();
  }
};
