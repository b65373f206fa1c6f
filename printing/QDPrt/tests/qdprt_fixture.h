// A terminal machine per test with a fresh device; the printer closed around each test.
#pragma once

#include <cstring>
#include <string>

#include "../../prnlib/tests/prnlib_fixture.h"
#include "printer_sim.h"
#include "qdcmn/qdcmn.h"
#include "qdprt/qdprt.h"

class QdprtTest : public PrnlibTest {
 protected:
  void SetUp() override {
    PrnlibTest::SetUp();
    // Clears the recorded error, so an error left by an earlier test cannot reach a check of
    // QDError_GetError.
    QDError_SetError(0);
  }
  void TearDown() override {
    // Runs even when a failed ASSERT ends the test early.
    QDPrt_Close(open_);
    open_ = nullptr;
    PrnlibTest::TearDown();
  }
  static QdPrtWlanParams Wlan(int port, int receiveTimeout = 30) {
    QdPrtWlanParams params{receiveTimeout, {}, port};
    std::u16string_view(u"127.0.0.1").copy(params.address, 9);
    return params;
  }
  QdPrtPrinter* OpenWlan(int family, int port, int receiveTimeout = 30) {
    const QdPrtWlanParams params = Wlan(port, receiveTimeout);
    // The previous pointer is overwritten without a close, so a test that opens twice closes the
    // first printer itself.
    open_ = QDPrt_Open(3, family, &params);
    return open_;
  }
  QdPrtPrinter* open_ = nullptr;
};
