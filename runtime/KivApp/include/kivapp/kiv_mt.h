// Master files: sorted, fixed-length UTF-16LE text files in the terminal's MT folder, searched
// by binary search without loading them. Line 1 is the header (column names separated by TAB)
// and fixes the length of every line; every further line is a record whose fields are padded
// with blanks to their column's width, sorted by the first field (trailing blanks removed) in
// UTF-16 code-unit order. An optional FF FE starts the file.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <string_view>

namespace kiv::app {

class CKivMT {
 public:
  CKivMT() = default;
  virtual ~CKivMT();
  CKivMT(const CKivMT&) = delete;
  CKivMT& operator=(const CKivMT&) = delete;

  // path is Windows path text. Always 1.
  int SetFileName(const char16_t* path);
  // Reads the header line: 1, or 0 when the file cannot be opened or is empty.
  int GetFiledDefine();
  // 1 found (record = the line without its line end), 0 not found, -1 file cannot be opened
  // (record emptied in both failures). The file is opened for this search alone.
  std::int32_t Lookup(std::u16string_view key, std::u16string& record);

  // Field n (from 0) of a record, or the field under the header's column name, trailing blanks
  // removed: 1 when the record has it, else 0 and an empty text.
  std::int32_t GetFieldData(std::u16string& out, std::u16string_view record, std::int32_t fieldNumber) const;
  std::int32_t GetFieldData(std::u16string& out, std::u16string_view record, std::u16string_view fieldName) const;

  // Lines read by the searches since the object was made.
  std::uint64_t LinesRead() const { return linesRead_; }
  std::int32_t LineCount() const { return lineCount_; }

 private:
  std::u16string fileName_;
  std::int32_t fileSize_ = 0;
  std::int32_t dataStart_ = 0;
  std::int32_t lineLength_ = 0;
  std::int32_t lineCount_ = 0;
  std::list<std::u16string> fieldNames_;
  std::uint64_t linesRead_ = 0;
};

using KIVMT_HANDLE = CKivMT*;

// The header is read on open: null when it cannot be.
KIVMT_HANDLE KivMT_Open(const char16_t* path);
// 1 found, 0 not found, -1 null handle or file cannot be opened, -2 when the record needs
// capacity or more characters (out then empty). A null out receives nothing.
std::int32_t KivMT_Lookup(KIVMT_HANDLE handle, const char16_t* key, char16_t* out, std::int32_t capacity);
// 0, or -1 for a null handle.
std::int32_t KivMT_Close(KIVMT_HANDLE handle);

}  // namespace kiv::app
