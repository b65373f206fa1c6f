// The model of one generated screen: its controls in screen order, its pages and the values
// that hold for the whole application. Built once per application sheet and terminal type and
// only read afterwards (the EDIT writer extends alignments, the COLOR writer fills the colour
// table).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kivgene/control.h"
#include "kivgene/sheet.h"

namespace kiv::gene {

class CKivGeneMan {
 public:
  CKivGeneMan() = default;
  CKivGeneMan(const CKivGeneMan&) = delete;
  CKivGeneMan& operator=(const CKivGeneMan&) = delete;
  virtual ~CKivGeneMan() = default;

  // Builds the model from the sheet: one control per column, its tokens, the layout passes.
  // 0, or the token error 3043/3044 (the controls built so far stay with the manager).
  int Create(CKivSheet& sheet);

  // Id of the first field (not a caption) of that name; 0 when none.
  int GetCtrlIDFromFieldName(std::u16string_view name) const;
  static std::u16string GetAttribute(const CKivGene& control, std::u16string_view key);
  // The first control with the start (loop) flag, else the first entry field, else 2001.
  int GetStartFocusID() const { return FocusID(&CKivGene::startFlag); }
  int GetLoopFocusID() const { return FocusID(&CKivGene::loopFlag); }
  // "<output column or field name>=$<id>" of every output_key control, joined by ",".
  std::u16string GetOutputKeyList() const;
  int IsLastEntry() const { return lastEntryFlag; }
  int IsRecordsEntries() const { return recordsEntriesFlag; }
  int HasAttributeTokens() const { return tokenCount != 0 ? 1 : 0; }
  // The page at index; appends a new empty page when there is none there.
  CKivGenePage* GetPage(std::size_t index);

  // First control in list order with that field name (captions included); null when none.
  CKivGene* FindByName(std::u16string_view name) const;

  std::vector<std::unique_ptr<CKivGene>> controls;  // screen order
  int tokenCount = 0;
  int recordsEntriesFlag = 1;  // 0: a look-up application that only shows data
  int rowCounter = 0;
  std::u16string applicationName;  // the sheet name without its mark
  int fieldColumn = 70;
  int lastEntryFlag = 1;
  std::vector<std::unique_ptr<CKivGenePage>> pages;
  std::u16string outputSheet;
  std::u16string outputMode;  // upper case
  int outputLogFlag = 0;
  int outputDeleteFlag = 0;
  int dataSheetFlag = 0;
  int sheetMark = 0;
  std::map<std::u16string, int> colourTable;  // "%03d,%03d,%03d" -> COLOR number
  std::u16string outputLibrary;
  std::u16string outputArgument;
  std::u16string outputButton;

 private:
  void DecideRecordsEntries();
  int FocusID(int CKivGene::*flag) const;
};

}  // namespace kiv::gene
