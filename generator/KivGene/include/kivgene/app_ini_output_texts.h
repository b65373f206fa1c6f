// The texts the OUTPUT definitions share: the screen's field and data lists, the key list, the
// data book's connections and the names of the files the terminal writes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kivgene/control_man.h"

namespace kiv::gene {

struct OutputTexts {
  std::u16string application;  // A: the table of the screen's own records
  std::u16string outputSheet;  // S: the master or data sheet the screen writes to
  std::u16string realtime;     // "1" or "0"
  std::vector<std::u16string> columns;  // per field, in screen order, without the extra fields
  std::u16string fieldList;
  std::u16string dataList;
  std::u16string keyList;
  std::u16string extraNames;  // [ADD_FIELD] NAME, appended to every record
  std::u16string extraSizes;
  std::u16string extraData;
  std::u16string fileType;  // design INI [FILE] TYPE
  std::u16string dataBookStem;
  std::u16string workbookConnection;
  std::u16string hostAddress;
  std::u16string serverPort;
  bool uploadReplaces = false;  // the output sheet's upload mode is "update"
};

// Reads the model, the design INI, the settings and AppSheet.ini once.
OutputTexts CollectOutputTexts(const CKivGeneMan& model);

// Items of a comma list; an empty text has none.
int CommaItemCount(std::u16string_view list);

// The path without the extension of its last component.
std::u16string WithoutExtension(std::u16string_view path);

std::u16string TextConnection(const OutputTexts& texts);

// "$SYSINI_INFO_GROUP_001,_,$SYSINI_INFO_TERM_001,_<table>.txt": the runtime puts the terminal's
// group and number in front of the table name.
std::u16string TerminalFileName(std::u16string_view table);

// "..\MT\<S>.txt": the terminal's copy of the output sheet.
std::u16string MasterFileName(const OutputTexts& texts);

// "[c1],[c2]": the columns as SQL names.
std::u16string BracketedColumns(const std::vector<std::u16string>& columns);

// "([c1],[c2],NAME) VALUES( '%s', '%s', '%s');" for the bracketed columns and the extra fields:
// one placeholder a column.
std::u16string InsertColumnPart(std::u16string_view bracketedColumns, int columnCount, const OutputTexts& texts);

}  // namespace kiv::gene
