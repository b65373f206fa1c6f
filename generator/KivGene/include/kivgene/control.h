// One control of a generated screen and one page of it. The application INI writers read
// nothing but these, the manager that owns them and the sheet they were built from.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kiv::gene {

// Control kinds; the INI section each kind is written to is STATIC, EDIT or LABEL.
inline constexpr int kCaption = 0;
inline constexpr int kEntryField = 1;
inline constexpr int kDisplayField = 2;

// Data types, decided from the sample value.
inline constexpr int kTypeDate = 1;
inline constexpr int kTypeTime = 2;
inline constexpr int kTypeInteger = 3;
inline constexpr int kTypeDecimal = 4;
inline constexpr int kTypeCode = 5;  // printable ASCII only
inline constexpr int kTypeText = 6;
inline constexpr int kTypeClock = 7;  // a display field showing the terminal's clock

// Control ids shared with the runtime.
inline constexpr int kFirstCaptionId = 1101;
inline constexpr int kFirstEntryId = 2001;
inline constexpr int kFirstDisplayId = 3001;

class CKivGene {
 public:
  virtual ~CKivGene() = default;

  int x = 0;  // on page n, 240 * (n - 1) to the right of its place on the screen
  int y = 0;
  int width = 0;
  int height = 0;
  int fieldNumber = 0;  // 1-based among the fields; a caption carries its field's number
  int row = 0;
  int controlId = 0;
  int controlKind = kCaption;
  int dataType = 0;  // 0 for captions
  int startFlag = 0;
  int loopFlag = 0;
  int fixedFlag = 0;  // stands before the last loop control: value kept from record to record
  std::u16string alignment = u"L";
  std::u16string fieldName;  // cell 1; a caption holds its field's name
  std::u16string sample;     // cell 2; a caption holds its field's name unless the label is hidden
  std::uint16_t integerDigits = 0;
  std::uint16_t decimalDigits = 0;
  int minusAllowed = 0;
  std::u16string lookupSheet;
  int lookupColumnNumber = 0;  // 1-based column in the master sheet, 0 when not found
  std::u16string lookupColumn;
  int lookupKeyFlag = 0;
  int sampleLength = 0;  // recorded by lookup_col=, read by nobody
  std::u16string selectName;
  std::vector<std::u16string> selectItems;
  std::u16string errorMode;  // lookup_err= or select_err=
  int emptyCheck = 1;
  int pairCheck = 0;
  std::u16string rangeFrom;
  std::u16string rangeTo;
  std::u16string dataList;
  std::u16string leftList;
  std::u16string characterSet;
  std::u16string lengthList;
  std::u16string lengthFrom;
  std::u16string lengthTo;
  std::u16string decimalLengthList;
  std::u16string decimalLengthFrom;  // kept, written nowhere
  std::u16string decimalLengthTo;    // kept, written nowhere
  std::u16string checkFieldName;
  std::u16string checkFieldId;  // decimal text, empty when the field does not exist
  std::u16string expiryDate;
  std::u16string resultFieldName;
  std::uint16_t resultFieldId = 0;
  std::u16string scanCodes;
  std::u16string scanCodes2D;
  std::u16string split;
  int maxReturnFlag = 0;
  int noAssistFlag = 0;
  int noFormatFlag = 0;
  int noScanReturnFlag = 0;
  int initialValueFlag = 0;
  std::u16string initialValue;
  int loopValueFlag = 0;
  std::u16string loopValue;
  int pageBreakFlag = 0;
  int pageNumber = 0;  // 1-based
  int outputKeyFlag = 0;
  std::u16string outputColumn;
  std::u16string scanEntryFieldName;
  std::u16string scanEntryId;  // decimal text
  int labelHiddenFlag = 0;
  std::uint32_t textColor1 = 0;  // caption text
  std::uint32_t textColor2 = 0;  // field text
  std::uint32_t backColor = 0;   // 0xFFFFFFFF: no colour of its own
  std::u16string mifareSetting;
  std::u16string felicaSetting;
  std::u16string tagSetting;
  std::u16string controlClass;  // ctrl=: "EDIT", "LABEL", "CLOCK" as typed
  // Every other token: the text before its first "=" -> the text behind it. Ordered by key, so
  // that whatever walks them writes the same file every time.
  std::map<std::u16string, std::u16string> extraAttributes;
};

class CKivGenePage {
 public:
  virtual ~CKivGenePage() = default;

  std::vector<std::uint16_t> controlIds;  // every control of the page, captions included
  std::uint16_t firstEntryId = 0;         // 0 when the page has no entry field
  std::uint16_t lastEntryId = 0;
};

}  // namespace kiv::gene
