#include "validate.h"

#include <cstring>
#include <initializer_list>

#include "option_tables.h"
#include "lzr/lzr_driver.h"

namespace kiv::lzrmw {
namespace {

using lzr::LzrCodeOption;
using lzr::Symbology;

// Bytes a caller may never change: fixed lengths and checks, unused output forms, the reserved
// groups and byte 203.
constexpr std::initializer_list<std::size_t> kFixedBytes{17, 18, 21, 23, 24, 27, 29, 30, 35, 36, 43, 49, 55, 67, 73,
                                                         57, 63, 75, 77, 78, 80, 81, 83, 84, 86, 87, 95, 96, 98, 99,
                                                         91, 92, 93, 103, 104, 105, 203};
constexpr std::size_t kReservedFirst = 106, kReservedEnd = 196;
// Symbologies whose CHKD must lie in their selectable list.
constexpr std::initializer_list<std::size_t> kListedChkd{2, 3, 4, 5, 8, 9};

class Check {
 public:
  Check(lzr::LzrOptions& w, const lzr::LzrOptions& r, const ValidationLimits& l) : w_(w), r_(r), l_(l) {}

  bool refused() const { return refused_; }

  std::uint32_t Mask() const { return w_.readCode & 0x1FFFF; }
  bool Enabled(std::size_t k) const { return (Mask() & (1u << k)) != 0; }
  std::uint8_t Min(std::size_t k) const { return static_cast<std::uint8_t>(l_.lengths[2 * k]); }
  std::uint32_t Max(std::size_t k) const { return l_.lengths[2 * k + 1]; }
  LzrCodeOption& Code(std::size_t k) { return w_.codes[k]; }

  // A disabled symbology's record follows the reference; that refuses something only when the
  // caller had changed it.
  void RestoreCode(std::size_t k) {
    if (std::memcmp(&w_.codes[k], &r_.codes[k], sizeof(LzrCodeOption)) == 0) return;
    w_.codes[k] = r_.codes[k];
    refused_ = true;
  }
  void RestoreMask() {
    w_.readCode = r_.readCode;
    refused_ = true;
  }
  template <class T>
  void Field(T lzr::LzrOptions::*field, bool bad) {
    if (!bad) return;
    w_.*field = r_.*field;
    refused_ = true;
  }

  // MIN and MAX between lower and the registry maximum, MAX not below MIN.
  bool LengthsBad(std::size_t k, std::uint32_t lower) {
    const LzrCodeOption& c = Code(k);
    return c.min < lower || c.min > Max(k) || c.max < lower || c.max > Max(k) || c.max < c.min;
  }

  // Code 39, NW-7, interleaved 2 of 5: a shorter minimum is allowed only when the code is the
  // only one enabled; otherwise a too short minimum also costs the caller the whole mask.
  void SingleCodeLengths(std::size_t k, std::uint32_t singleLower, bool othersBad) {
    if (!Enabled(k)) {
      RestoreCode(k);
      return;
    }
    const bool alone = Mask() == (1u << k);
    const std::uint8_t offeredMin = Code(k).min;
    if (LengthsBad(k, alone ? singleLower : Min(k)) || othersBad) RestoreCode(k);
    if (offeredMin < Min(k) && !alone) RestoreMask();
  }

  void Lengths(std::size_t k, bool othersBad) {
    if (!Enabled(k)) RestoreCode(k);
    else if (LengthsBad(k, Min(k)) || othersBad) RestoreCode(k);
  }

  void Checked(std::size_t k, bool bad) {
    if (!Enabled(k)) RestoreCode(k);
    else if (bad) RestoreCode(k);
  }

