// Entries of the printing fuzz targets; the corpus replay test feeds them every committed file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace printing::fuzz {

// One print data line through the field substitution (fields QTY, NAME and LOGO; separator "&",
// or the first two bytes when the input starts with 0x01). 0 when every invariant holds.
int SubstituteLine(const std::uint8_t* data, std::size_t size);

// A printer's status answer through both families' classification and the framed receive's
// skipping rule. 0 when every invariant holds.
int StatusAnswer(const std::uint8_t* data, std::size_t size);

// A message file: the first 4 bytes (little-endian) are the code looked up, the rest is the
// file's content; looked up with buffers of several sizes. 0 when every invariant holds.
int MessageFile(const std::uint8_t* data, std::size_t size);

// One print template line (system code page) through the expansion, with fields QTY, CODE (a
// value in Code 39 guards), NAME (double-byte) and NONE (no value). 0 when every invariant holds.
int TemplateLine(const std::uint8_t* data, std::size_t size);

// A field definition file read as the print plug-in reads it. 0 when every invariant holds.
int FieldDefinitions(const std::uint8_t* data, std::size_t size);

// The libFuzzer executables' verdict on an entry's result: libFuzzer reports only crashes, so a
// broken invariant aborts there (the corpus replay test checks the result itself).
inline int AbortWhenBroken(int result) {
  if (result != 0) std::abort();
  return 0;
}

}  // namespace printing::fuzz
