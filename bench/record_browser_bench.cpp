// The record browser on 100,000 records: paging from the last page to the first with the list
// asking every visible cell (as when it is drawn), beside reading the file whole and splitting it
// into records and fields in the same run; the page steps near the file's end and near its start;
// and one delete through the browser.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "kivapp/kiv_htsql.h"
#include "kivapp/terminal_folders.h"
#include "kivseek/kiv_seek_dlg.h"
#include "platform/clock/clock.h"
#include "platform/codepage/format.h"
#include "platform/drawing/canvas.h"
#include "platform/machine/machine.h"
#include "platform/paint/paint.h"
#include "platform/text/utf16le.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRecords = 100'000;
constexpr int kSteps = 200;  // page steps timed at each end

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void WriteUtf16(const fs::path& file, std::u16string_view text) {
  std::ofstream(file, std::ios::binary) << "\xFF\xFE" << kiv::utf16le::ToBytes(text);
}

// Rows per second of reading the data file whole and splitting it into records and fields.
double SequentialRowsPerSecond(const fs::path& file) {
  const Clock::time_point start = Clock::now();
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const std::u16string text = kiv::utf16le::FromBytes(std::string_view(bytes).substr(2));
  std::size_t rows = 0;
  std::size_t fields = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find(u'\n', at);
    std::u16string_view line(text.data() + at, (end == std::u16string::npos ? text.size() : end) - at);
    for (std::size_t tab = line.find(u'\t'); tab != std::u16string_view::npos; tab = line.find(u'\t', tab + 1)) ++fields;
    ++rows;
    at = end == std::u16string::npos ? text.size() : end + 1;
  }
  const double seconds = Seconds(start);
  if (rows != kRecords || fields == 0) std::fprintf(stderr, "unexpected file: %zu rows\n", rows);
  return static_cast<double>(rows) / seconds;
}

}  // namespace

int main() {
  std::string pattern = (fs::temp_directory_path() / "kiv-browserbench-XXXXXX").string();
  const fs::path root = ::mkdtemp(pattern.data());
  std::ofstream(root / "machine.ini") << "[machine]\nkind=terminal\n";
  for (const char* folder : {"BIN", "INI", "HTOUT", "BMP"}) fs::create_directories(root / "device/KIV" / folder);
  kiv::machine::Use(root);
  kiv::app::SetProgramFolder(u"\\KIV\\BIN");
  // The question box has no layout here: the reader says so, then the question is answered.
  ::setenv("KIV_MSGBOX_ANSWERS", "IDOK,IDYES", 1);
  kiv::canvas::SetScreenKind(kiv::canvas::ScreenKind::Recording);
  const fs::path source = KIV_SOURCE_DIR;
  fs::copy(source / "examples/system/GENEMAN/9/en/BMP", root / "device/KIV/BMP", fs::copy_options::recursive);
  fs::copy_file(source / "examples/system/GENEMAN/9/en/INI/_Seek.ini", root / "device/KIV/INI/_Seek.ini");
  WriteUtf16(root / "device/KIV/INI/_DBDef.ini",
             u"[Orders]\r\nFIELD=CODE,NAME,QTY,STAMP,_ID\r\nFIELDLEN=13,20,5,19,1\r\nFIELDLENA=13,20,5,19,1\r\n"
             u"TYPE=LINEAR\r\n");
  WriteUtf16(root / "device/KIV/INI/App.ini",
             u"[OUTPUT]\r\n01=OUTPUT_01\r\n[OUTPUT_01]\r\nREALTIME=0\r\nMODE=INSERT\r\nFILENAME=Orders.txt\r\n"
             u"FIELDDEF=Orders\r\nSETFIELD=CODE,NAME,QTY,STAMP,_ID\r\nCMD=ODBC_EXEC2_W\r\nDATA=$2001,$2002,$2003,$2004,1\r\n");
  {
    kiv::app::CKivHTSQL store;
    store.Connect(u"\\KIV\\INI\\_DBDef.ini");
    std::u16string records;
    for (int i = 0; i < kRecords; ++i) {
      records += kiv::text::Format(u"%013d\tItem %d\t%d\t20240301_100509_%03d\t1", i, i, i % 1000, i % 1000);
      if (i + 1 < kRecords) records += u'\n';
    }
    // One insert per record would take a while; the store takes them one by one all the same.
    std::size_t at = 0;
    while (at < records.size()) {
      const std::size_t end = records.find(u'\n', at);
      const std::u16string one = records.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at);
      store.Insert(u"Orders", u"\\KIV\\HTOUT\\Orders.txt", u"CODE,NAME,QTY,STAMP,_ID", one.c_str());
      at = end == std::u16string::npos ? records.size() : end + 1;
    }
  }
  const fs::path data = root / "device/KIV/HTOUT/Orders.txt";
  // The better of three reads, so that a cold cache does not favour the browser.
  double sequential = 0;
  for (int i = 0; i < 3; ++i) sequential = std::max(sequential, SequentialRowsPerSecond(data));

  kiv::seek::CKivSeekDlg browser(u"App.ini");
  if (!browser.Create(kiv::seek::kSeekTemplate, nullptr) || browser.List() == nullptr) {
    std::fprintf(stderr, "the browser could not be made\n");
    return 1;
  }
  kiv::canvas::Canvas canvas(std::make_unique<kiv::canvas::RecordingSurface>(240, 320));
  auto draw = [&] {
    static_cast<kiv::canvas::RecordingSurface&>(canvas.GetSurface()).Clear();
    kiv::paint::PaintWindow(browser.List()->m_hWnd, canvas);
  };
  const int perPage = browser.List()->GetCountPerPage();
  long rowsShown = 0;
  auto step = [&] {
    browser.PageUp();
    draw();
    rowsShown += perPage;
  };
  draw();
  const Clock::time_point all = Clock::now();
  int steps = 0;
  while (browser.List()->GetTopIndex() > 0) {
    step();
    ++steps;
  }
  const double allSeconds = Seconds(all);
  const double browsing = static_cast<double>(rowsShown) / allSeconds;
  // The same number of steps near the end and near the start, both after the whole run (so
  // neither pays for a cold start): page down without drawing, then time paging back up.
  auto timeStepsUpFrom = [&](int pagesDown) {
    for (int i = 0; i < pagesDown; ++i) browser.PageDown();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kSteps && browser.List()->GetTopIndex() > 0; ++i) step();
    return Seconds(start);
  };
  const double endSeconds = timeStepsUpFrom(steps);
  browser.List()->EnsureVisible(0, win::FALSE);
  const double startSeconds = timeStepsUpFrom(kSteps);

  const Clock::time_point deleteStart = Clock::now();
  browser.DeleteRecord();
  const double deleteSeconds = Seconds(deleteStart);
  const int left = browser.List()->GetItemCount();
  browser.DestroyWindow();

  std::printf("records                     %d (%d rows a page, %d page steps)\n", kRecords, perPage, steps);
  std::printf("sequential read and split   %12.0f rows/s\n", sequential);
  std::printf("browser paging, cells asked %12.0f rows/s   ratio %.3f (target >= 0.05)\n", browsing,
              browsing / sequential);
  std::printf("page step near the end      %12.1f us\n", endSeconds / kSteps * 1e6);
  std::printf("page step near the start    %12.1f us   ratio %.2f (target about 1)\n", startSeconds / kSteps * 1e6,
              startSeconds / endSeconds);
  std::printf("one delete                  %12.1f ms   (target < 1000 ms; %d records left)\n", deleteSeconds * 1e3,
              left);
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return 0;
}
