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

constexpr const char* kUncheckedReason =
    "the symbols carry no check character (or it is not tested), so a misclassified character "
    "cannot be detected";

constexpr const char* kZbarFnc1Reason =
    "zbar stays in the alphanumeric or ISO/IEC 646 state after an FNC1 there (DataBar Expanded "
    "returns to the numeric state), so it misreads the field after a separator that ends "
    "non-numeric data; zint [10]ABC[21]123 is read as 10ABC<GS>2SL";

constexpr const char* kZbarReversedOddReason =
    "zbar does not read a single-row DataBar Expanded symbol from its end when the symbol has an "
    "odd number of characters (its last finder carries one character)";
constexpr const char* kZxingGtinOnlyReason =
    "ZXing-cpp returns nothing for a DataBar Expanded symbol that holds AI 01 alone (encodation "
    "method 1 without further data)";

// The character count of a single-row Expanded symbol from its extent: 8 elements per
// character and 5 per finder, one finder to each pair of characters.
int ExpandedCharacters(const corpus::Stream& s) {
  for (int n = 2; n <= 22; ++n)
    if (8 * n + 5 * ((n + 1) / 2) == s.end - s.start + 1) return n;
  return 0;
}

bool OnlyGtin(const std::string& text) {
  return text.size() == 16 && text.rfind("01", 0) == 0 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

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

const char* AllowedMisread(const corpus::CorpusFile& file, const corpus::Stream& s, const Reading& r) {
  if (Checked(file.symbology) || Low16(static_cast<std::uint32_t>(r.code)) != Low16(static_cast<std::uint32_t>(s.code)))
    return nullptr;
  return kUncheckedReason;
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
  if (reader == "zbar" && file.symbology.rfind("dbarexp", 0) == 0 && SeparatorAfterNonDigits(s.text))
    return kZbarFnc1Reason;
  if (reader == "zbar" && file.symbology == "dbarexp" && s.reversed && ExpandedCharacters(s) % 2 == 1)
    return kZbarReversedOddReason;
  if (reader == "zxing" && file.symbology.rfind("dbarexp", 0) == 0 && OnlyGtin(s.text)) return kZxingGtinOnlyReason;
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
  OurReader ours(file.symbology, options.learning, options.codes);
  ZbarReader zbar(file.symbology, options.codes);
  const std::string where = file.symbology + " " + file.encoder + " " + file.noise + " " + file.level + ": ";
  for (const corpus::Stream& s : file.streams) {
    ++t.streams;
    const Reading r = ours.Read(s);
    const Outcome outcome = Judge(s, r);
    if (outcome == Outcome::kMisread || outcome == Outcome::kAddonMisread) {
      ++t.misreads;
      if (const char* reason = AllowedMisread(file, s, r)) {
        ++t.allowedMisreads;
        t.allowed.push_back(where + "misread " + Describe(s, r) + " (" + reason + ")");
      } else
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
    if (options.zbar && ZbarReads(file.symbology)) {
      const Reading z = zbar.Read(s);
      peer("zbar", z, t.zbarReads, t.zbarMisreads);
      if (outcome != Outcome::kExact && Judge(s, z) == Outcome::kExact) t.missed.push_back(where + Describe(s, r));
    }
    if (options.zxing && ZxingReads(file.symbology)) peer("zxing", ReadZxing(file.symbology, s), t.zxingReads, t.zxingMisreads);
  }
  return t;
}

}  // namespace kiv::lzr::differential
