#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_entries.h"
#include "kivapp/kiv_ini.h"
#include "kivapp/kiv_scan.h"

namespace kiv::app::fuzz {
namespace {

void Check(bool condition, int line) {
  if (condition) return;
  std::fprintf(stderr, "invariant broken at scan_definitions_entry.cpp:%d\n", line);
  std::abort();
}

// A converted piece is one line without white space at its ends.
void CheckPiece(const std::u16string& text) {
  Check(text.find_first_of(u"\r\n") == std::u16string::npos, __LINE__);
  Check(text.empty() || (text.front() != u' ' && text.back() != u' '), __LINE__);
}

}  // namespace

int ScanDefinitions(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t split = bytes.find(std::string_view("\0\0\0\0", 4));
  const std::string_view ini = bytes.substr(0, split);
  const std::string read = split == std::string_view::npos ? std::string() : std::string(bytes.substr(split + 4));

  CKivIni file;
  if (file.Open(PutInput(reinterpret_cast<const std::uint8_t*>(ini.data()), ini.size())) != 1) return 0;
  CKivScanMan scanner;
  scanner.ReadSpec(file, u"SCAN");
  file.Close();
  PresentScan(read, scan_source::kLaser);
  Check(scanner.OnScan(1, scan_source::kLaser) == 1, __LINE__);
  std::u16string text;
  for (std::uint8_t type = 0; type <= 9; ++type) {
    scanner.GetConvText(text, type);
    CheckPiece(text);
  }
  for (std::uint32_t id = 0; id <= 0xFFFF; ++id) {
    const CKivScan* scan = scanner.GetAt(id);
    if (scan == nullptr) continue;
    std::uint16_t target = 0;
    const std::uint32_t kind = scanner.GetType(id, target);
    Check(kind <= 2 && target == scan->entryScanTarget, __LINE__);
    if (scan->split == nullptr) continue;
    for (const auto& [piece, definition] : *scan->split) {
      Check(definition.format[sizeof definition.format - 1] == '\0', __LINE__);
      scanner.GetSplitText(text, definition);
      CheckPiece(text);
    }
  }
  return 0;
}

}  // namespace kiv::app::fuzz
