#include "platform/codepage/codepage.h"

#include <iconv.h>

#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/text/text.h"

namespace kiv::codepage {
namespace {

constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
constexpr char16_t kUnmapped = 0xFFFF;     // a noncharacter: no code page maps to it
constexpr std::uint16_t kNoCode = 0xFFFF;  // 0xFF is no lead byte in any table page
constexpr char kDefaultChar = '?';

std::atomic<win::UINT> g_ansiOverride{0};

class IconvDescriptor {
 public:
  enum class Result { Done, Invalid, Incomplete };

  IconvDescriptor(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~IconvDescriptor() {
    if (Valid()) iconv_close(cd_);
  }
  IconvDescriptor(const IconvDescriptor&) = delete;
  IconvDescriptor& operator=(const IconvDescriptor&) = delete;

  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of in from the initial state; *written receives the bytes produced and
  // *consumed (if given) the bytes read, up to where the conversion stopped.
  Result Convert(const void* in, std::size_t inBytes, void* out, std::size_t outBytes, std::size_t* written,
                 std::size_t* consumed = nullptr) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = static_cast<char*>(const_cast<void*>(in));
    char* outPtr = static_cast<char*>(out);
    std::size_t inLeft = inBytes;
    std::size_t outLeft = outBytes;
    const std::size_t r = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
    *written = outBytes - outLeft;
    if (consumed) *consumed = inBytes - inLeft;
    if (r != static_cast<std::size_t>(-1) && inLeft == 0) return Result::Done;
    return errno == EINVAL ? Result::Incomplete : Result::Invalid;
  }

