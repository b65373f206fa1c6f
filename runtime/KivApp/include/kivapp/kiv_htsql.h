// CKivHTSQL: the terminal's record store. Collected data files are UTF-16LE files (FF FE first)
// of fixed-width records: every field of the table, in the table's order, left-aligned and
// padded with blanks to its width, one TAB between fields, CR LF at the end; nothing else is in
// the file. Table layouts come from _DBDef.ini (FIELD, FIELDLEN, FIELDLENA, TYPE), loaded at first
// use. The files are sent to the PC unchanged, so their bytes are fixed.
//
// Codes are message numbers: 0 success, else the number of the message that tells why not.
// A file is never left half-changed by this store: appends go as one write of whole records (a
// tail left by a crash is cut before the next append), deletes replace the file through a
// temporary file, and a layout wider than the store's buffers is refused at load.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::app {

// Records are handled in buffers of this many characters, terminator included.
inline constexpr std::size_t kRecordBufferCharacters = 4096;

// One condition of a where text: the record's field (trailing blanks removed) equals the value.
struct WhereCondition {
  std::u16string field;
  std::u16string value;
  bool operator==(const WhereCondition&) const = default;
};
using Where = std::vector<WhereCondition>;

// "field=value" pairs joined by commas. An item without "=" belongs to the value before it (a
// value holding a comma), and a value may hold "=".
Where ParseWhere(std::u16string_view text);

class CKivHTSQL {
 public:
  CKivHTSQL();
  virtual ~CKivHTSQL();
  CKivHTSQL(const CKivHTSQL&) = delete;
  CKivHTSQL& operator=(const CKivHTSQL&) = delete;

  // -1 when the definition file does not exist, else 0.
  std::int32_t Connect(const char16_t* definitionFile);
  // 0. Files kept open for appending are closed.
  std::int32_t Disconnect();

  // Loads (or reloads) the table: its record length in characters, line end included; 0 for a
  // layout the store refuses (no fields, a field wider than 259 characters, a record of 4096 or
  // more, a definition longer than its key takes), which every operation then reports.
  std::int32_t SetRecordSize(const char16_t* table);
  // In bytes.
  std::int32_t GetRecordSize(const char16_t* table);
  // The first character of TYPE ('L' for LINEAR).
  char16_t GetRecordType(const char16_t* table);
  // Width of the field in characters and its start offset in the record; 0 (offset 0, display
  // width 0) for a field the table does not have.
  std::int32_t GetFieldSize(const char16_t* table, const char16_t* field, std::int32_t& offset,
                            std::int32_t* displayWidth);
  // The index-th name of FIELD (tables already loaded only), empty when there is none.
  std::u16string GetFieldName(const char16_t* table, std::int32_t index);
  // 0 and the number of fields; -1 and 0 for a table not loaded.
  std::int32_t GetFieldCount(const char16_t* table, std::int32_t& count);
  // 0 for a table whose records can be made, else why not: missing (the caller's code) for a
  // table without fields, 11074 for one whose widths do not fit its fields. Loads the table.
  std::int32_t Refusal(const char16_t* table, std::int32_t missing);

  // file: Windows path text of a collected data file. A missing file has 0 records.
  std::int32_t GetRecordCount(const char16_t* table, const char16_t* file, std::int32_t& count);
  // The records of file as this store's last append to it left them, without looking at the file
  // again: asked right after the append, the file's count. None when the store keeps no append to
  // the file or the table has no layout.
  std::optional<std::int32_t> AppendedRecordCount(const char16_t* table, const char16_t* file);
  // Record index into buffer (room for kRecordBufferCharacters characters): 0 also when there is
  // no such record (buffer unchanged); 11077 unknown layout, 11076 the file cannot be opened.
  std::int32_t GetRecordBuf(const char16_t* table, const char16_t* file, std::int32_t index, char16_t* buffer);
  // The same as a text; empty on failure.
  std::int32_t GetRecordData(const char16_t* table, const char16_t* file, std::int32_t index, std::u16string& record);
  // The field's characters of a record, trailing blanks removed; empty for an unknown field.
  std::u16string GetFieldData(const char16_t* table, std::u16string_view record, const char16_t* field);

