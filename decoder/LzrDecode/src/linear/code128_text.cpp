#include "code128_text.h"

#include <array>

#include "decoder.h"
#include "linear_common.h"

namespace kiv::lzr::linear {
namespace {

constexpr std::uint32_t kLogStep = 18;  // the readers' step code
constexpr std::uint8_t kFnc2 = 97;
constexpr std::uint8_t kShift = 98;
constexpr std::uint8_t kCodeC = 99;
constexpr std::uint8_t kCodeBOrFnc4 = 100;  // FNC4 in set B
constexpr std::uint8_t kCodeAOrFnc4 = 101;  // FNC4 in set A
constexpr std::uint8_t kFnc1 = 102;
constexpr std::uint8_t kStartA = 103;
constexpr std::uint8_t kGroupSeparator = 0x1D;

namespace format {
constexpr std::uint8_t kRaw = 0x01;
constexpr std::uint8_t kGs1Only = 0x02;
constexpr std::uint8_t kPrefix = 0x04;
constexpr std::uint8_t kEveryFnc1 = 0x08;
constexpr std::uint8_t kRawWithoutFnc1 = 0x10;
constexpr std::uint8_t kRawWithFnc1 = 0x20;
constexpr std::uint8_t kFnc2Result = 0x40;
constexpr std::uint8_t kFnc4 = 0x80;
}  // namespace format

enum class Set { kA, kB, kC };

// The text of one symbol: room for the "]C1" prefix, then at most two characters per value.
class Text {
 public:
  explicit Text(std::uint8_t format) : format_(format) {}

  void Put(std::uint32_t c) { text_[length_++] = static_cast<std::uint8_t>(c); }
  // A character of sets A and B (value + 32), raised by 128 under FNC4.
  void PutExtendable(std::uint8_t value) {
    if (fnc4_ == 1 || fnc4_ == 2) {
      Put(value + 160u);
      if (fnc4_ == 1) fnc4_ = 0;
    } else {
      Put(value + 32u);
    }
  }
  void Fnc4() {
    if ((format_ & format::kFnc4) != 0) fnc4_ = (fnc4_ + 1) % 4;
  }
  void Fnc2() {
    if ((format_ & format::kFnc2Result) != 0) fnc2_ = true;
  }
  // FNC1 at data position p: the first or second position marks GS1-128; GS where the format
  // asks for one.
  void Fnc1(std::size_t p, bool mark) {
    if (mark && (p == 1 || p == 2)) fnc1Position_ = static_cast<int>(p);
    const bool gs1 = (format_ & format::kGs1Only) != 0;
    if ((gs1 && fnc1Position_ == 1 && p >= 2) ||
        ((format_ & format::kEveryFnc1) != 0 && (fnc1Position_ == 1 || !gs1)))
      Put(kGroupSeparator);
  }

  bool fnc2() const { return fnc2_; }
  // The text, with "]C1" in front for GS1-128 under OUTFORMAT 0x04.
  const std::uint8_t* Data() {
    if ((format_ & format::kPrefix) != 0 && fnc1Position_ == 1) {
      text_[0] = ']';
      text_[1] = 'C';
      text_[2] = '1';
      return text_.data();
    }
    return text_.data() + kPrefix;
  }
  std::size_t Length() const {
    return length_ - ((format_ & format::kPrefix) != 0 && fnc1Position_ == 1 ? 0 : kPrefix);
  }

 private:
  static constexpr std::size_t kPrefix = 3;
  std::array<std::uint8_t, kPrefix + 2 * 119> text_{};
  std::size_t length_ = kPrefix;
  std::uint8_t format_;
  int fnc4_ = 0;
  int fnc1Position_ = 0;
  bool fnc2_ = false;
};

}  // namespace

std::uint32_t Code128Text(Decoder& d, const std::uint8_t* v, std::size_t n, const ReadBuffer& out) {
  const LzrCodeOption& o = d.options->Code(Symbology::Code128);
  const std::uint8_t f = o.outFormat;
  const bool fnc1First = v[1] == kFnc1;
  if ((f & format::kGs1Only) != 0 && !fnc1First) {
    d.log.Append(kLogStep, 0, 0, 14);
    return 0;
  }
  if ((f & format::kRaw) != 0 || ((f & format::kRawWithoutFnc1) != 0 && !fnc1First) ||
      ((f & format::kRawWithFnc1) != 0 && fnc1First)) {
    // Every value as a byte; the limits count the data values.
    if (n - 3 < o.min || n - 3 > o.max || !WriteText(out, v, n)) {
      d.log.Append(kLogStep, 0, 0, 101);
      return result::kDoesNotFit;
    }
    return 13;
  }
  Text text(f);
  Set set = static_cast<Set>(v[0] - kStartA);
  bool shift = false;
  for (std::size_t p = 1; p + 2 < n; ++p) {
    const std::uint8_t x = v[p];
    if (x == kFnc1) {
      text.Fnc1(p, !shift);
      shift = false;
      continue;
    }
    if (shift) {
      // One value from the other of sets A and B.
      shift = false;
      if (set == Set::kB) {
        if (x < 64) text.PutExtendable(x);
        else if (x < 96) text.Put(x - 64u);
        else if (x == kShift) shift = true;
        else if (x == kCodeC) set = Set::kC;
        else if (x == kCodeBOrFnc4) set = Set::kB;
      } else if (set == Set::kA) {
        if (x < 96) text.PutExtendable(x);
        else if (x == kShift) shift = true;
        else if (x == kCodeC) set = Set::kC;
      }
      continue;
    }
    switch (set) {
      case Set::kA:
        if (x < 64) text.PutExtendable(x);
        else if (x < 96) text.Put(x - 64u);  // control characters, not raised by FNC4
        else if (x == kShift) shift = true;
        else if (x == kCodeC) set = Set::kC;
        else if (x == kCodeBOrFnc4) set = Set::kB;
        else if (x == kCodeAOrFnc4) text.Fnc4();
        else if (x == kFnc2) text.Fnc2();
        break;  // FNC3 (96) writes nothing
      case Set::kB:
        if (x < 96) text.PutExtendable(x);
        else if (x == kShift) shift = true;
        else if (x == kCodeC) set = Set::kC;
        else if (x == kCodeAOrFnc4) set = Set::kA;
        else if (x == kCodeBOrFnc4) text.Fnc4();
        else if (x == kFnc2) text.Fnc2();
        break;
      case Set::kC:
        if (x < 100) {
          text.Put('0' + x / 10u);
          text.Put('0' + x % 10u);
        } else if (x == kCodeBOrFnc4) {
          set = Set::kB;
        } else if (x == kCodeAOrFnc4) {
          set = Set::kA;
        }
        break;
    }
  }
  const std::size_t length = text.Length();
  if (length < o.min || length > o.max || !WriteText(out, text.Data(), length)) {
    d.log.Append(kLogStep, 0, 0, 13);
    return result::kDoesNotFit;
  }
  d.log.Append(kLogStep, 0, 0, text.fnc2() ? 1 : 0);
  return text.fnc2() ? 23 : 13;
}

}  // namespace kiv::lzr::linear
