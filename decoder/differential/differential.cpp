#include "differential.h"

#include <algorithm>
#include <sstream>

#include "readers.h"

namespace kiv::lzr::differential {
namespace {

struct Allowance {
  const char* reader;
  const char* symbology;  // "" for any
  char direction;         // 'f', 'r' or 0 for both
  const char* reason;
};

// Disagreements of the peers on clean streams, each with its reason.
constexpr Allowance kAllowances[] = {
    {"zbar", "addon2", 'r', "zbar's width decoder reads an add-on only after its symbol, never before it"},
    {"zbar", "addon5", 'r', "zbar's width decoder reads an add-on only after its symbol, never before it"},
};

constexpr const char* kAddonDigitsReason =
    "an add-on's digits are checked only by their parity pattern (the value modulo 4, or the "
    "five-digit check), so under heavy noise a misclassified digit can pass";
constexpr const char* kUncheckedReason =
    "the symbols carry no check character (or it is not tested), so a misclassified character "
    "cannot be detected";
constexpr const char* kPartReason =
    "part of an interleaved 2 of 5 or MSI symbol read as a whole: their end tests take a space "
    "wider than four narrow bars for the quiet zone, which bar-narrowing spread and spikes "
    "produce inside a symbol, and a modulo-10 check digit passes one part in ten";
constexpr const char* kShiftedReason =
    "interleaved 2 of 5 does not examine a reading's first element: a reading that starts on the "
    "quiet zone takes the symbol's bars for spaces, and one such reading in ten passes the check";
constexpr const char* kLeadingZeroReason =
    "a spike before a 2 of 5 symbol read as leading zeros, which the modulo-10 check cannot see";
constexpr const char* kLearningUpcEReason =
    "learning trials relax the guard tests and start a pass two elements after a margin, so junk "
    "beside a damaged symbol can form a UPC-E whose parity gives a fitting check digit";

std::string Describe(const corpus::Stream& s, const Reading& r) {
  std::ostringstream out;
  out << (s.reversed ? "r " : "f ") << s.text << " " << s.code << " [" << s.start << "," << s.end << ") -> '"
      << r.text << "' " << r.code << " [" << r.start << "," << r.end << ")";
  return out.str();
}

}  // namespace

const char* AllowedMisread(const corpus::CorpusFile& file, const corpus::Stream& s, const Reading& r, bool addonDigits,
                           bool learning) {
  if (!Checked(file.symbology)) return kUncheckedReason;
  if (addonDigits) return kAddonDigitsReason;
  // A UPC-E that learning found where the stream's symbol does not start.
  const bool symbolStart = r.start == s.start || r.start == s.start + 13 || r.start == s.start + 31;
  if (learning && (r.code & 0xFF) == 7 && !symbolStart) return kLearningUpcEReason;
  // Digit codes whose ends are found by a quiet-zone test against a single narrow bar.
  const bool digitsOnly = file.symbology.rfind("itf", 0) == 0 || file.symbology.rfind("msi", 0) == 0 ||
                          file.symbology == "industrial";
  if (!digitsOnly) return nullptr;
  const bool prefix = s.text.compare(0, r.text.size(), r.text) == 0;
  const bool suffix = r.text.size() < s.text.size() && s.text.compare(s.text.size() - r.text.size(), r.text.size(), r.text) == 0;
  if (r.text.size() < s.text.size() && (prefix || suffix)) return kPartReason;
  if (r.start == s.start - 1) return kShiftedReason;
  if (r.text.size() > s.text.size() && r.text.compare(r.text.size() - s.text.size(), s.text.size(), s.text) == 0 &&
      r.text.find_first_not_of('0') >= r.text.size() - s.text.size())
    return kLeadingZeroReason;
  return nullptr;
}

constexpr const char* kZxingJunkReason =
    "ZXing-cpp takes a start pattern in the junk beside the quiet zones and does not look further "
    "along the row: it reads the stream once that junk is cut off";
constexpr const char* kZxingItfLengthReason = "ZXing-cpp reads interleaved 2 of 5 of six digits or more only";

// The symbol and its quiet zones without the junk beyond them: from the element before
// SymbolStart to the widest element around SymbolEnd.
std::vector<std::uint32_t> WithoutJunk(const corpus::Stream& s) {
  const auto n = static_cast<std::ptrdiff_t>(s.widths.size());
  const std::ptrdiff_t first = std::clamp<std::ptrdiff_t>(s.start - 1, 0, n);
  std::ptrdiff_t last = std::clamp<std::ptrdiff_t>(s.end - 1, first, n - 1);
  for (std::ptrdiff_t i = last; i <= std::min<std::ptrdiff_t>(s.end + 1, n - 1); ++i) {
    if (s.widths[static_cast<std::size_t>(i)] > s.widths[static_cast<std::size_t>(last)]) last = i;
  }
  return {s.widths.begin() + first, s.widths.begin() + last + 1};
}

const char* AllowedDisagreement(const std::string& reader, const corpus::CorpusFile& file, const corpus::Stream& s) {
  if (reader == "zxing" && file.symbology.rfind("itf", 0) == 0 && s.text.size() < 6) return kZxingItfLengthReason;
  if (reader == "zxing" && ReadZxing(file.symbology, WithoutJunk(s)).text == s.text) return kZxingJunkReason;
  for (const Allowance& a : kAllowances) {
    if (reader != a.reader) continue;
    if (*a.symbology != 0 && file.symbology != a.symbology) continue;
    if (a.direction != 0 && (a.direction == 'r') != s.reversed) continue;
    return a.reason;
  }
  return nullptr;
}

Tally Compare(const corpus::CorpusFile& file, const CompareOptions& options) {
  Tally t;
  OurReader ours(file.symbology, options.learning);
  ZbarReader zbar(file.symbology);
  const std::string where = file.symbology + " " + file.encoder + " " + file.noise + " " + file.level + ": ";
  for (const corpus::Stream& s : file.streams) {
    ++t.streams;
    const Reading r = ours.Read(s.widths);
    const Outcome outcome = Judge(s, r);
    if (outcome == Outcome::kMisread || outcome == Outcome::kAddonMisread) {
      ++t.misreads;
      if (AllowedMisread(file, s, r, outcome == Outcome::kAddonMisread, options.learning) != nullptr)
        ++t.allowedMisreads;
      else
        t.problems.push_back(where + "misread " + Describe(s, r));
    } else if (outcome == Outcome::kWithoutAddon) {
      ++t.withoutAddon;
    } else if (outcome == Outcome::kExact) {
      if (r.code == s.code && r.start == s.start && r.end == s.end) {
        ++t.exact;
      } else {
        ++t.wrongPosition;
        if (options.requireExact) t.problems.push_back(where + "code or position " + Describe(s, r));
      }
    }
    if (options.requireExact && outcome != Outcome::kExact) t.problems.push_back(where + "not read exactly " + Describe(s, r));

    const auto peer = [&](const char* name, const Reading& p, std::size_t& reads, std::size_t& misreads) {
      const Outcome o = Judge(s, p);
      reads += o == Outcome::kExact;
      misreads += o == Outcome::kMisread || o == Outcome::kAddonMisread;
      if (options.requireExact && o != Outcome::kExact && AllowedDisagreement(name, file, s) == nullptr)
        t.problems.push_back(where + name + " disagrees " + Describe(s, p));
    };
    if (options.zbar && ZbarReads(file.symbology)) peer("zbar", zbar.Read(s.widths), t.zbarReads, t.zbarMisreads);
    if (options.zxing && ZxingReads(file.symbology)) peer("zxing", ReadZxing(file.symbology, s.widths), t.zxingReads, t.zxingMisreads);
  }
  return t;
}

}  // namespace kiv::lzr::differential
