#include "kivgene/layout.h"

#include <array>
#include <string>

#include "common/date.h"
#include "common/display_width.h"
#include "common/text_check.h"
#include "platform/codepage/format.h"
#include "platform/text/text.h"

namespace kiv::gene {
namespace {

// Pixels per character, in tenths, for widths of 1 to 15 characters (index n); longer and
// empty texts take 10.5. Whole tenths keep the cut toward zero exact.
constexpr std::array<int, 16> kTenthsPerChar{105, 180, 160, 150, 130, 120, 118, 115,
                                             112, 111, 110, 109, 108, 107, 106, 106};
constexpr int kOtherTenthsPerChar = 105;

// A display field filled by the result of a check is given room for any value.
constexpr std::u16string_view kResultFieldSample = u"1234567890123456789012";
// The date as the runtime shows it, which fixes the width of every date field.
constexpr std::u16string_view kReferenceDate = u"2008/12/31(We)";
constexpr std::u16string_view kTimeWithSeconds = u"235959";

// Printable ASCII, 0x20 to 0x7E, zero-terminated: what a code field may hold.
constexpr std::array<char16_t, 0x7F - 0x20 + 1> kPrintableAscii = [] {
  std::array<char16_t, 0x7F - 0x20 + 1> set{};
  for (char16_t c = 0x20; c < 0x7F; ++c) set[c - 0x20] = c;
  return set;
}();
static_assert(kPrintableAscii[94] == u'~' && kPrintableAscii[95] == 0);

bool HasClass(const CKivGene& control, std::u16string_view controlClass) {
  return kiv::text::EqualsNoCase(control.controlClass, controlClass);
}

bool IsField(const CKivGene& control) { return control.controlKind != kCaption; }

class IdCounter {
 public:
  void MakeDisplayField(CKivGene& control) {
    control.controlKind = kDisplayField;
    control.controlId = nextDisplayId_++;
  }
  void MakeEntryField(CKivGene& control) {
    control.controlKind = kEntryField;
    control.controlId = nextEntryId_++;
  }