 private:
  iconv_t cd_;
};

// A single- or double-byte code page as lookup tables, filled once from iconv. Lookups keep a
// conversion of a megabyte within a few milliseconds and let invalid input be handled exactly
// as Windows does rather than as iconv stops on it.
struct Table {
  std::array<char16_t, 256> single{};  // kUnmapped for lead bytes and unmapped bytes
  std::array<bool, 256> lead{};
  std::array<bool, 256> trail{};  // bytes that complete a character after some lead byte
  std::vector<char16_t> pair;     // by lead << 8 | trail; empty for a single-byte page
  std::vector<std::uint16_t> code;  // by UTF-16 unit: byte, lead << 8 | trail, or kNoCode
  char16_t defaultChar = 0xFFFD;
};

struct TablePage {
  win::UINT cp;
  const char* iconvName;  // CP932, never SHIFT_JIS, which reads 0x5C as a yen sign
  char16_t defaultChar;   // what Windows gives for an invalid sequence
};

constexpr std::array<TablePage, 2> kTablePages{{
    {932, "CP932", 0x30FB},
    {1252, "CP1252", 0xFFFD},
}};

// Single bytes Windows maps and glibc rejects: 932's extra bytes as Windows (and Python's
// cp932) read them, and 1252's undefined bytes, which Windows passes through as C1 controls.
struct BytePatch {
  win::UINT cp;
  std::uint8_t byte;
  char16_t unit;
};

constexpr std::array<BytePatch, 10> kBytePatches{{
    {932, 0x80, 0x0080},
    {932, 0xA0, 0xF8F0},
    {932, 0xFD, 0xF8F1},
    {932, 0xFE, 0xF8F2},
    {932, 0xFF, 0xF8F3},
    {1252, 0x81, 0x0081},
    {1252, 0x8D, 0x008D},
    {1252, 0x8F, 0x008F},
    {1252, 0x90, 0x0090},
    {1252, 0x9D, 0x009D},
}};

// Characters written but never read back: the JIS forms of six symbols whose 932 codes read as
// the full-width forms. Windows' best fit and Python's cp932 write them so; other best-fit
// mappings stay unmappable, above all the yen sign and overline that would become a path
// separator and a tilde.
struct OneWayCode {
  win::UINT cp;
  char16_t unit;
  std::uint16_t code;
};

constexpr std::array<OneWayCode, 6> kOneWayCodes{{
    {932, 0x00A2, 0x8191},  // cent sign
    {932, 0x00A3, 0x8192},  // pound sign
    {932, 0x00AC, 0x81CA},  // not sign
    {932, 0x2016, 0x8161},  // double vertical line
    {932, 0x2212, 0x817C},  // minus sign
    {932, 0x301C, 0x8160},  // wave dash
}};

bool DecodesToOneUnit(IconvDescriptor& decoder, const unsigned char* bytes, std::size_t n, char16_t* unit,
                      IconvDescriptor::Result* result) {
  std::array<char16_t, 4> out{};
  std::size_t written = 0;
  *result = decoder.Convert(bytes, n, out.data(), sizeof out, &written);
  *unit = out[0];
  return *result == IconvDescriptor::Result::Done && written == sizeof(char16_t);
}

// The pairs of one lead byte. The whole row goes through iconv at once and a pair it cannot
// read stops it only there: that pair stays unmapped and the pass goes on after it, as one call
// per pair would leave them (the code page keeps no state), at a fraction of the calls that every
// program start pays. A row where a pair reads as more than one unit is read pair by pair.
void DecodeRow(IconvDescriptor& decoder, unsigned char lead, Table& t) {
  std::array<unsigned char, 512> row{};
  for (unsigned trail = 0; trail < 256; ++trail) {
    row[2 * trail] = lead;
    row[2 * trail + 1] = static_cast<unsigned char>(trail);
  }
  std::array<char16_t, 512> units{};
  unsigned trail = 0;
  while (trail < 256) {
    std::size_t written = 0;
    std::size_t consumed = 0;
    const IconvDescriptor::Result result = decoder.Convert(row.data() + 2 * trail, 2 * (256 - trail), units.data(),
                                                           sizeof units, &written, &consumed);
    const std::size_t pairs = consumed / 2;
    if (consumed % 2 != 0 || written != pairs * sizeof(char16_t)) break;
    for (std::size_t k = 0; k < pairs; ++k) {
      t.pair[lead << 8 | (trail + k)] = units[k];
      t.trail[trail + k] = true;
    }
    trail += static_cast<unsigned>(pairs);
    if (result == IconvDescriptor::Result::Done) return;
    ++trail;  // the pair iconv stopped at is no character
  }
  for (; trail < 256; ++trail) {
    const std::array<unsigned char, 2> bytes{lead, static_cast<unsigned char>(trail)};
    char16_t unit = 0;
    IconvDescriptor::Result result{};
    if (DecodesToOneUnit(decoder, bytes.data(), bytes.size(), &unit, &result)) {
      t.pair[lead << 8 | trail] = unit;
      t.trail[trail] = true;
    }
  }
}

// Where several codes read as one character (932's NEC and IBM rows), iconv's encoder picks the
// one Windows writes.
void SettleSharedCharacters(Table& t, IconvDescriptor& encoder, const std::vector<char16_t>& shared) {
  for (char16_t u : shared) {
    std::array<unsigned char, 8> out{};
    std::size_t written = 0;
    if (encoder.Convert(&u, sizeof u, out.data(), out.size(), &written) != IconvDescriptor::Result::Done) continue;
    if (written == 1 && t.single[out[0]] == u) t.code[u] = out[0];
    if (written == 2 && t.lead[out[0]] && t.pair[out[0] << 8 | out[1]] == u) {
      t.code[u] = static_cast<std::uint16_t>(out[0] << 8 | out[1]);
    }
  }
}

std::unique_ptr<Table> BuildTable(const TablePage& page) {
  IconvDescriptor decoder(kUtf16, page.iconvName);
  IconvDescriptor encoder(page.iconvName, kUtf16);
  if (!decoder.Valid() || !encoder.Valid()) return nullptr;
  auto t = std::make_unique<Table>();
  t->defaultChar = page.defaultChar;
  t->single.fill(kUnmapped);
  IconvDescriptor::Result result{};
  bool anyLead = false;
  for (unsigned b = 0; b < 256; ++b) {
    const unsigned char byte = static_cast<unsigned char>(b);
    char16_t unit = 0;
    if (DecodesToOneUnit(decoder, &byte, 1, &unit, &result)) {
      t->single[b] = unit;
    } else if (result == IconvDescriptor::Result::Incomplete) {
      t->lead[b] = anyLead = true;
    }
  }
  for (const BytePatch& p : kBytePatches) {
    if (p.cp == page.cp && t->single[p.byte] == kUnmapped && !t->lead[p.byte]) t->single[p.byte] = p.unit;
  }
  if (anyLead) {
    t->pair.assign(0x10000, kUnmapped);
    for (unsigned lead = 0; lead < 256; ++lead) {
      if (t->lead[lead]) DecodeRow(decoder, static_cast<unsigned char>(lead), *t);
    }
  }
  t->code.assign(0x10000, kNoCode);
  std::vector<char16_t> shared;
  auto claim = [&](char16_t unit, unsigned code) {
    if (t->code[unit] == kNoCode) {
      t->code[unit] = static_cast<std::uint16_t>(code);
    } else {
      shared.push_back(unit);
    }
  };
  for (unsigned b = 0; b < 256; ++b) {
    if (t->single[b] != kUnmapped) claim(t->single[b], b);
  }
  for (unsigned code = 0; code < t->pair.size(); ++code) {
    if (t->pair[code] != kUnmapped) claim(t->pair[code], code);
  }
  SettleSharedCharacters(*t, encoder, shared);
  for (const OneWayCode& w : kOneWayCodes) {
    if (w.cp == page.cp && t->code[w.unit] == kNoCode) t->code[w.unit] = w.code;
  }
  return t;
}

const Table* TableFor(win::UINT cp) {
  static std::array<std::once_flag, kTablePages.size()> once;
  // Never destroyed: text may be converted during static teardown (a log's last lines).
  static std::array<const Table*, kTablePages.size()> tables{};
  for (std::size_t i = 0; i < kTablePages.size(); ++i) {
    if (kTablePages[i].cp != cp) continue;
    std::call_once(once[i], [i] { tables[i] = BuildTable(kTablePages[i]).release(); });
    return tables[i];
  }
  return nullptr;
}

win::UINT Resolve(win::UINT cp) { return cp == win::CP_ACP || cp == win::CP_THREAD_ACP ? Ansi() : cp; }

std::u16string DecodeWithTable(const Table& t, std::string_view in, bool* lossy) {
  std::u16string out(in.size(), u'\0');
  const auto* src = reinterpret_cast<const unsigned char*>(in.data());
  const std::size_t n = in.size();
  char16_t* dst = out.data();
  std::size_t o = 0;
  bool replaced = false;
  for (std::size_t i = 0; i < n;) {
    const unsigned char b = src[i];
    if (!t.lead[b]) {
      const char16_t u = t.single[b];
      replaced |= u == kUnmapped;
      dst[o++] = u == kUnmapped ? t.defaultChar : u;
      ++i;
      continue;
    }
    if (i + 1 < n) {
      const unsigned char next = src[i + 1];
      const char16_t u = t.pair[b << 8 | next];
      if (u != kUnmapped) {
        dst[o++] = u;
        i += 2;
        continue;
      }
      // An unassigned code in the trail range reads as one character, as Windows reads it. Any
      // other byte (a control, a blank, an ASCII delimiter) starts afresh, so that a stray lead
      // byte never swallows a field separator or a line end.
      dst[o++] = t.defaultChar;
      replaced = true;
      i += t.trail[next] ? 2 : 1;
      continue;
    }
    dst[o++] = t.defaultChar;
    replaced = true;
    ++i;
  }
  out.resize(o);
  if (lossy) *lossy = replaced;
  return out;
}

std::string EncodeWithTable(const Table& t, std::u16string_view in, bool* lossy) {
  std::string out(in.size() * 2, '\0');
  std::size_t o = 0;
  bool replaced = false;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char16_t u = in[i];
    const std::uint16_t code = t.code[u];
    if (code < 0x100) {
      out[o++] = static_cast<char>(code);
    } else if (code != kNoCode) {
      out[o++] = static_cast<char>(code >> 8);
      out[o++] = static_cast<char>(code & 0xFF);
    } else {
      out[o++] = kDefaultChar;
      replaced = true;
      if (u >= 0xD800 && u <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) ++i;
    }
  }
  out.resize(o);
  if (lossy) *lossy = replaced;
  return out;
}

}  // namespace

