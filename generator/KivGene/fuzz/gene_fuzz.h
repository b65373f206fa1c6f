// Entries shared by the libFuzzer target and the seeded random test: build the model of one
// screen from fuzzed design cells against a fixed set of sheets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "kivgene/sheet.h"

namespace kiv::gene::fuzz {

// One field column of a sheet built in memory: its cells from cell 1 on and its F2 alignment.
struct FieldColumn {
  std::vector<std::u16string> cells;
  char16_t alignment = u'L';
};

// A sheet as the design INI reader makes it, without a file: FLDCNT is the number of columns
// (at most 16 are taken), colours 0 and no back colour of its own, widths 0.
std::unique_ptr<CKivSheet> MakeFieldSheet(std::u16string name, const std::vector<FieldColumn>& columns,
                                          std::int32_t number = 1);

// Each line of text is the value of one column key (A, B, ...; at most 16), read into cells by
// the design INI's CSV rule, of a sheet "Orders" whose FLDCNT is the number of lines. The sheet
// lists hold "Orders", "#Sales" and "Stock"; the master list "Items" and "#Mt". Returns the
// result of building the model; a built model also has its application INI text written.
std::int32_t BuildModelFromText(std::u16string_view text);
// The same for bytes taken as UTF-8 text.
std::int32_t BuildModelFromBytes(const std::uint8_t* data, std::size_t size);

// Columns made of field names, samples, keywords with arguments, near misses and noise.
std::u16string RandomDesignCells(std::mt19937& random);

// libFuzzer entry: traps when a model build gives anything but 0, 3043 or 3044.
int DesignCells(const std::uint8_t* data, std::size_t size);

}  // namespace kiv::gene::fuzz
