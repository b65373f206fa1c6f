#include "lzrreading/settings_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/files/files.h"
#include "platform/machine/machine.h"

namespace kiv::lzr {
namespace {

constexpr std::size_t kMaxLine = 1024;
constexpr std::size_t kMaxName = 255;
constexpr std::size_t kMaxDigits = 255;
constexpr std::int32_t kMalformed = -2;
constexpr std::string_view kHeader = "#VR-Q3Laser LzrMw.dll Version 1.07.005\r\n";

struct SymbologySection {
  std::string_view section;
  std::string_view prefix;
};
constexpr std::array<SymbologySection, kSymbologyCount> kSymbologySections{{
    {"CODE 39 Option", "CODE39_"},
    {"NW 7 Option", "NW7_"},
    {"WPC Addon Option", "WPCADDON_"},
    {"WPC Option", "WPC_"},
    {"UPC-E Addon Option", "UPCEADDON_"},
    {"UPC-E Option", "UPCE_"},
    {"IDF Option", "IDF_"},
    {"ITF Option", "ITF_"},
    {"CODE 93 Option", "CODE93_"},
    {"CODE 128 Option", "CODE128_"},
    {"MSI Option", "MSI_"},
    {"IATA Option", "IATA_"},
    {"RSS-14 Option", "RSS14_"},
    {"RSS Limited Option", "RSSLTD_"},
    {"RSS Expanded Option", "RSSEXP_"},
    {"RSS-14 Stacked Option", "RSS14S_"},
    {"RSS Expanded Stacked Option", "RSSEXPS_"},
}};

// The old section and prefix of a symbology, read into the same values as its current keys.
struct AliasSection {
  std::size_t symbology;
  std::string_view section;
  std::string_view prefix;
};
constexpr std::array<AliasSection, 6> kAliasSections{{
    {2, "WPCA Option", "WPCA_"},
    {4, "UPCA Option", "UPCA_"},
    {5, "UPC Option", "UPC_"},
    {6, "IDF 2of5 Option", "INDSTR2_5_"},
    {7, "ITF 2of5 Option", "INTLEV2_5_"},
    {11, "IATA Option", "IAIA_"},
}};

constexpr std::array<std::string_view, 5> kCodeFields{"MIN", "MAX", "OUTFORMAT", "CHKD", "CHKCH"};
constexpr std::array<std::string_view, 7> kPluginFields{"ENABLE", "MIN", "MAX", "OUTFORMAT", "CHKD", "CHKCH", "RETURN"};

constexpr std::array<KeyRow, 21> kOptionRows{{
    {"Read Mode Option", "READMODE", 86, true, -1},
    {"Gain Option", "GAIN", 87, true, 108},
    {"Buzzer Control Option", "BUZZER", 88, true, -1},
    {"Led Control Option", "LEDCTRL", 89, true, -1},
    {"OutBuff Control Option", "OUTBUFF", 90, true, -1},
    {"Suff Char Option", "ENDCODE", 91, true, -1},
    {"Multi Step Reading Option", "MULTISTEP", 92, true, -1},
    {"Comp Counter Option", "CMPCNT", 93, true, -1},
    {"Read Counter Option", "READCNT", 94, true, -1},
    {"Scan Time Option", "SCANTIME", 95, true, -1},
    {"Scan Time Option", "FILTERMODE", 96, true, 82},
    {"Scan Time Option", "FILTERCNT", 97, true, 84},
    {"Vibrator Control Option", "VIBRATOR", 98, true, 8},
    {"Scanning Key Option", "KEY", 99, true, -1},
    {"Laser Swing Option", "SWING", 100, true, 10},
    {"Laser Focus Option", "FOCUS", 101, true, 12},
    {"Notification Option", "NOTIFICATION", 102, true, -1},
    {"Decode Level Option", "LEVEL", 103, true, 40},
    {"Decode Customise Option", "BARWIDTH", 104, true, 99},
    {"Decode Customise Option", "MARGINCHECK", 105, true, 101},
    {"Learning Decode Option", "LEARNING", 106, true, 112},
}};

constexpr std::array<KeyRow, 3> kOldOptionRows{{
    {"Read Mode Control Option", "READCTRLMODE", 92, false, -1},
    {"Comp Counnter Option", "CMPCNT", 93, false, -1},
    {"Read Counnter Option", "READCNT", 94, false, -1},
}};

// Key names are built once from the section tables and kept for the program's life.
struct KeyNames {
  std::array<std::string, kSymbologyCount * 5> code;
  std::array<std::string, kAliasSections.size() * 5> alias;
  std::array<std::string, kPluginValueCount> plugin;
};

const KeyNames& Names() {
  static const KeyNames names = [] {
    KeyNames n;
    for (std::size_t k = 0; k < kSymbologyCount; ++k)
      for (std::size_t f = 0; f < 5; ++f) n.code[5 * k + f] = std::string(kSymbologySections[k].prefix) + std::string(kCodeFields[f]);
    for (std::size_t a = 0; a < kAliasSections.size(); ++a)
      for (std::size_t f = 0; f < 5; ++f) n.alias[5 * a + f] = std::string(kAliasSections[a].prefix) + std::string(kCodeFields[f]);
    for (std::size_t c = 0; c < kPluginCodes; ++c)
      for (std::size_t f = 0; f < kPluginFields.size(); ++f)
        n.plugin[7 * c + f] = "CODE" + std::to_string(c + 1) + "_" + std::string(kPluginFields[f]);
    return n;
  }();
  return names;
}

std::uint32_t SettingsLimit(std::size_t value) { return value == 0 || value >= 93 ? 0xFFFFFFFFu : 0xFFu; }
std::uint32_t PluginLimit(std::size_t) { return 0xFFFFFFFFu; }

std::vector<KeyRow> BuildSettingsRows() {
  const KeyNames& names = Names();
  std::vector<KeyRow> rows;
  rows.push_back({"Readable Bar Code", "READCODE", 0, true, -1});
  for (std::size_t k = 0; k < kSymbologyCount; ++k)
    for (std::size_t f = 0; f < 5; ++f)
      rows.push_back({kSymbologySections[k].section, names.code[5 * k + f], static_cast<std::uint16_t>(1 + 5 * k + f), true, -1});
  rows.insert(rows.end(), kOptionRows.begin(), kOptionRows.end());
  rows.push_back({"SCAN Support CODE", "READMODE", 0, false, -1});
  for (std::size_t a = 0; a < kAliasSections.size(); ++a)
    for (std::size_t f = 0; f < 5; ++f)
      rows.push_back({kAliasSections[a].section, names.alias[5 * a + f],
                      static_cast<std::uint16_t>(1 + 5 * kAliasSections[a].symbology + f), false, -1});
  rows.insert(rows.end(), kOldOptionRows.begin(), kOldOptionRows.end());
  return rows;
}

std::vector<KeyRow> BuildPluginRows() {
  const KeyNames& names = Names();
  std::vector<KeyRow> rows;
  for (std::size_t i = 0; i < kPluginValueCount; ++i) rows.push_back({"", names.plugin[i], static_cast<std::uint16_t>(i), false, -1});
  return rows;
}

// One "key=value" or "[section]" line, its line end included.
std::int32_t ParseLine(std::string_view line, std::string& section, const KeyTable& table,
                       std::span<std::uint32_t> values) {
  if (line.size() <= 4 || line.front() == '#') return 0;
  if (line.front() == '[') {
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos || close - 1 > kMaxName) return kMalformed;
    section.assign(line.substr(1, close - 1));
    return 0;
  }
  const std::size_t equals = line.find_first_of("=\n");
  if (equals == std::string_view::npos || line[equals] == '\n' || equals > kMaxName) return kMalformed;
  const std::string_view key = line.substr(0, equals);
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (std::size_t i = equals + 1; i < line.size() && line[i] != '\r' && line[i] != '\n'; ++i) {
    if (line[i] < '0' || line[i] > '9') continue;  // a minus sign too: "-3" reads as 3
    if (++digits > kMaxDigits) return kMalformed;
    value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(line[i] - '0'), 1ull << 40);
  }
  for (const KeyRow& row : table.rows) {
    if (row.key != key || (!row.section.empty() && row.section != section)) continue;
    if (row.value < values.size() && value <= table.limit(row.value)) values[row.value] = static_cast<std::uint32_t>(value);
    break;
  }
  return 0;
}

}  // namespace

