/* KivBC: bar-code pictures for the spreadsheet add-in. A symbology name and data become bar
 * and space widths, drawn as an enhanced metafile measured in hundredths of a millimetre and
 * left on the machine's clipboard; a bitmap file can be put there too.
 *
 * Plain C. Strings are null-terminated and owned by the caller: the W functions take UTF-16
 * and convert every string but the title to the machine's ANSI code page; the others take
 * ANSI text. Results are 0 or one of the KIVBC_ codes below.
 *
 * Calling order: KivBC_Open first (its module width and quiet margin serve every output),
 * KivBC_SetHeight and the font setters, KivBC_Output(W) any number of times,
 * KivBC_GetImageWidth after an output, KivBC_Close last. The settings are one set per process,
 * shared by every handle; call the library from one thread at a time. KivBC_Create,
 * KivBC_BmpToClipboard(W) and KivBC_MM2ColumnWidth need no handle. */
#ifndef KIVBC_KIVBC_H
#define KIVBC_KIVBC_H

#include <stdint.h>
#include <uchar.h>

#define KIVBC_API __attribute__((visibility("default")))

#define KIVBC_NO_HANDLE 5001       /* null, closed or unknown handle */
#define KIVBC_NO_SYMBOLOGY 5002    /* the symbology name is not known */
#define KIVBC_TITLE_FONT 5003      /* the title font cannot be made */
#define KIVBC_CODE_FONT 5004       /* the code-text font cannot be made */
#define KIVBC_CLIPBOARD 5005       /* the picture or bitmap did not reach the clipboard */
#define KIVBC_BITMAP_FILE 5006     /* the bitmap file cannot be loaded */
#define KIVBC_NO_PRINTER_IMAGE 5007 /* no reference printer: no picture made (KivBC_Create) */
#define KIVBC_BAD_DATA 5008        /* the data cannot be encoded or drawn in this symbology */
#define KIVBC_NO_PRINTER 5009      /* no reference printer */

#ifdef __cplusplus
extern "C" {
#endif

/* A handle from KivBC_Open; 0 is never one. A closed handle stays invalid. */
typedef uintptr_t KivBCHandle;

/* A bars-only picture: the given bar height and module width, a quiet margin of 1 mm. */
KIVBC_API int32_t KivBC_Create(const char* symbology, const char* data, int32_t height, int32_t moduleWidth);
/* 0 when out of memory. */
KIVBC_API KivBCHandle KivBC_Open(uint32_t moduleWidth, uint32_t quietMargin);
KIVBC_API int32_t KivBC_Close(KivBCHandle handle);
KIVBC_API int32_t KivBC_SetHeight(KivBCHandle handle, int32_t titleHeight, int32_t barHeight, int32_t codeTextHeight);
KIVBC_API int32_t KivBC_SetTitleFont(KivBCHandle handle, const char* face, int32_t height, int32_t bold);
KIVBC_API int32_t KivBC_SetCodeFont(KivBCHandle handle, const char* face, int32_t height, int32_t bold);
/* A labelled picture: title band, bars, code-text band. An empty code text draws the
 * human-readable text of the symbol with a blank between characters. */
KIVBC_API int32_t KivBC_Output(KivBCHandle handle, const char* symbology, const char* data, const char* title,
                               const char* codeText);
/* The width of the last labelled picture; 0 for an invalid handle. */
KIVBC_API uint32_t KivBC_GetImageWidth(KivBCHandle handle);
KIVBC_API int32_t KivBC_BmpToClipboard(const char* path);
KIVBC_API double KivBC_MM2ColumnWidth(double millimetres, double fontSize);
KIVBC_API int32_t KivBC_SetTitleFontW(KivBCHandle handle, const char16_t* face, int32_t height, int32_t bold);
KIVBC_API int32_t KivBC_SetCodeFontW(KivBCHandle handle, const char16_t* face, int32_t height, int32_t bold);
KIVBC_API int32_t KivBC_OutputW(KivBCHandle handle, const char16_t* symbology, const char16_t* data,
                                const char16_t* title, const char16_t* codeText);
KIVBC_API int32_t KivBC_BmpToClipboardW(const char16_t* path);

#ifdef __cplusplus
}
#endif

#endif
