// The build's corpora (the project's seed and two more, each a fixed subset of a full run's)
// through our decoder and its peers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../../platform/tests/temp_machine.h"
#include "corpus_file.h"
#include "differential.h"

namespace kiv::lzr::differential {
namespace {

class DifferentialTest : public kiv::testing::TempMachine {
 protected:
  // The project's corpus and those of further seeds.
  static std::vector<corpus::CorpusFile> Files(bool clean) {
    std::vector<std::string> folders{KIV_DECODER_CORPUS};
    const std::string seeds = KIV_DECODER_SEED_CORPORA;
    for (std::size_t at = 0; at < seeds.size();) {
      const std::size_t colon = std::min(seeds.find(':', at), seeds.size());
      folders.push_back(seeds.substr(at, colon - at));
      at = colon + 1;
    }
    std::vector<corpus::CorpusFile> out;
    for (const std::string& folder : folders) {
      auto files = corpus::ReadFolder(folder);
      EXPECT_FALSE(files.empty()) << folder;
      for (auto& f : files)
        if ((f.noise == "clean") == clean) out.push_back(std::move(f));
    }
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

// A terminal reads with every code on: no clean symbol is then read as another code's text, and
// none is left unread.
TEST_F(DifferentialTest, CleanCorporaReadExactlyWithEveryCodeOn) {
  const auto files = Files(true);
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    CompareOptions options;
    options.codes = Codes::kEvery;
    options.requireExact = true;
    options.zbar = options.zxing = false;
    const Tally t = Compare(file, options);
    EXPECT_EQ(t.exact, t.streams) << file.symbology << " " << file.encoder;
    for (const auto& p : t.problems) ADD_FAILURE() << "every code: " << p;
  }
}

// Misreads of symbols without a tested check character as their own code's text are a known
// risk, counted by the full run; any other misread fails, with the symbology's own code or with
// every code on, learning off or on.
TEST_F(DifferentialTest, NothingWithATestedCheckCharacterIsMisreadAtAnyNoiseLevel) {
  const auto files = Files(false);
  ASSERT_FALSE(files.empty());
  for (Codes codes : {Codes::kOwn, Codes::kEvery}) {
    for (bool learning : {false, true}) {
      for (const auto& file : files) {
        CompareOptions options;
        options.codes = codes;
        options.learning = learning;
        options.zbar = options.zxing = false;
        const Tally t = Compare(file, options);
        for (const auto& p : t.problems)
          ADD_FAILURE() << (codes == Codes::kEvery ? "every code: " : "") << (learning ? "learning: " : "") << p;
      }
    }
  }
}

}  // namespace
}  // namespace kiv::lzr::differential
