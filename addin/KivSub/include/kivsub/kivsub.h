/* KivSub: the services the spreadsheet add-in calls (design file writing, generator runs,
 * value checks and formats, preview and link-program requests, protected setting texts).
 *
 * Plain C over UTF-16 text. Text arguments are null-terminated and owned by the caller.
 * Integer results are 32-bit; failures are the codes 2001 to 2015, program exit codes or the
 * link program's replies.
 *
 * A text result is a KivSubText: `data` is a null-terminated UTF-16 text of `length` code
 * units (never null; the empty text is a lone terminator), allocated with malloc. The caller
 * owns it and frees it with one call of the C library's free(data).
 *
 * The add-in calls KivSub_SetLibPath first. Until then every export that needs the data root
 * or the system folder answers 2001 (or the empty text) and touches nothing. */
#ifndef KIVSUB_KIVSUB_H
#define KIVSUB_KIVSUB_H

#include <stdint.h>
#include <uchar.h>

#define KIVSUB_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KivSubText {
  char16_t* data;
  int32_t length;
} KivSubText;

/* Frame, paths and helpers. */
KIVSUB_API int32_t KivSub_SetLibPath(const char16_t* root, const char16_t* system);
KIVSUB_API KivSubText KivSub_GetMsg(int32_t number);
KIVSUB_API KivSubText KivSub_GetLangPath(void);
KIVSUB_API KivSubText KivSub_GetLangString(const char16_t* section, const char16_t* key, const char16_t* defaultText);
KIVSUB_API KivSubText KivSub_ReadIniString(const char16_t* section, const char16_t* key, const char16_t* defaultText,
                                const char16_t* file);
KIVSUB_API KivSubText KivSub_PathAppend(const char16_t* path, const char16_t* more);
KIVSUB_API KivSubText KivSub_PathRemoveExtension(const char16_t* path);
KIVSUB_API int32_t KivSub_UpdateRecent(const char16_t* file, const char16_t* section, const char16_t* entry, int32_t mode);
KIVSUB_API int32_t KivSub_CompareDir(const char16_t* path, const char16_t* folder);
KIVSUB_API int32_t KivSub_MoveTrash(const char16_t* file);
KIVSUB_API KivSubText KivSub_GetVersion(const char16_t* folder, const char16_t* pattern);
KIVSUB_API int32_t KivSub_About(void);
KIVSUB_API int32_t KivSub_CopyToolbarIcon(const char16_t* path);

/* Design file writer and program runs. */
KIVSUB_API int32_t KivSub_Open(const char16_t* path);
KIVSUB_API int32_t KivSub_Write(int32_t handle, const char16_t* text);
KIVSUB_API int32_t KivSub_Puts(int32_t handle, const char16_t* text);
KIVSUB_API int32_t KivSub_Close(int32_t handle);
KIVSUB_API int32_t KivSub_MakeIni(const char16_t* designIni);
KIVSUB_API int32_t KivSub_SortFile(const char16_t* source, const char16_t* destination);
KIVSUB_API int32_t KivSub_ExecNoWait(const char16_t* program, const char16_t* arguments);
KIVSUB_API int32_t KivSub_Query(void);

/* Value checks and formats. */
KIVSUB_API int32_t KivSub_CheckDate(const char16_t* text);
KIVSUB_API int32_t KivSub_CheckTime(const char16_t* text);
KIVSUB_API int32_t KivSub_CheckLong(const char16_t* text);
KIVSUB_API int32_t KivSub_CheckDouble(const char16_t* text);
KIVSUB_API int32_t KivSub_CheckChar(const char16_t* text, const char16_t* allowed);
KIVSUB_API int32_t KivSub_GetDoubleIntLen(const char16_t* number);
KIVSUB_API int32_t KivSub_GetDoubleDecimalLen(const char16_t* number);
KIVSUB_API int32_t KivSub_GetDoubleMinus(const char16_t* number);
KIVSUB_API KivSubText KivSub_FormatComma(const char16_t* number, int32_t digits);
KIVSUB_API KivSubText KivSub_FormatDate(const char16_t* text);
KIVSUB_API KivSubText KivSub_FormatTime(const char16_t* text);
KIVSUB_API int32_t KivSub_GetDispLen(const char16_t* text);
KIVSUB_API double KivSub_MM2ColumnWidth(double millimetres, double fontSize);

/* Link-program requests. */
KIVSUB_API int32_t KivSub_HT2Clipboard(void);
KIVSUB_API int32_t KivSub_SendApp(const char16_t* folder);
KIVSUB_API int32_t KivSub_SendMT(const char16_t* masterFile);
KIVSUB_API int32_t KivSub_SendWlanCfg(const char16_t* settingsFile);
KIVSUB_API int32_t KivSub_GetIPAddress(char16_t* buffer);

/* Preview and protected texts. */
KIVSUB_API int32_t KivSub_Preview(const char16_t* application);
KIVSUB_API KivSubText KivSub_Encrypt(const char16_t* text);

#ifdef __cplusplus
}
#endif

#endif
