#include "symbologies.h"

namespace kiv::lzr::corpus {

const std::vector<CorpusSymbology>& Symbologies() {
  static const std::vector<CorpusSymbology> rows = [] {
    std::vector<CorpusSymbology> all;
    for (auto family : {EanUpcRows, LinearRows, DataBarRows}) {
      for (CorpusSymbology& row : family()) all.push_back(row);
    }
    return all;
  }();
  return rows;
}

}  // namespace kiv::lzr::corpus