win::UINT Ansi() {
  const win::UINT cp = g_ansiOverride.load(std::memory_order_relaxed);
  return cp != 0 ? cp : machine::Current().codePage;
}

void UseAnsi(win::UINT cp) { g_ansiOverride.store(cp, std::memory_order_relaxed); }

bool IsSupported(win::UINT cp) {
  cp = Resolve(cp);
  return cp == win::CP_UTF8 || TableFor(cp) != nullptr;
}

bool IsLeadByte(std::uint8_t b, win::UINT cp) {
  const Table* t = TableFor(Resolve(cp));
  return t != nullptr && t->lead[b];
}

std::u16string ToUtf16(std::string_view ansi, win::UINT cp, bool* lossy) {
  cp = Resolve(cp);
  if (cp == win::CP_UTF8) return text::Utf8ToUtf16(ansi, lossy);
  if (const Table* t = TableFor(cp)) return DecodeWithTable(*t, ansi, lossy);
  std::u16string out;
  out.reserve(ansi.size());
  bool replaced = false;
  for (char c : ansi) {
    const auto b = static_cast<unsigned char>(c);
    out.push_back(b < 0x80 ? b : u'\uFFFD');
    replaced |= b >= 0x80;
  }
  if (lossy) *lossy = replaced;
  return out;
}

std::string FromUtf16(std::u16string_view text, win::UINT cp, bool* lossy) {
  cp = Resolve(cp);
  if (cp == win::CP_UTF8) return text::Utf16ToUtf8(text, lossy);
  if (const Table* t = TableFor(cp)) return EncodeWithTable(*t, text, lossy);
  std::string out;
  out.reserve(text.size());
  bool replaced = false;
  for (char16_t c : text) {
    out.push_back(c < 0x80 ? static_cast<char>(c) : kDefaultChar);
    replaced |= c >= 0x80;
  }
  if (lossy) *lossy = replaced;
  return out;
}

}  // namespace kiv::codepage
