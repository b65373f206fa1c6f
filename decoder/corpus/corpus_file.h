// The decoder corpus files: one file per symbology, encoder, noise kind and level; one line per
// width stream with its direction, the text and result code the decoder must give, and the
// symbol's position (SymbolStart and SymbolEnd as element indexes).
//
//   # kiv-decoder-corpus 1 <symbology> <encoder> <noise> <level>
//   <f|r> <text> <code> <start> <end> <width> <width> ...
//
// A stream of several scans (the rows of a stacked symbol) has its earlier scans on lines of
// their own before it: "s <width> <width> ...". The read is due on the stream's last scan.
//
// In the text, bytes outside "!" to "~" and the bytes "%" and "-" are written %XX (hex); "-"
// alone is the empty text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kiv::lzr::corpus {

struct Stream {
  bool reversed = false;
  std::string text;
  std::int32_t code = 0;
  std::int32_t start = 0;
  std::int32_t end = 0;
  std::vector<std::uint32_t> widths;  // element 0 is a space
  std::vector<std::vector<std::uint32_t>> before;  // earlier scans of the stream, in order
};

struct CorpusFile {
  std::string symbology;  // e.g. "ean13", "upce+5"
  std::string encoder;    // "gnu" or "zint"
  std::string noise;      // "clean", "jitter", ...
  std::string level;      // the noise level as text, "0" for clean
  std::vector<Stream> streams;
};

std::string FileName(const CorpusFile& f);
bool Write(const std::filesystem::path& folder, const CorpusFile& f);
// Reads one file; false for a file that is not a corpus file.
bool Read(const std::filesystem::path& file, CorpusFile* out);
// Every corpus file of a folder, in name order.
std::vector<CorpusFile> ReadFolder(const std::filesystem::path& folder);

}  // namespace kiv::lzr::corpus
