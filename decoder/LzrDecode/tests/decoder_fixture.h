// A fresh decoder on a throw-away terminal machine, with the default options (EAN/UPC only
// unless a test changes the mask) and a clock that stands still.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "../../../platform/tests/temp_machine.h"
#include "decoder.h"
#include "symbols.h"
#include "vmx/device.h"

namespace kiv::lzr::testing {

struct Read {
  std::int32_t code = 0;
  std::string text;
  std::ptrdiff_t start = -1;  // SymbolStart and SymbolEnd as element indexes
  std::ptrdiff_t end = -1;
};

// A case of a symbology's check options: what the symbol carries, CHKD, CHKCH, and the read
// expected (text empty when none).
struct CheckCase {
  std::string printed;
  std::uint8_t chkd;
  std::uint8_t chkch;
  std::int32_t code;
  std::string text;
};

class DecoderTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=terminal\ncodepage=932\n");
    MakeDir("device");
    kiv::vmx::Reset();
    options_ = DefaultLzrOptions();
    options_.readCode = 0x3C;
    Fresh();
  }

  void TearDown() override {
    decoder_.reset();
    kiv::vmx::Reset();
    TempMachine::TearDown();
  }

  // A new decoder (the library entry runs again: registry values, log, learning).
  void Fresh() {
    decoder_ = std::make_unique<Decoder>();
    decoder_->tickCount = [] { return std::uint32_t{1000}; };
    decoder_->SetOption(&options_);
  }

  // Sets the code mask and rebuilds the decoder lists.
  void UseCodes(std::uint32_t mask) {
    options_.readCode = mask;
    decoder_->SetOption(&options_);
  }

  // Leaves only learning's second set to read: every main-set decoder reads nothing.
  void SecondSetOnly() {
    for (std::size_t i = 0; i < decoder_->listCount; ++i)
      decoder_->mainList[i] = [](Decoder&, const Element*, const Element*, const ReadBuffer&) { return 0u; };
    options_.learning = 1;
  }

  // Sets a DWORD value under the laser driver's key.
  void SetLaserValue(const char16_t* name, std::uint32_t value);
  void SetLaserString(const char16_t* name, const std::u16string& value);

  Read Decode(const Widths& w, std::uint16_t filterSwitch = 0, std::uint16_t marginCount = 50,
              std::uint16_t filterWidth = 80);
  Read DecodeHw(const Widths& w);
  Read Collect(const Widths& w, const std::function<std::int32_t(const ReadBuffer&)>& request);

  // Runs body with the test's code mask, then with every code on, as a terminal reads by default.
  void ForOwnCodesAndEveryCode(const std::function<void()>& body);

  // Reads each case's scan forwards and backwards with its check options set in the record,
  // with the test's code mask and with every code on.
  void ExpectCheckCases(Symbology s, const std::vector<CheckCase>& cases,
                        const std::function<Widths(const std::string&)>& scan);

  // Reads the scan forwards and backwards by the plain pass, then by learning's second set
  // alone (SecondSetOnly), with the test's code mask and with every code on.
  void ExpectReadByBothSets(const Widths& w, std::int32_t code, const std::string& text);

  Decoder& d() { return *decoder_; }

  LzrOptions options_{};
  std::unique_ptr<Decoder> decoder_;
  std::array<std::uint8_t, 100> data_{};
  std::uint16_t length_ = 0;
};

}  // namespace kiv::lzr::testing
