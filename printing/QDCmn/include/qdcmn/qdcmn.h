// QDCmn, the common library of the terminal's business-support libraries (QDPrt among them)
// and of applications: the family's last error and its message texts, input checks against
// rule lists, date arithmetic, text formats, key captions, a notice player for LED, buzzer and
// vibrator, and two text helpers. C linkage, wide texts, the caller's thread.
//
// Results are 1 for success and 0 for failure unless a function says otherwise; a null output
// buffer makes a function do nothing and return 1; a null input text counts as empty. Output
// buffers of the format and date functions hold kQdTextMax characters with the terminator: a
// result that would not fit fails with kQdErrArgument and leaves the buffer empty.
#pragma once

#include <cstdint>

#include "platform/base/types.h"

inline constexpr win::DWORD kQdErrArgument = 0x80810020;
inline constexpr int kQdTextMax = 1024;
inline constexpr int kQdMessagePathMax = 520;

// Data types of the checks.
inline constexpr win::DWORD kQdTypeText = 0, kQdTypeInteger = 1, kQdTypeDecimal = 2, kQdTypeDate = 3;

// One input rule. `param` is a count, a length, a number or a text (const char16_t*), by kind;
// the list kinds (6, 9, 12, 13) take `param` entries from `entries`, numbers or texts by kind.
// A rule list is an array of rule pointers ended by a null pointer (or a rule of kind 0).
struct QdCheckRule {
  win::BYTE kind;
  std::intptr_t param;
  const std::intptr_t* entries;
};

// One format request of QDFormat_GetFormatText; flags are tested in the order of their
// constants below.
inline constexpr win::WORD kQdFmtZeroPad = 0x02, kQdFmtSuppressZero = 0x01, kQdFmtPadDate = 0x04,
                           kQdFmtComma = 0x10, kQdFmtDate = 0x20, kQdFmtTime = 0x40;
struct QdFormatSpec {
  win::WORD flags;
  win::BYTE zeroWidth;  // 255: unset (zero padding then fails)
  win::BYTE decimals;   // 255: none
  const char16_t* picture;
};

// One pattern of QDNotice_Play; times in ms, colours 1-6.
struct QdNoticePattern {
  win::DWORD reserved;
  win::DWORD ledOn, ledOff;
  win::BYTE ledCount, ledColour;
  win::DWORD vibOn, vibOff;
  win::BYTE vibCount;
  win::DWORD buzOn, buzOff;
  win::WORD buzFrequency;
  win::BYTE buzCount;
};

extern "C" {

win::BOOL QDError_SetError(win::DWORD code);
win::DWORD QDError_GetError();
win::BOOL QDError_SetMessageFile(const char16_t* path);
// The message of a family or application code: 0 when it fit in size, else the size needed;
// without a buffer the size needed; -1 when the message file cannot be read; 22 when the code
// is not in the file (the buffer then holds "no message.(0x%08x)"); without a buffer a code that
// is not found gives 24, the size the default text needs.
int QDError_GetMessage(win::DWORD code, char16_t* buffer, int size);

win::BOOL QDCheck_Empty(const char16_t* text);
win::BOOL QDCheck_Type(const char16_t* text, win::DWORD type);
win::BOOL QDCheck_Char(const char16_t* text, const char16_t* allowed);
win::BOOL QDCheck_Zorome(const char16_t* text);
win::BOOL QDCheck_DataArray(const char16_t* text, const char16_t* const* texts, int count);
win::BOOL QDCheck_LeftArray(const char16_t* text, const char16_t* const* texts, int count);
// 0 when every rule passes, else the first failing rule's error code.
win::DWORD QDCheck_CheckArray(const char16_t* text, win::DWORD type, const QdCheckRule* const* rules);

win::BOOL QDDate_GetToday(char16_t* buffer);
win::BOOL QDDate_GetTime(char16_t* buffer);
int QDDate_GetWeekday(const char16_t* date);
win::BOOL QDDate_CheckDate(const char16_t* date);
win::BOOL QDDate_AddDay(char16_t* buffer, const char16_t* date, int days);

win::BOOL QDFormat_PadSpaceLeft(char16_t* buffer, const char16_t* text, int width);
win::BOOL QDFormat_PadSpaceRight(char16_t* buffer, const char16_t* text, int width);
win::BOOL QDFormat_PadZero(char16_t* buffer, const char16_t* text, int width);
win::BOOL QDFormat_PadDate(char16_t* buffer, const char16_t* text);
win::BOOL QDFormat_SuppressZero(char16_t* buffer, const char16_t* text);
win::BOOL QDFormat_Comma(char16_t* buffer, const char16_t* text, int decimals);
win::BOOL QDFormat_Date(char16_t* buffer, const char16_t* picture, const char16_t* date);
win::BOOL QDFormat_Time(char16_t* buffer, const char16_t* picture, const char16_t* time);
win::BOOL QDFormat_GetFormatText(char16_t* buffer, const char16_t* text, const QdFormatSpec* request);
win::BOOL QDFormat_Key(char16_t* buffer, const char16_t* text, win::DWORD keyCode, win::DWORD flags);

win::BOOL QDNotice_Play(const QdNoticePattern* pattern);

int QDText_CompareLeft(const char16_t* text, const char16_t* prefix);
win::BOOL QDText_GetDecimalLength(const char16_t* text, int* integerDigits, int* decimalPlaces, int* negative);
win::BOOL QDText_Copy(char16_t* buffer, const char16_t* text, int size);

}  // extern "C"
