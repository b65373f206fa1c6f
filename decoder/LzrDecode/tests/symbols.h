// Width streams of EAN/UPC symbols for tests, made from the symbology's width tables (written
// here as text, apart from the decoder's bit patterns) at a module of x counts, with quiet zones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kiv::lzr::testing {

using Widths = std::vector<std::uint32_t>;

struct SymbolOptions {
  std::uint32_t x = 10;             // counts per module
  std::uint32_t quietModules = 12;  // leading and trailing quiet zones
  std::string addon;                // "", 2 or 5 digits
  std::uint32_t gapModules = 9;     // between symbol and add-on
};

// Module widths (1-4) of a symbol, from its first bar to its last, add-on included.
std::vector<std::uint32_t> Ean13Modules(const std::string& digits13, const SymbolOptions& o = {});
std::vector<std::uint32_t> Ean8Modules(const std::string& digits8, const SymbolOptions& o = {});
// UPC-E from "0" + six digits + check (number system 0); parities from the check digit given.
std::vector<std::uint32_t> UpcEModules(const std::string& digits8, const SymbolOptions& o = {});

// A scan: leading quiet zone, the modules times x, trailing quiet zone.
Widths Scan(const std::vector<std::uint32_t>& modules, const SymbolOptions& o = {});
Widths Reversed(Widths w);
// The same at x counts per module, x not whole: each edge lies at its position rounded to a
// count, as a scanner's timer measures it, so element widths differ by one count from place
// to place. phase: where the first edge lies between two timer ticks.
Widths ScanAt(const std::vector<std::uint32_t>& modules, double x, std::uint32_t quietModules = 12,
              double phase = 0.3);

// The check digit of the EAN/UPC digits before it (12 for EAN-13, 7 for EAN-8, 11 for UPC-A).
char CheckDigit(const std::string& digits);

// Index of the first bar of the symbol in a Scan (the leading quiet zone is element 0).
inline constexpr std::size_t kFirstBar = 1;

}  // namespace kiv::lzr::testing
