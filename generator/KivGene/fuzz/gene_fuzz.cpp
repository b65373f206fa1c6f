/*
 * Turns arbitrary text into a design sheet, builds a screen model from it and, when that succeeds,
 * writes the application INI text in memory. DesignCells hands its bytes to BuildModelFromBytes,
 * which decodes them for BuildModelFromText; RandomDesignCells makes text of the same form, one
 * column a line. The sheets that a design can refer to live in the shared run state, which is
 * reset before and after each build so that one input does not influence the next.
 */
#include "gene_fuzz.h"

#include <array>
#include <memory>
#include <vector>

#include "common/csv.h"
#include "kivgene/app_ini_file.h"
#include "kivgene/control_man.h"
#include "kivgene/exit_codes.h"
#include "kivgene/run_state.h"
#include "kivgene/settings.h"
#include "platform/text/text.h"

namespace kiv::gene::fuzz {
namespace {

// Each line is one column value, read into cells by the CSV rule of the design INI.
std::unique_ptr<CKivSheet> SheetOfColumns(std::u16string name, const std::vector<std::u16string>& lines) {
  std::vector<FieldColumn> columns;
  for (const std::u16string& line : lines) {
    FieldColumn& column = columns.emplace_back();
    // The CSV reader moves a pointer to writable characters, so it gets a copy of the line; the
    // cells are copied out before that copy goes away.
    std::u16string text = line;
    char16_t* cursor = text.data();
    for (int n = 0; n < kMaxCellsPerColumn; ++n) {
      const char16_t* cell = kiv::cmn::csv_gettext(&cursor);
      if (cell == nullptr) break;
      column.cells.emplace_back(cell);
    }
    // Parity of the line length picks the alignment, so both occur and the same input repeats the
    // same one: "Code,1" (6) gives R, "Qty,2" (5) gives L.
    column.alignment = line.size() % 2 == 0 ? u'R' : u'L';
  }
  return MakeFieldSheet(std::move(name), columns);
}

std::vector<std::u16string> Lines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  // Empty text still yields one empty line, and a final line feed adds one: "a\n" gives "a" and
  // "".
  for (;;) {
    const std::size_t end = text.find(u'\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::u16string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

void UseFixedSheets() {
  ResetRunState();
  SetSettingsFile(u"");
  RunState& run = CurrentRun();
  run.sheets.Append(SheetOfColumns(u"Orders", {u"Code,1", u"Qty,2"}));
  run.sheets.Append(SheetOfColumns(u"#Sales", {u"Code,1"}));
  run.sheets.Append(SheetOfColumns(u"Stock", {u"Code,1", u"Name,x"}));
  run.masterSheets.Append(SheetOfColumns(u"Items", {u"Code,1", u"Name,x", u"Price,1"}));
  run.masterSheets.Append(SheetOfColumns(u"#Mt", {u"Key,1"}));
}

constexpr std::array<std::u16string_view, 64> kKeywords{
    u"check_empty=no", u"check_pair", u"check_pair=yes", u">=", u"<=", u"len=", u"len_from=", u"len_to=",
    u"dlen=", u"dlen_from=", u"dlen_to=", u"check_char=", u"data=", u"check_left=", u"check_field=",
    u"check_expdate=", u"check_result=", u"scan", u"scan=", u"scan_2d=", u"split=", u"scan_felica=",
    u"scan_mifare=", u"scan_tag=", u"start", u"loop", u"last_entry=no", u"assist=no", u"format=no",
    u"max_return", u"max_return=yes", u"scan_return=no", u"scan_entry=", u"init=", u"init_loop=", u"lookup=",
    u"lookup_col=", u"lookup_key", u"select=", u"select_err=", u"lookup_err=", u"page", u"data_sheet",
    u"data_sheet=yes", u"output=", u"output_col=", u"output_mode=", u"output_key", u"output_key=yes",
    u"output_delete", u"output_delete=yes", u"output_log", u"output_log=yes", u"upload_mode=", u"label_hide",
    u"label_hide=yes", u"ctrl=", u"prt=", u"output_dll=", u"output_arg=", u"output_btn=", u"app_type=",
    u"exec.enter.app=", u"LOOKUP="};

// Mixes names from the fixed sheets with near misses, such as "Sales" for "#Sales".
constexpr std::array<std::u16string_view, 24> kArguments{
    u"Items", u"#Mt", u"Orders", u"#Sales", u"Sales", u"Stock", u"Code", u"Qty", u"Name", u"Price", u"INI",
    u"ini", u"add", u"update", u"EDIT", u"LABEL", u"clock", u"output", u"lookup", u"Items,Code=Name,Qty=Price",
    u"Code=Key,=,", u"", u"\"q\"", u"x=y"};

// Near misses sit beside valid samples: 20080230 has the form of a date, but February has no 30th.
constexpr std::array<std::u16string_view, 16> kSamples{
    u"20081231", u"20080230", u"2359", u"23:59", u"235959", u"123", u"-0012.50", u"1234567890123", u"ABC-1",
    u"=$IP", u"=$DEVICEID", u"=$SYSINI_INFO_SVIP", u"=x", u"\u54C1\u540D", u"", u"1.2345"};

template <std::size_t N>
std::u16string_view Pick(std::mt19937& random, const std::array<std::u16string_view, N>& pool) {
  // A plain modulo keeps a seed's sequence the same on every standard library, which the standard
  // distributions do not promise.
  return pool[random() % N];
}

}  // namespace

std::unique_ptr<CKivSheet> MakeFieldSheet(std::u16string name, const std::vector<FieldColumn>& columns,
                                          std::int32_t number) {
  auto sheet = std::make_unique<CKivSheet>(number, std::move(name));
  for (const FieldColumn& column : columns) {
    if (sheet->fieldCount == kColumnCount) break;
    // The count rises before it serves as index, so column 1 goes to slot 1; the limit check above
    // must therefore come first.
    auto& cells = sheet->columns[static_cast<std::size_t>(++sheet->fieldCount)];
    cells.insert(cells.end(), column.cells.begin(), column.cells.end());
    sheet->alignments.push_back(column.alignment);
    sheet->widths.push_back(0);
    sheet->displayWidths.push_back(0);
    sheet->textColors1.push_back(0);
    sheet->textColors2.push_back(0);
    sheet->backColors.push_back(-1);
  }
  return sheet;
}

std::int32_t BuildModelFromText(std::u16string_view text) {
  UseFixedSheets();
  auto sheet = SheetOfColumns(u"Orders", Lines(text));
  CKivGeneMan manager;
  const std::int32_t result = manager.Create(*sheet);
  if (result == kOk) {
    // Every section writer runs over whatever model the cells gave; a refusal of the outputs
    // is theirs to judge, a crash is not.
    AppIniText text;
    // The writers also change the model, for example its colour table, so a manager serves one
    // build only.
    static_cast<void>(KivGene_BuildAppIni(*sheet, manager, text));
  }
  ResetRunState();
  return result;
}

std::int32_t BuildModelFromBytes(const std::uint8_t* data, std::size_t size) {
  return BuildModelFromText(kiv::text::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size)));
}

std::u16string RandomDesignCells(std::mt19937& random) {
  std::u16string text;
  // Gives 1 to 17 columns, one more than a sheet takes, so the limit is reached too.
  const int columns = 1 + static_cast<int>(random() % 17);
  for (int column = 0; column < columns; ++column) {
    if (column > 0) text += u'\n';
    text += Pick(random, kArguments);  // field name
    text += u',';
    text += Pick(random, kSamples);
    // With the comma put before each token, this one leaves cell 3 empty and tokens start at cell
    // 4: "Code,123,,scan".
    text += u',';
    const int tokens = static_cast<int>(random() % 8);
    for (int t = 0; t < tokens; ++t) {
      text += u',';
      switch (random() % 6) {
        case 0:
          text += Pick(random, kKeywords);
          break;
        case 1:
          // Up to five ASCII characters, which may include a comma, quote or line feed and so
          // split cells or columns.
          for (int i = static_cast<int>(random() % 6); i > 0; --i) text += static_cast<char16_t>(random() % 0x80);
          break;
        default:
          // Quotes keep an argument with commas in one cell; the argument "q" brings its own
          // quotes and upsets that on purpose-built syntax.
          text += u'"';
          text += Pick(random, kKeywords);
          text += Pick(random, kArguments);
          text += u'"';
          break;
      }
    }
  }
  return text;
}

int DesignCells(const std::uint8_t* data, std::size_t size) {
  const std::int32_t result = BuildModelFromBytes(data, size);
  // A design can name a sheet outside the fixed set, so those two refusals are expected; the trap
  // ends the process, which libFuzzer reports as a crash.
  if (result != kOk && result != kLookupSheetUnknown && result != kOutputSheetUnknown) __builtin_trap();
  return 0;
}

}  // namespace kiv::gene::fuzz
