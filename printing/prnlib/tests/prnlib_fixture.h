// A terminal machine per test with a fresh device, and the transport de-initialised around it.
#pragma once

#include <string>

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
  // A second-family printer's status answer over the open connection (ENQ, 11 bytes back).
  static std::string Status() {
    const win::BYTE enq = 0x05;
    int sent = 0, received = 0;
    EXPECT_EQ(PRNSend(&enq, 1, &sent), 0);
    win::BYTE answer[11] = {};
    EXPECT_EQ(PRNReceive(answer, 11, &received), 0);
    return std::string(reinterpret_cast<char*>(answer), static_cast<std::size_t>(received));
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
