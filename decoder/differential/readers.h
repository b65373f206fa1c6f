// The readers the differential test, its full run and the benchmark compare on the same width
// streams: ours (a fresh Decoder with the driver's default options but for the corpus
// symbology's check options, and its code alone or every code on), zbar fed the widths through
// zbar_decode_width with the symbology's decoders only or all of them, and ZXing-cpp on an
// image drawn from the widths. Results are
// normalised to the corpus's form: 13 digits for UPC-A, add-on digits appended without a
// separator, Code 39 without its "*", GS1-128 with GS (0x1D) between fields and no "]C1".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "corpus_file.h"
#include "decoder.h"
#include "lzr/lzr_options.h"

namespace kiv::lzr::differential {

struct Reading {
  std::int32_t code = 0;  // ours only; the peers give 1 for a read
  std::string text;
  std::int32_t start = -1;
  std::int32_t end = -1;
  std::size_t scan = 0;  // which of the stream's scans read: its last, unless a stacked symbol read early
};

// Which codes a reader has on: the corpus symbology's alone, or every code, as a terminal reads
// by default (READCODE 0x1FFFF).
enum class Codes { kOwn, kEvery };

class OurReader {
 public:
  OurReader(const std::string& symbology, bool learning, Codes codes = Codes::kOwn);
  // A stream's scans in order, from no partial stacked symbol: the first read.
  Reading Read(const corpus::Stream& s);
  Reading Read(const std::vector<std::uint32_t>& widths);
  Decoder& decoder() { return *decoder_; }

 private:
  std::string symbology_;
  LzrOptions options_;
  std::unique_ptr<Decoder> decoder_;
  std::uint8_t data_[100] = {};
  std::uint16_t length_ = 0;
};

// One zbar decoder with the decoders of a corpus symbology enabled, or all of its decoders
// (the symbology's own without zbar's minimum lengths, which would hide short symbols).
class ZbarReader {
 public:
  explicit ZbarReader(const std::string& symbology, Codes codes = Codes::kOwn);
  ~ZbarReader();
  ZbarReader(const ZbarReader&) = delete;
  ZbarReader& operator=(const ZbarReader&) = delete;
  // A stream's scans in order (zbar keeps the rows of a stacked symbol between scans).
  Reading Read(const corpus::Stream& s);
  Reading Read(const std::vector<std::uint32_t>& widths);

 private:
  Reading Scan(const std::vector<std::uint32_t>& widths);

  std::string symbology_;
  void* decoder_;  // zbar_decoder_t
};

// ZXing-cpp on an image of one scan, or of a stream's scans one below the other.
Reading ReadZxing(const std::string& symbology, const std::vector<std::uint32_t>& widths);
Reading ReadZxing(const std::string& symbology, const corpus::Stream& s);
Reading ReadZxing(const std::string& symbology, const std::vector<const std::vector<std::uint32_t>*>& scans);

// How a reading compares with what the stream holds.
// kAddonMisread: the symbol's digits right, its add-on's wrong.
enum class Outcome { kExact, kNoRead, kWithoutAddon, kAddonMisread, kMisread };
Outcome Judge(const corpus::Stream& s, const Reading& r);

bool IsReadCode(std::int32_t code);

// Whether the corpus symbology's symbols carry a check character that our reader tests; a
// misread of a symbol without one is a known risk, not a fault.
bool Checked(const std::string& symbology);

// Whether zbar and ZXing-cpp read the corpus symbology at all.
bool ZbarReads(const std::string& symbology);
bool ZxingReads(const std::string& symbology);

}  // namespace kiv::lzr::differential
