// A list of sheets in section-number order (the SHEET list or the MT_SHEET list) and the
// queries the writers ask of it. Names compare exactly (case-sensitive); "unmarked" queries
// compare the sheet names without their mark, the others the names as listed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kivgene/sheet.h"

namespace kiv::gene {

class CKivSheetMan {
 public:
  CKivSheetMan() = default;
  CKivSheetMan(CKivSheetMan&&) = default;
  CKivSheetMan& operator=(CKivSheetMan&&) = default;
  virtual ~CKivSheetMan() = default;

  // The sheet of section <prefix><n> of the design INI, or none when its SHEETNAME is missing
  // or empty.
  static std::unique_ptr<CKivSheet> GetSheet(const std::u16string& designIni, std::u16string_view prefix,
                                             std::int32_t n);
  // Appends the sheets of <prefix>1, <prefix>2 ... up to the first that does not exist.
  void GetMakeAppIni(const std::u16string& designIni, std::u16string_view prefix);

  // Appends "[name]" for the field names of columns 1, 2 ... up to the first column without
  // one, joined by ","; returns how many were appended. Every sheet of that unmarked name adds
  // its names (with no separator between two sheets' lists).
  int GetSheetField(std::u16string_view name, std::u16string& list) const;
  std::u16string GetSrcSheetName(std::u16string_view unmarkedName) const;
  std::u16string GetSheetUploadMode(std::u16string_view unmarkedName) const;
  // Column 1..FLDCNT whose field name equals field; 0 when none. Two sheets of one name: the
  // last one answers.
  int GetFieldNum(std::u16string_view sheet, std::u16string_view field) const;
  std::u16string GetFieldName(std::u16string_view sheet, int column) const;
  std::int32_t IsMakedMenu(std::u16string_view sheet) const;
  bool IsSheetExist(std::u16string_view sheet) const;
  void SetUseSheet(std::u16string_view sheet);
  bool IsPrtExist() const;
  CKivSheet* FindSheet(std::u16string_view sheet) const;

  void Append(std::unique_ptr<CKivSheet> sheet) { sheets_.push_back(std::move(sheet)); }
  // Deletes every sheet (KivGene_DeleteSheets).
  void Clear() { sheets_.clear(); }

  std::size_t size() const { return sheets_.size(); }
  bool empty() const { return sheets_.empty(); }
  CKivSheet& operator[](std::size_t i) const { return *sheets_[i]; }
  auto begin() const { return sheets_.begin(); }
  auto end() const { return sheets_.end(); }

 private:
  std::vector<std::unique_ptr<CKivSheet>> sheets_;
};

}  // namespace kiv::gene