const KeyTable& SettingsKeys() {
  static const std::vector<KeyRow> rows = BuildSettingsRows();
  static const KeyTable table{rows, kIniValueCount, &SettingsLimit};
  return table;
}

const KeyTable& PluginKeys() {
  static const std::vector<KeyRow> rows = BuildPluginRows();
  static const KeyTable table{rows, kPluginValueCount, &PluginLimit};
  return table;
}

std::int32_t ParseSettingsText(std::string_view text, const KeyTable& table, std::span<std::uint32_t> values) {
  std::string section;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      if (const std::int32_t r = ParseLine(text.substr(start, i + 1 - start), section, table, values); r != 0) return r;
      start = i + 1;
    } else if (i + 1 - start >= kMaxLine) {
      return kMalformed;
    }
  }
  return 0;  // a last line without its line end is not parsed
}

std::int32_t ReadSettingsFile(std::u16string_view path, const KeyTable& table, std::span<std::uint32_t> values) {
  const auto host = kiv::machine::ToHostPath(path);
  std::string text;
  if (!host || !kiv::files::ReadAll(*host, text)) return kFileNotAvailable;
  return ParseSettingsText(text, table, values);
}

std::string SettingsText(const KeyTable& table, std::span<const std::uint32_t> values,
                         bool (*featureSupported)(std::int32_t feature)) {
  std::string text(kHeader);
  std::string_view last;
  bool first = true;
  for (const KeyRow& row : table.rows) {
    if (!row.written || (row.feature != -1 && !featureSupported(row.feature))) continue;
    if (first || row.section != last) {
      text += first ? "[" : "\r\n[";
      text += row.section;
      text += "]\r\n";
      last = row.section;
      first = false;
    }
    // Unsigned: the reader takes digits only, so a signed "-1" would come back as 1.
    text += row.key;
    text += '=';
    text += std::to_string(values[row.value]);
    text += "\r\n";
  }
  return text;
}

