// Entry functions of the runtime's fuzz targets. The libFuzzer executables call them, and the
// corpus replay test feeds them every committed corpus file, so a found input stays a test.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kiv::app::fuzz {

// Bytes as an application INI: every section walked key by key, numbered lists read, keys
// looked up again out of order; the reader's invariants must hold.
int IniReader(const std::uint8_t* data, std::size_t size);

// Bytes as a master file: keys taken from the file itself and from around them looked up; every
// search must end within the bound of a binary search and find only records it was asked for.
int MasterFile(const std::uint8_t* data, std::size_t size);

// Bytes as a table definition file and a collected data file (split at the first four zero
// bytes; without them, all of it is the data file of a small table): records read, looked up,
// appended and deleted; a layout fits the store's buffers, and a change leaves whole records.
int RecordStore(const std::uint8_t* data, std::size_t size);

// Bytes as a screen definition (an application INI or a box layout): the dialog is built from
// it, painted on the recording canvas and destroyed; nothing may crash or leak.
int DialogBuilder(const std::uint8_t* data, std::size_t size);

// Bytes as SCAN definitions and a read (split at the first four zero bytes): the definitions
// are read, the read converted whole by every type and cut into every SPLIT piece; a piece is
// one line without white space at its ends, and a format never reaches the formatter unchecked.
int ScanDefinitions(const std::uint8_t* data, std::size_t size);

// Bytes as a protected setting text (one character per byte): decrypted with both key sizes,
// and parsed as MIFARE, FELICA and TAG settings; every key stays under a sector trailer.
int ProtectedText(const std::uint8_t* data, std::size_t size);

// Bytes as a card type (first byte), NFC settings (to the first line feed) and the card's
// answers to the reader (the rest, consumed call by call, lengths included): one card read;
// the data never exceeds the reader's buffer.
int CardReplies(const std::uint8_t* data, std::size_t size);

// Writes the bytes as the file \F\input of the fuzz run's terminal machine; its Windows path.
const char16_t* PutInput(const std::uint8_t* data, std::size_t size);

}  // namespace kiv::app::fuzz
