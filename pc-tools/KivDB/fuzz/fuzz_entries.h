// Entry functions of the data server's fuzz targets. The libFuzzer executables call them, and
// the corpus replay test feeds them every committed corpus file (one folder per entry).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kiv::db::fuzz {

// Bytes as a received request: the terminator test, the request text and its fields, and the
// allow-list reader on the same text; their invariants must hold.
int Request(const std::uint8_t* data, std::size_t size);

// UTF-16LE text: a template source, a line feed, then TAB-separated data. The filled statement
// holds exactly one marker outside quotes and comments per bound value.
int TemplateFill(const std::uint8_t* data, std::size_t size);

// UTF-16LE text as a connection string: what it maps to stays inside the data root, and a path
// never adds to the connection string the driver is given.
int ConnectionMap(const std::uint8_t* data, std::size_t size);

// UTF-16LE text as a CSV file: its records, written back and read again, are the same.
int CsvReader(const std::uint8_t* data, std::size_t size);

// Two bytes giving the header's length (little-endian), the header's bytes, then a data file's
// bytes: an upload pair as a terminal could send it. Header values are whole or refused, every
// record is one line, and the filled statements (one row, or rows joined) keep one marker per
// bound value.
int UploadPair(const std::uint8_t* data, std::size_t size);

}  // namespace kiv::db::fuzz