std::int32_t WriteSettingsFile(std::u16string_view path, std::string_view text) {
  const auto host = kiv::machine::ToHostPath(path);
  return host && kiv::files::WriteAllAtomic(*host, text) ? 0 : kFileNotAvailable;
}

IniValues ValuesOf(const LzrOptions& o, const LzrCustomise& c) {
  IniValues v{};
  v[0] = o.readCode;
  for (std::size_t k = 0; k < kSymbologyCount; ++k) {
    const LzrCodeOption& code = o.codes[k];
    const std::array<std::uint8_t, 5> fields{code.min, code.max, code.outFormat, code.chkd, code.chkch};
    for (std::size_t f = 0; f < 5; ++f) v[1 + 5 * k + f] = fields[f];
  }
  const std::array<std::uint8_t, 7> bytes{o.readMode, o.gain, o.buzzer, o.ledCtrl, o.outBuff, o.endCode, o.multiStep};
  for (std::size_t i = 0; i < bytes.size(); ++i) v[86 + i] = bytes[i];
  const std::array<std::uint32_t, 11> words{o.cmpCnt, o.readCnt, o.scanTime, o.filterMode, o.filterCnt, o.vibrator,
                                            o.key, o.swing, o.focus, o.notification, o.level};
  for (std::size_t i = 0; i < words.size(); ++i) v[93 + i] = words[i];
  v[104] = c.barWidth;
  v[105] = c.marginCheck;
  v[106] = o.learning;
  return v;
}

void ApplyValues(const IniValues& v, LzrOptions& o, LzrCustomise& c) {
  o.readCode = v[0];
  for (std::size_t k = 0; k < kSymbologyCount; ++k) {
    LzrCodeOption& code = o.codes[k];
    std::uint8_t* fields[5] = {&code.min, &code.max, &code.outFormat, &code.chkd, &code.chkch};
    for (std::size_t f = 0; f < 5; ++f) *fields[f] = static_cast<std::uint8_t>(v[1 + 5 * k + f]);
  }
  std::uint8_t* bytes[7] = {&o.readMode, &o.gain, &o.buzzer, &o.ledCtrl, &o.outBuff, &o.endCode, &o.multiStep};
  for (std::size_t i = 0; i < 7; ++i) *bytes[i] = static_cast<std::uint8_t>(v[86 + i]);
  std::uint32_t* words[11] = {&o.cmpCnt, &o.readCnt, &o.scanTime, &o.filterMode, &o.filterCnt, &o.vibrator,
                              &o.key,    &o.swing,   &o.focus,    &o.notification, &o.level};
  for (std::size_t i = 0; i < 11; ++i) *words[i] = v[93 + i];
  c.barWidth = v[104];
  c.marginCheck = v[105];
  o.learning = v[106];
}

}  // namespace kiv::lzr
