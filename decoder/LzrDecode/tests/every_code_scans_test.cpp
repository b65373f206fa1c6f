// Noisy scans that readers of other codes took for their own symbols with every code on: each
// reads as its own code or not at all, in both directions, learning off and on.
#include <gtest/gtest.h>

#include "decoder_fixture.h"
#include "learning.h"

namespace kiv::lzr::testing {
namespace {

class EveryCodeScansTest : public DecoderTest {};

struct NoisyScan {
  const char* what;
  std::int32_t own;  // the result code of the symbol's own code
  Widths widths;
  const char* text = nullptr;  // when set, the text a read of the symbol's own code gives
  // Learning's bar-width adjustment in the set it tries first, as earlier reads promote one.
  std::uint32_t adjustment = 0;
};

TEST_F(EveryCodeScansTest, NoScanReadsAsAnotherCode) {
  const NoisyScan scans[] = {
      // Rows of stacked DataBar Expanded symbols, which read nothing alone: NW-7 took a row for
      // a symbol without check character, its narrow and wide classes crossing between characters.
      {"DataBar Expanded row, jitter", 25,
       {146, 153, 153, 106, 560, 70, 109, 71, 72, 73, 144, 37, 35, 43, 222, 33, 35, 113, 150, 41,
        112, 35, 76, 79, 32, 71, 150, 144, 41, 39, 40, 112, 38, 33, 75, 38, 41, 41, 298, 33, 37, 33,
        76, 149, 110, 111, 560, 75, 145, 34, 143, 113, 74, 114, 73, 144, 42}},
      {"DataBar Expanded row, 10 counts a module", 25,
       {10, 40, 20, 40, 40, 30, 141, 10, 20, 40, 20, 10, 20, 20, 10, 10, 80, 10, 10, 10, 20, 10, 20,
        20, 10, 50, 10, 10, 30, 20, 10, 30, 20, 20, 40, 10, 10, 30, 10, 10, 50, 10, 10, 10, 10, 10,
        30, 50, 20, 20, 10, 10, 20, 30, 10, 20, 20, 10, 10, 40, 20, 30, 20, 10, 10, 10, 60, 10, 10,
        10, 20, 10, 10, 10, 30, 20, 30, 20, 20, 10, 141, 40, 40, 10, 40, 40, 40, 20, 40}},
      // NW-7's classes held here, but its wide bars were two and eight modules.
      {"DataBar Expanded row, mixed noise", 25,
       {21, 14, 20, 15, 21, 29, 14, 7, 91, 15, 21, 7, 6, 22, 28, 8, 28, 7, 55, 8, 6, 35, 13, 7, 27, 8,
        6, 14, 6, 22, 6, 8, 14, 7, 6, 22, 34, 7, 13, 7, 7, 8, 42, 8, 7, 8, 20, 22, 21, 8, 28, 8, 90,
        29, 13, 22, 27, 29, 28}},
      // Interleaved 2 of 5 read the Code 128 symbol "91" behind a spike.
      {"Code 128 with spikes", 13,
       {140, 8, 411, 62, 31, 31, 31, 93, 93, 62, 31, 124, 93, 31, 31, 31, 31, 62, 31, 62, 31, 124, 62,
        93, 62, 31, 31, 62, 38, 8, 513, 124, 93, 93, 62, 62, 124, 62, 62}},
      // Learning's NW-7 read a Code 39 symbol with quiet zones of three modules from inside it.
      {"Code 39 with narrow quiet zones", 8,
       {64, 64, 96, 64, 32, 128, 64, 128, 96, 32, 32, 96, 32, 96, 32, 32, 96, 32, 32, 96, 32, 32, 32,
        96, 32, 32, 96, 32, 32, 96, 32, 32, 96, 96, 32, 32, 32, 32, 32, 32, 32, 96, 32, 96, 96, 32, 32,
        32, 32, 96, 32, 32, 32, 32, 32, 96, 96, 32, 32, 32, 32, 96, 32, 32, 96, 32, 32, 96, 32, 32, 32,
        96, 96, 32, 32, 96, 32, 32, 32, 96, 32, 96, 32, 32, 32, 32, 96, 32, 32, 96, 96, 96, 32, 32, 32,
        32, 32, 32, 32, 32, 32, 32, 96, 32, 96, 32, 96, 32, 32, 32, 32, 96, 32, 96, 32, 32, 96, 32, 96}},
      // Learning's NW-7 read an MSI symbol with spikes in its quiet zones.
      {"MSI with spikes", 14,
       {144, 72, 36, 108, 108, 144, 36, 36, 108, 72, 205, 9, 326, 108, 36, 36, 108, 108, 36, 108, 36,
        108, 36, 36, 108, 36, 108, 36, 108, 108, 36, 36, 108, 36, 108, 36, 108, 108, 36, 36, 108, 36,
        58, 9, 473, 108, 108, 144, 36, 108, 108}},
      // Code 128 read an EAN-8 with spikes of a full module beside it as two characters whose
      // check held.
      {"EAN-8 with spikes", 5,
       {61, 35, 324, 35, 35, 35, 35, 70, 35, 105, 70, 70, 70, 35, 70, 70, 70, 35, 70, 70, 70, 35,
        35, 35, 35, 35, 35, 35, 35, 105, 70, 35, 35, 35, 140, 35, 140, 35, 35, 35, 35, 105, 70,
        35, 35, 35, 83, 35, 302, 35, 70},
       "81114634"},
      // Learning's MSI read an MSI symbol with spikes from a 0 bit's wide space inside it, without
      // its first two digits: the adjustment thinned the bars by a module, and the narrow bar
      // before that space almost vanished.
      {"MSI with spikes, read from inside", 14,
       {102, 68, 493, 17, 68, 102, 34, 102, 34, 34, 102, 34, 102, 102, 34, 34, 102, 102, 34, 34,
        102, 102, 34, 34, 102, 102, 34, 102, 34, 102, 34, 102, 34, 34, 102, 34, 102, 102, 34, 34,
        102, 102, 34, 102, 34, 34, 102, 102, 34, 34, 102, 34, 102, 34, 102, 34, 102, 34, 102, 102,
        34, 102, 34, 102, 34, 34, 102, 34, 102, 34, 102, 34, 102, 34, 102, 102, 34, 34, 102, 102,
        34, 34, 102, 34, 102, 34, 102, 34, 102, 34, 102, 34, 102, 102, 34, 102, 34, 34, 102, 34,
        102, 102, 34, 34, 102, 34, 102, 102, 34, 34, 102, 34, 102, 34, 102, 102, 34, 34, 102, 102,
        34, 34, 102, 34, 102, 102, 34, 34, 102, 34, 102, 34, 102, 34, 102, 34, 102, 34, 102, 102,
        34, 34, 102, 34, 102, 102, 34, 34, 102, 102, 34, 102, 34, 34, 102, 34, 102, 34, 102, 34,
        102, 102, 34, 34, 102, 34, 102, 34, 102, 34, 102, 102, 34, 34, 102, 102, 34, 34, 102, 34,
        102, 102, 34, 34, 102, 34, 102, 34, 102, 102, 34, 34, 102, 34, 102, 34, 102, 34, 102, 34,
        102, 34, 102, 34, 102, 34, 102, 102, 34, 34, 102, 34, 102, 102, 34, 102, 34, 34, 102, 34,
        102, 102, 34, 34, 102, 34, 102, 102, 34, 102, 34, 34, 102, 102, 34, 102, 34, 102, 34, 34,
        102, 102, 34, 102, 34, 34, 102, 34, 102, 102, 34, 34, 102, 34, 102, 34, 102, 34, 102, 34,
        102, 102, 34, 34, 102, 34, 102, 34, 102, 102, 34, 34, 102, 34, 102, 34, 102, 34, 102, 34,
        102, 34, 102, 34, 102, 102, 34, 34, 102, 102, 34, 34, 102, 34, 102, 34, 102, 102, 34, 102,
        34, 34, 102, 34, 102, 102, 34, 34, 102, 34, 102, 34, 102, 102, 34, 102, 34, 34, 102, 102,
        34, 34, 102, 34, 102, 102, 34, 34, 102, 34, 102, 102, 34, 102, 34, 34, 102, 34, 102, 102,
        34, 34, 102, 34, 102, 102, 34, 102, 34, 102, 34, 34, 102, 34, 102, 102, 34, 102, 34, 34,
        102, 34, 102, 102, 34, 34, 102, 34, 102, 34, 102, 34, 102, 102, 34, 102, 34, 34, 102, 34,
        102, 34, 102, 34, 102, 34, 102, 34, 102, 34, 102, 34, 102, 102, 34, 34, 102, 102, 34, 34,
        102, 34, 212, 17, 349, 34, 102, 34, 68, 136, 34},
       "9579683828192290258429100993764110146469327321805", 1},
  };
  UseCodes(DefaultLzrOptions().readCode);
  for (const NoisyScan& s : scans) {
    SCOPED_TRACE(s.what);
    for (std::uint32_t learning : {0u, 1u}) {
      options_.learning = learning;
      for (bool reversed : {false, true}) {
        d().ClearBuff();
        d().learning = Learning();
        d().learning.recent[0][param::kAdjustment] = s.adjustment;
        const Read r = Decode(reversed ? Reversed(s.widths) : s.widths);
        EXPECT_TRUE(r.code == 0 || (r.code & 0xFF) == s.own)
            << (learning ? "learning, " : "") << (reversed ? "reversed" : "forward") << ": code " << r.code
            << " '" << r.text << "'";
        if (s.text != nullptr && (r.code & 0xFF) == s.own) {
          EXPECT_EQ(r.text, s.text) << (learning ? "learning, " : "") << (reversed ? "reversed" : "forward");
        }
      }
    }
  }
}

}  // namespace
}  // namespace kiv::lzr::testing