 private:
  lzr::LzrOptions& w_;
  const lzr::LzrOptions& r_;
  const ValidationLimits& l_;
  bool refused_ = false;
};

bool ChkdBad(const LzrCodeOption& c, std::size_t k) { return !ChkdSelectable(k, c.chkd); }

std::int32_t Signed(std::uint32_t v) { return static_cast<std::int32_t>(v); }

}  // namespace

std::int32_t ValidateOptions(lzr::LzrOptions& w, lzr::LzrCustomise& wc, const lzr::LzrOptions& r,
                             const lzr::LzrCustomise& rc, const ValidationLimits& limits) {
  auto* wb = reinterpret_cast<std::uint8_t*>(&w);
  const auto* rb = reinterpret_cast<const std::uint8_t*>(&r);
  for (std::size_t at : kFixedBytes) wb[at] = rb[at];
  std::memcpy(wb + kReservedFirst, rb + kReservedFirst, kReservedEnd - kReservedFirst);
  for (std::size_t k : kListedChkd) {
    std::uint32_t only = 0;
    ChkdSelectable(k, 0, &only);
    if (only <= 0xFF) w.codes[k].chkd = static_cast<std::uint8_t>(only);
  }

  Check c(w, r, limits);
  const auto code = [&c](std::size_t k) -> LzrCodeOption& { return c.Code(k); };
  const auto k = [](Symbology s) { return static_cast<std::size_t>(s); };

  c.SingleCodeLengths(k(Symbology::Code39), 1,
                      code(0).outFormat > 3 || code(0).chkd > 1 || code(0).chkch > 1);
  c.SingleCodeLengths(k(Symbology::Nw7), 1, code(1).outFormat > 1 || code(1).chkd > 1 || code(1).chkch > 1);
  c.Checked(k(Symbology::WpcAddon), code(2).outFormat > 1 || ChkdBad(code(2), 2));
  c.Checked(k(Symbology::Wpc), (code(3).outFormat > 1 && code(3).outFormat != 14) || ChkdBad(code(3), 3));
  c.Checked(k(Symbology::UpcEAddon), code(4).outFormat > 1 || code(4).chkch > 1 || ChkdBad(code(4), 4));
  c.Checked(k(Symbology::UpcE), code(5).outFormat > 2 || code(5).chkch > 1 || ChkdBad(code(5), 5));
  c.Lengths(k(Symbology::Industrial2of5), code(6).chkd > 1 || code(6).chkch > 1);
  c.SingleCodeLengths(k(Symbology::Interleaved2of5), 2, code(7).chkd > 1 || code(7).chkch > 1);
  c.Lengths(k(Symbology::Code93), ChkdBad(code(8), 8));
  c.Lengths(k(Symbology::Code128), ChkdBad(code(9), 9));
  c.Lengths(k(Symbology::Msi), code(10).chkch > 1 || ChkdBad(code(10), 10));
  c.Lengths(k(Symbology::Iata2of5), code(11).chkd > 4);
  // IATA with a check of kind 2 or 3 has a fixed length, whatever the mask.
  if (code(11).chkd == 2 || code(11).chkd == 3) {
    code(11).min = 15;
    code(11).max = 17;
  }
  for (Symbology s : {Symbology::DataBar14, Symbology::DataBarLimited, Symbology::DataBar14Stacked})
    if (c.Enabled(k(s)) && code(k(s)).outFormat > 1) c.RestoreCode(k(s));
  c.Lengths(k(Symbology::DataBarExpanded), false);
  c.Lengths(k(Symbology::DataBarExpandedStacked), false);

  using O = lzr::LzrOptions;
  const std::int32_t cmpLow = limits.cmpChkFlag ? 0 : 1;
  c.Field(&O::readMode, w.readMode > 5);
  c.Field(&O::gain, w.gain > 3 && w.gain != 128);
  c.Field(&O::buzzer, w.buzzer > 1);
  c.Field(&O::ledCtrl, w.ledCtrl > 2);
  c.Field(&O::outBuff, w.outBuff == 1 || w.outBuff > 4);
  c.Field(&O::endCode, w.endCode > 4);
  c.Field(&O::multiStep, w.multiStep > 1);
  c.Field(&O::cmpCnt, Signed(w.cmpCnt) < cmpLow || Signed(w.cmpCnt) > 9);
  c.Field(&O::readCnt, Signed(w.readCnt) < 1 || Signed(w.readCnt) > 9);
  c.Field(&O::scanTime, Signed(w.scanTime) < 1 || Signed(w.scanTime) > 9);
  c.Field(&O::filterMode, w.filterMode > 3);
  c.Field(&O::filterCnt, w.filterCnt == 0 || w.filterCnt > 8);
  c.Field(&O::vibrator, w.vibrator > 1);
  c.Field(&O::key, w.key > 511);
  c.Field(&O::swing, w.swing > 3);
  c.Field(&O::focus, w.focus > 1);
  c.Field(&O::notification, w.notification > 3);
  c.Field(&O::level, w.level > 1);
  c.Field(&O::learning, w.learning > 1);

  bool refused = c.refused();
  if (wc.barWidth > 8) {
    wc.barWidth = rc.barWidth;
    refused = true;
  }
  if (wc.marginCheck > 3) {
    wc.marginCheck = rc.marginCheck;
    refused = true;
  }
  return refused ? lzr::kRefusedInPart : lzr::kOk;
}

}  // namespace kiv::lzrmw
