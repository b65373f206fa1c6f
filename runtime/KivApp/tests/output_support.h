// The output manager of an application INI, read as the screen reads it at its start.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "kivapp/kiv_ini.h"
#include "kivapp/kiv_output.h"

namespace kiv::app::testing {

inline std::unique_ptr<CKivOutputMan> ReadOutputs(const char16_t* applicationIni, KivScreen* screen) {
  CKivIni ini;
  EXPECT_EQ(ini.Open(applicationIni), 1);
  auto outputs = std::make_unique<CKivOutputMan>();
  outputs->ReadSpec(ini, u"OUTPUT");
  outputs->SetWindow(screen);
  // Bounds for a server on this host; the usual ones are tested on their own.
  outputs->SetRealtimeTimeouts({2000, 2000});
  return outputs;
}

}  // namespace kiv::app::testing
