// Master files: sorted, fixed-length UTF-16LE text files in the terminal's MT folder, searched
// by binary search without loading them. Line 1 is the header (column names separated by TAB)
// and fixes the length of every line; every further line is a record whose fields are padded
// with blanks to their column's width, sorted by the first field (trailing blanks removed) in
// UTF-16 code-unit order. An optional FF FE starts the file.
//
// A master file stays mapped into memory from its header read on: a search reads the lines it
// probes from the mapping, after one stat that tells whether the path still names the file that
// was mapped (a file the PC side replaced is mapped anew, header included). A probed line that is
// not exactly one line of the header's length, ending with CR LF, makes the search refuse the
// file (-1 and a log line) rather than return a piece of another line as a record.
#pragma once

#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <string_view>

namespace kiv::app {

class MappedFile;

class CKivMT {
 public:
  CKivMT();
  virtual ~CKivMT();
  CKivMT(const CKivMT&) = delete;
  CKivMT& operator=(const CKivMT&) = delete;

  // path is Windows path text. Always 1.
  int SetFileName(const char16_t* path);
  // Maps the file and reads the header line: 1, or 0 when the file cannot be opened or is empty.
  int GetFiledDefine();
  // 1 found (record = the line without its line end), 0 not found, -1 file cannot be opened or
  // is no master file (record emptied in every failure).
  std::int32_t Lookup(std::u16string_view key, std::u16string& record);

  // Field n (from 0) of a record, or the field under the header's column name, trailing blanks
  // removed: 1 when the record has it, else 0 and an empty text.
  std::int32_t GetFieldData(std::u16string& out, std::u16string_view record, std::int32_t fieldNumber) const;
  std::int32_t GetFieldData(std::u16string& out, std::u16string_view record, std::u16string_view fieldName) const;

  // Lines read by the searches since the object was made.
  std::uint64_t LinesRead() const { return linesRead_; }
  std::int32_t LineCount() const { return lineCount_; }

 private:
  bool MapFile();
  // The file as mapped, mapped anew when the path names another file or version of it now.
  bool Current();
  void Refuse(std::int64_t position) const;

  std::u16string fileName_;
  std::filesystem::path hostPath_;
  std::unique_ptr<MappedFile> mapping_;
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