 private:
  int nextDisplayId_ = kFirstDisplayId;
  int nextEntryId_ = kFirstEntryId;
};

void AssignKindsAndIds(CKivGeneMan& manager) {
  IdCounter ids;
  for (const auto& control : manager.controls) {
    if (control->resultFieldName.empty()) continue;
    if (CKivGene* result = manager.FindByName(control->resultFieldName)) {
      ids.MakeDisplayField(*result);
      result->sample = kResultFieldSample;
      result->emptyCheck = 0;
    }
  }
  for (const auto& control : manager.controls) {
    if (control->selectName.empty()) continue;
    for (const std::u16string& item : control->selectItems) {
      if (CKivGene* filled = manager.FindByName(std::u16string_view(item).substr(0, item.find(u'=')))) {
        ids.MakeDisplayField(*filled);
        filled->emptyCheck = 0;
      }
    }
  }
  for (const auto& control : manager.controls) {
    if (HasClass(*control, u"EDIT")) {
      ids.MakeEntryField(*control);
    } else if (HasClass(*control, u"LABEL") || HasClass(*control, u"CLOCK")) {
      ids.MakeDisplayField(*control);
    } else if (control->lookupKeyFlag != control->lookupColumnNumber) {
      // Filled from a master sheet column that is not the key.
      ids.MakeDisplayField(*control);
    } else if (control->controlId == 0) {
      if (control->sample.starts_with(u'=')) {
        ids.MakeDisplayField(*control);
      } else {
        ids.MakeEntryField(*control);
      }
    }
  }
}

void DecideDataType(CKivGene& control) {
  const std::u16string& sample = control.sample;
  std::uint16_t integerDigits = 0;
  std::uint16_t decimalDigits = 0;
  int minus = 0;
  if (kiv::cmn::KivDate_CheckDate(sample) == 1) {
    control.dataType = kTypeDate;
  } else if (sample == u"23:59" || sample == u"2359" || sample == kTimeWithSeconds) {
    control.dataType = kTypeTime;
  } else if (kiv::cmn::KivCheck_Double(sample.c_str()) == 1 && sample.find(u'.', 1) != std::u16string::npos) {
    kiv::cmn::KivCheck_GetDoubleLen(sample, &integerDigits, &decimalDigits, &minus);
    if (integerDigits < 10 && decimalDigits < 4) {
      control.dataType = kTypeDecimal;
      control.integerDigits = integerDigits;
      control.decimalDigits = decimalDigits;
      control.minusAllowed = minus;
    } else {
      control.dataType = kTypeCode;
    }
  } else if (control.alignment == u"R" && kiv::cmn::KivCheck_Long(sample.c_str()) == 1) {
    // Only a right-aligned number is an integer; a left-aligned one is a code.
    kiv::cmn::KivCheck_GetDoubleLen(sample, &integerDigits, &decimalDigits, &minus);
    if (integerDigits <= 9) {
      control.dataType = kTypeInteger;
      control.integerDigits = integerDigits;
      control.decimalDigits = 0;
      control.minusAllowed = minus;
    } else {
      control.dataType = kTypeCode;
    }
  } else if (kiv::cmn::KivCheck_Code(sample.c_str(), kPrintableAscii.data()) == 1) {
    control.dataType = kTypeCode;
  } else {
    control.dataType = kTypeText;
  }
  if (HasClass(control, u"CLOCK")) control.dataType = kTypeClock;
}

void MarkFixedControls(CKivGeneMan& manager) {
  auto& controls = manager.controls;
  std::size_t lastLoop = controls.size();
  for (std::size_t i = controls.size(); i-- > 0;) {
    if (controls[i]->loopFlag != 0) {
      lastLoop = i;
      break;
    }
  }
  if (lastLoop == controls.size()) return;
  for (std::size_t i = 0; i < lastLoop; ++i) controls[i]->fixedFlag = 1;
}

int ClockChars(std::size_t sampleLength) {
  switch (sampleLength) {
    case 4: return 5;
    case 6: return 8;
    case 8: return 14;
    case 12: return 20;
    case 14: return 23;
    default: return 10;
  }
}

// Room for the thousands separators the runtime shows in numbers.
int NumberChars(std::size_t sampleLength) {
  const int n = static_cast<int>(sampleLength);
  if (n > 12) return n + 4;
  if (n > 9) return n + 3;
  if (n > 6) return n + 2;
  if (n > 3) return n + 1;
  return n;
}

int FieldChars(const CKivGene& control) {
  const std::u16string& sample = control.sample;
  switch (control.dataType) {
    case kTypeDate: return kiv::cmn::Kiv_GetDispLen(kReferenceDate);
    case kTypeTime: return sample == kTimeWithSeconds ? 8 : 5;
    case kTypeClock: return ClockChars(sample.size());
    default: break;
  }
  // System values of the terminal whose shown text is longer than their sample.
  if (sample == u"=$IP" || sample == u"=$SYSINI_INFO_SVIP") return 15;
  if (sample == u"=$DEVICEID") return 16;
  if (control.dataType == kTypeInteger || control.dataType == kTypeDecimal) return NumberChars(sample.size());
  return kiv::cmn::Kiv_GetDispLen(sample);
}

void PlaceCaptionsAndFields(CKivGeneMan& manager) {
  auto& controls = manager.controls;
  int fieldNumber = 0;
  int nextCaptionId = kFirstCaptionId;
  manager.rowCounter = 0;
  // Each field gets its caption inserted in front of it; the next field is two places on.
  for (std::size_t i = 0; i < controls.size(); i += 2) {
    CKivGene& field = *controls[i];
    field.fieldNumber = ++fieldNumber;

    auto caption = std::make_unique<CKivGene>();
    caption->controlKind = kCaption;
    caption->controlId = nextCaptionId++;
    caption->fieldName = field.fieldName;
    caption->sample = field.fieldName;
    caption->x = kCaptionX;
    caption->width = WidthOfChars(kiv::cmn::Kiv_GetDispLen(field.fieldName)) - 7;
    caption->row = manager.rowCounter;
    caption->fieldNumber = fieldNumber;
    caption->textColor1 = field.textColor1;
    caption->textColor2 = field.textColor2;
    caption->backColor = field.backColor;

    if (field.labelHiddenFlag == 1) {
      caption->sample.clear();
      caption->width = 0;
      field.x = kCaptionX;
      field.row = manager.rowCounter;
      if (field.width > kScreenWidth - 7) field.width = kScreenWidth - 7;
    } else {
      const int right = kCaptionX + caption->width;
      const int w = field.width;
      if (right + w > kScreenWidth) {
        // Too wide to stand beside its caption: alone on the row below it.
        if (w < kScreenWidth - manager.fieldColumn) {
          field.x = manager.fieldColumn;
        } else {
          field.x = kScreenWidth - 4 - w;
          if (field.x < 0) {
            field.x = 2;
            field.width = kScreenWidth - 4;
          }
        }
        ++manager.rowCounter;
        field.row = manager.rowCounter;
      } else {
        field.x = (right >= manager.fieldColumn || w >= kScreenWidth - manager.fieldColumn) ? right : manager.fieldColumn;
        field.row = manager.rowCounter;
      }
    }
    ++manager.rowCounter;
    controls.insert(controls.begin() + static_cast<std::ptrdiff_t>(i), std::move(caption));
  }
}

void SetHeightsAndRows(CKivGeneMan& manager) {
  int y = 0;
  int previousRow = 0;
  for (const auto& control : manager.controls) {
    control->height = IsField(*control) ? kFieldHeight : kCaptionHeight;
    if (control->row != previousRow) y += IsField(*control) ? kRowStepAtField : kRowStepAtCaption;
    control->y = y;
    previousRow = control->row;
  }
}

void NumberPages(CKivGeneMan& manager) {
  int page = 1;
  int limit = kPageDepth;
  CKivGene* previous = nullptr;
  for (const auto& control : manager.controls) {
    const bool overflows = control->y + control->height > limit;
    const bool breaksHere = control->pageBreakFlag == 1 && control->fieldNumber != 1;
    if (overflows || breaksHere) {
      ++page;
      limit = control->y + kPageDepth;
      // A field never leaves its caption behind on the page before.
      if (IsField(*control) && previous != nullptr && !IsField(*previous)) {
        previous->pageNumber = page;
        limit = previous->y + kPageDepth;
      }
    }
    control->pageNumber = page;
    previous = control.get();
  }
}

void PlaceOnPages(CKivGeneMan& manager) {
  CKivGenePage* page = manager.GetPage(0);
  int xOffset = 0;
  int pageOrigin = 0;
  int currentPage = 1;
  std::size_t nextPageIndex = 1;
  for (const auto& control : manager.controls) {
    if (control->pageNumber != currentPage) {
      page = manager.GetPage(nextPageIndex++);
      pageOrigin = control->y;
      currentPage = control->pageNumber;
      xOffset += kScreenWidth;
    }
    control->x += xOffset;
    control->y += kPageTop - pageOrigin;
    const auto id = static_cast<std::uint16_t>(control->controlId);
    page->controlIds.push_back(id);
    if (control->controlKind == kEntryField) {
      page->lastEntryId = id;
      if (page->firstEntryId == 0) page->firstEntryId = id;
    }
  }
}

// The first control of that name that satisfies accept, or null.
template <class Accept>
const CKivGene* FirstNamed(const CKivGeneMan& manager, std::u16string_view name, Accept accept) {
  for (const auto& control : manager.controls) {
    if (control->fieldName == name && accept(*control)) return control.get();
  }
  return nullptr;
}

std::u16string DecimalText(int value) { return kiv::text::Format(u"%d", value); }

void ResolveReferencedIds(CKivGeneMan& manager) {
  for (const auto& control : manager.controls) {
    if (control->checkFieldName.empty()) continue;
    if (const CKivGene* target = FirstNamed(manager, control->checkFieldName, IsField)) {
      control->checkFieldId = DecimalText(target->controlId);
    }
  }
  for (const auto& control : manager.controls) {
    if (control->scanEntryFieldName.empty()) continue;
    if (const CKivGene* target = FirstNamed(manager, control->scanEntryFieldName,
                                            [](const CKivGene& c) { return c.controlKind == kEntryField; })) {
      control->scanEntryId = DecimalText(target->controlId);
    }
  }
  for (const auto& control : manager.controls) {
    if (control->resultFieldName.empty()) continue;
    if (const CKivGene* target = FirstNamed(manager, control->resultFieldName, IsField)) {
      control->resultFieldId = static_cast<std::uint16_t>(target->controlId);
    }
  }
}

}  // namespace

int WidthOfChars(int n) {
  const int tenths = n >= 0 && n < static_cast<int>(kTenthsPerChar.size()) ? kTenthsPerChar[static_cast<std::size_t>(n)]
                                                                         : kOtherTenthsPerChar;
  return tenths * n / 10;
}

void RunLayoutPasses(CKivGeneMan& manager) {
  AssignKindsAndIds(manager);
  for (const auto& control : manager.controls) DecideDataType(*control);
  MarkFixedControls(manager);
  for (const auto& control : manager.controls) control->width = WidthOfChars(FieldChars(*control));
  PlaceCaptionsAndFields(manager);
  SetHeightsAndRows(manager);
  NumberPages(manager);
  PlaceOnPages(manager);
  ResolveReferencedIds(manager);
}

}  // namespace kiv::gene
