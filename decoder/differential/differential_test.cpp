// The build's corpus (a fixed subset of the full run's) through our decoder and its peers.
#include <gtest/gtest.h>

#include "../../platform/tests/temp_machine.h"
#include "corpus_file.h"
#include "differential.h"

namespace kiv::lzr::differential {
namespace {

class DifferentialTest : public kiv::testing::TempMachine {
 protected:
  static std::vector<corpus::CorpusFile> Files(bool clean) {
    std::vector<corpus::CorpusFile> out;
    for (auto& f : corpus::ReadFolder(KIV_DECODER_CORPUS))
      if ((f.noise == "clean") == clean) out.push_back(std::move(f));
    return out;
  }
};

TEST_F(DifferentialTest, CleanCorporaReadExactlyInBothDirectionsAndThePeersAgree) {
  const auto files = Files(true);
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    CompareOptions options;
    options.requireExact = true;
    const Tally t = Compare(file, options);
    EXPECT_EQ(t.exact, t.streams) << file.symbology << " " << file.encoder;
    for (const auto& p : t.problems) ADD_FAILURE() << p;
  }
}

// Misreads of symbols without a tested check character are a known risk, counted by the full
// run; any other misread fails.
TEST_F(DifferentialTest, NothingWithATestedCheckCharacterIsMisreadAtAnyNoiseLevel) {
  const auto files = Files(false);
  ASSERT_FALSE(files.empty());
  for (bool learning : {false, true}) {
    for (const auto& file : files) {
      CompareOptions options;
      options.learning = learning;
      options.zbar = options.zxing = false;
      const Tally t = Compare(file, options);
      for (const auto& p : t.problems) ADD_FAILURE() << (learning ? "learning: " : "") << p;
    }
  }
}

}  // namespace
}  // namespace kiv::lzr::differential