  // The first record that meets every condition: its byte offset and its text (line end
  // included). 11070, 11050, 11071, 11053 (none), 11051, 11052.
  std::int32_t Select(const char16_t* table, const char16_t* file, const Where& where, std::int32_t& position,
                      std::u16string& record);
  // Appends a copy of the first matching record to destination. Select's codes, 11060, 11061.
  std::int32_t SelectInsert(const char16_t* table, const char16_t* file, const Where& where,
                            const char16_t* destination);
  // A table whose FIELDLEN gives a field no width of 1 or more is refused with 11074; a value
  // whose name (SETFIELD) the table does not have is refused with 11072: in both the value
  // would be dropped from a record that reads as stored.
  //
  // Appends a record of the named fields (names comma-separated, values TAB-separated, in the
  // same order; a value is cut to its field's width). 11070, 11010, 11011.
  std::int32_t Insert(const char16_t* table, const char16_t* file, const char16_t* names, const char16_t* values);
  // Appends unless a record meets the conditions (11024). 11070, 11020, 11022, 11071.
  std::int32_t Add(const char16_t* table, const char16_t* file, const Where& where, const char16_t* names,
                   const char16_t* values);
  // Changes the named fields of the first matching record, keeps the others. 11034 (no file or no
  // such record), 11070, 11030, 11031, 11032, 11071.
  std::int32_t Update(const char16_t* table, const char16_t* file, const Where& where, const char16_t* names,
                      const char16_t* values);
  // Replaces record index by a record of the named fields (the others blank). 11077, 11030,
  // 11032 (also for an index that is no record: nothing is changed).
  std::int32_t UpdateRecord(const char16_t* table, const char16_t* file, std::int32_t index, const char16_t* names,
                            const char16_t* values);
  // Deletes the first matching record; 0 also when none matches. 11070, 11040, 11041, 11071.
  std::int32_t Delete(const char16_t* table, const char16_t* file, const Where& where);
  // Deletes record index. 11077, 11040, 11041 (also for an index that is no record).
  std::int32_t DeleteRecord(const char16_t* table, const char16_t* file, std::int32_t index);

  // The where-text forms: ParseWhere of the text.
  std::int32_t Select(const char16_t* table, const char16_t* file, const char16_t* where, std::int32_t& position,
                      std::u16string& record);
  std::int32_t SelectInsert(const char16_t* table, const char16_t* file, const char16_t* where,
                            const char16_t* destination);
  std::int32_t Add(const char16_t* table, const char16_t* file, const char16_t* where, const char16_t* names,
                   const char16_t* values);
  std::int32_t Update(const char16_t* table, const char16_t* file, const char16_t* where, const char16_t* names,
                      const char16_t* values);
  std::int32_t Delete(const char16_t* table, const char16_t* file, const char16_t* where);

 private:
  struct Field {
    std::u16string name;
    std::int32_t offset = 0;
    std::int32_t width = 0;
    std::int32_t displayWidth = 0;
  };
  struct Layout {
    std::u16string fieldList;
    std::vector<Field> fields;
    std::map<std::u16string, std::size_t> byName;  // a later field of the same name wins
    std::u16string blank;                          // every field blank, TABs, CR LF
    char16_t type = u'L';
    std::int32_t length = 0;                       // characters with the line end; 0 refused
    std::int32_t refusal = 0;                      // why a refused layout is refused, 0: no fields
  };
  class AppendTarget;

  const Layout& LayoutOf(const char16_t* table);
  const Layout* LoadedLayout(const char16_t* table) const;
  const Field* FieldOf(const char16_t* table, std::u16string_view name);
  // The record made of record (or of the layout's blank record) with the named values put in;
  // none, with a log line, when a value has no field of the table to go to.
  std::optional<std::u16string> Compose(const char16_t* table, std::u16string record, const char16_t* names,
                                        const char16_t* values);
  // Appends whole records to file; the open, write codes of the caller.
  std::int32_t Append(const char16_t* file, const Layout& layout, std::u16string_view records, std::int32_t openCode,
                      std::int32_t writeCode);

  std::u16string definitionFile_;
  std::map<std::u16string, Layout, std::less<>> layouts_;
  // Paths ordered by length, then by their bytes: a look-up compares whole paths at once, and
  // takes a path as given, without a copy of it.
  struct PathOrder {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const;
  };
  // The target kept for file, null when none is.
  AppendTarget* KeptTarget(const char16_t* file) const;

  std::map<std::u16string, std::unique_ptr<AppendTarget>, PathOrder> appendTargets_;
};

// A collected data file held open for reading records by index, for a reader of many records
// (the record browser): the path is resolved and the file opened once, each record is one read.
// A change through the store may replace the file: open it again after one.
class CKivRecordReader {
 public:
  CKivRecordReader();
  ~CKivRecordReader();
  CKivRecordReader(const CKivRecordReader&) = delete;
  CKivRecordReader& operator=(const CKivRecordReader&) = delete;

  // 0, 11077 for a table without a layout, 11076 when the file cannot be opened (then every
  // read gives nothing).
  std::int32_t Open(CKivHTSQL& store, const char16_t* table, const char16_t* file);
  void Close();
  // The record at index as GetRecordData gives it; empty past the end or when not open.
  std::u16string Read(std::int32_t index) const;
  // The same into record, whose storage a reader of many records keeps from read to read.
  void Read(std::int32_t index, std::u16string& record) const;

 private:
  struct OpenFile;
  std::unique_ptr<OpenFile> file_;
  std::int32_t recordBytes_ = 0;
};

// The file's size in bytes (low 32 bits), 0 when it does not exist.
std::uint32_t Kiv_GetFileSize(const char16_t* path);

}  // namespace kiv::app
