// One corpus file through our decoder and its peers: exact reads (text, code and position),
// reads without the add-on, no reads and misreads, with the disagreements that are allowed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corpus_file.h"
#include "readers.h"

namespace kiv::lzr::differential {

struct Tally {
  std::size_t streams = 0;
  std::size_t exact = 0;         // ours: text, code and both positions
  std::size_t wrongPosition = 0;  // ours: right text and code, another position
  std::size_t withoutAddon = 0;
  std::size_t misreads = 0;         // every misread, the allowed kinds included
  std::size_t allowedMisreads = 0;  // of those, the kinds with a reason below
  std::size_t zbarReads = 0;     // peers: the stream's text
  std::size_t zbarMisreads = 0;
  std::size_t zxingReads = 0;
  std::size_t zxingMisreads = 0;
  std::vector<std::string> problems;  // disagreements that no allowance explains
  std::vector<std::string> allowed;   // the misreads of the allowed kinds, each with its reason
  std::vector<std::string> missed;    // streams zbar reads exactly and we do not
};

struct CompareOptions {
  Codes codes = Codes::kOwn;  // ours and zbar's
  bool learning = false;
  bool zbar = true;
  bool zxing = true;
  bool requireExact = false;  // clean corpora: every stream read exactly, peers agreeing
};

Tally Compare(const corpus::CorpusFile& file, const CompareOptions& options);

// Why a misread of ours is a known risk rather than a fault (the symbology's symbols carry no
// check character, or it is not tested, and the read is of that symbology); nullptr when it is
// a fault. A symbol read as another code's text is always a fault.
const char* AllowedMisread(const corpus::CorpusFile& file, const corpus::Stream& s, const Reading& r);

// Why a peer may disagree with the corpus on clean streams; nullptr when it may not.
const char* AllowedDisagreement(const std::string& reader, const corpus::CorpusFile& file, const corpus::Stream& s);

}  // namespace kiv::lzr::differential
