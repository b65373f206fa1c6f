// A terminal machine per test with a fresh device, and the transport de-initialised around it.
#pragma once

#include "../../../platform/tests/temp_machine.h"
#include "platform/registry/registry.h"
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
  // A tuning value of the transport, read at the next init.
  static void SetTuning(const char16_t* name, win::DWORD value) {
    win::HKEY key = 0;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\NELVO\\PRNLIB", 0, nullptr, 0, win::KEY_WRITE,
                                  nullptr, &key, nullptr),
              0);
    win::RegSetValueEx(key, name, 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&value), sizeof value);
    win::RegCloseKey(key);
  }
};
