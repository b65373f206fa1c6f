#include "differential.h"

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
constexpr const char* kLearningUpcEReason =
    "learning trials relax the guard tests and start a pass two elements after a margin, so junk "
    "beside a damaged symbol can form a UPC-E whose parity gives a fitting check digit";

constexpr const char* kZbarFnc1Reason =
    "zbar stays in the alphanumeric or ISO/IEC 646 state after an FNC1 there (DataBar Expanded "
    "returns to the numeric state), so it misreads the field after a separator that ends "
    "non-numeric data; zint [10]ABC[21]123 is read as 10ABC<GS>2SL";

// Whether a GS of the text ends a field whose data is not all digits.
bool SeparatorAfterNonDigits(const std::string& text) {
  std::size_t fieldStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\x1D') continue;
    // The field's data follows its AI: two to four digits; a non-digit past the first two marks it.
    for (std::size_t k = fieldStart + 2; k < i; ++k)
      if (text[k] < '0' || text[k] > '9') return true;
    fieldStart = i + 1;
  }
  return false;
}

std::string Describe(const corpus::Stream& s, const Reading& r) {
  std::ostringstream out;
  out << (s.reversed ? "r " : "f ") << s.text << " " << s.code << " [" << s.start << "," << s.end << ") -> '"
      << r.text << "' " << r.code << " [" << r.start << "," << r.end << ")";
  if (!s.before.empty()) out << " scan " << r.scan << " of " << s.before.size() + 1;
  return out.str();
}

}  // namespace

const char* AllowedMisread(const corpus::CorpusFile& file, const corpus::Stream& s, std::int32_t code,
                           std::int32_t start, bool addonDigits, bool learning) {
  if (!Checked(file.symbology)) return kUncheckedReason;
  if (addonDigits) return kAddonDigitsReason;
  // A UPC-E that learning found where the stream's symbol does not start.
  const bool symbolStart = start == s.start || start == s.start + 13 || start == s.start + 31;
  if (learning && (code & 0xFF) == 7 && !symbolStart) return kLearningUpcEReason;
  return nullptr;
}

const char* AllowedDisagreement(const std::string& reader, const corpus::CorpusFile& file, const corpus::Stream& s) {
  if (reader == "zbar" && file.symbology.rfind("dbarexp", 0) == 0 && SeparatorAfterNonDigits(s.text))
    return kZbarFnc1Reason;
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
    const Reading r = ours.Read(s);
    const Outcome outcome = Judge(s, r);
    if (outcome == Outcome::kMisread || outcome == Outcome::kAddonMisread) {
      ++t.misreads;
      if (AllowedMisread(file, s, r.code, r.start, outcome == Outcome::kAddonMisread, options.learning) != nullptr)
        ++t.allowedMisreads;
      else
        t.problems.push_back(where + "misread " + Describe(s, r));
    } else if (outcome == Outcome::kWithoutAddon) {
      ++t.withoutAddon;
    } else if (outcome == Outcome::kExact) {
      if (r.code == s.code && r.start == s.start && r.end == s.end && r.scan == s.before.size()) {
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
    if (options.zbar) peer("zbar", zbar.Read(s), t.zbarReads, t.zbarMisreads);
    if (options.zxing) peer("zxing", ReadZxing(file.symbology, s), t.zxingReads, t.zxingMisreads);
  }
  return t;
}

}  // namespace kiv::lzr::differential
