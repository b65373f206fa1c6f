/* The user-function plug-in interface of the terminal runtime.
 *
 * A plug-in is a shared module in the terminal's program folder, named by the FILENAME of an
 * output whose CMD is USERFUNC (a bare file name, such as "KivPrt.dll"). The runtime loads it
 * when the application screen opens its outputs and finds two functions by these names:
 *
 *   Kiv_Event   required  runs one event; 0 when done, any other value is a code that the
 *                         runtime reports as the failure of the event
 *   Kiv_GetMsg  optional  puts the plug-in's text for a key into the buffer (size characters,
 *                         zeroed by the runtime, terminator included); the result is not used.
 *                         Keys: "Title", an event name (a text shown while the event runs; an
 *                         empty text shows nothing) and the decimal text of a code Kiv_Event
 *                         returned. The four characters \r\n in a text stand for a line break.
 *
 * Events, in the order they come:
 *
 *   "SetFieldDef"  the output's FIELDDEF (table name)         when outputs are opened
 *   "Open"         the output's ARG2                          when outputs are opened; a
 *                                                             non-zero result fails the opening
 *   "SetField"     the output's SETFIELD (field names, comma-separated)  before every "Output"
 *   "Output"       the entry's values, TAB-separated          for every entry; a non-zero
 *                                                             result fails the entry
 *   "Close"        the output's ARG2                          when outputs are closed
 *
 * "SetFieldDef" and "Open" come again when the outputs are opened again (after the record
 * browser); the module stays loaded until the application ends. Calls come from the screen's
 * thread, one at a time. Texts are UTF-16, zero-terminated. The functions must not let an
 * exception or a long jump leave them: the runtime takes one that does as a failure of the
 * event.
 *
 * The plug-in's own settings and messages are read by the plug-in itself, from the file named
 * after it in the terminal's INI folder beside the program folder: "_" and the module's file
 * name with the extension ".ini" (..\INI\_KivPrt.ini for KivPrt.dll).
 */
#ifndef KIVAPP_KIV_USERFUNC_H
#define KIVAPP_KIV_USERFUNC_H

#ifndef __cplusplus
#include <uchar.h>
#endif

#if defined(__GNUC__)
#define KIV_USERFUNC_EXPORT __attribute__((visibility("default")))
#else
#define KIV_USERFUNC_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The room the runtime gives Kiv_GetMsg, in characters. */
#define KIV_USERFUNC_MESSAGE_SIZE 512

typedef int (*KIV_EVENT_FUNCTION)(const char16_t* event, const char16_t* argument);
typedef int (*KIV_GETMSG_FUNCTION)(const char16_t* key, char16_t* buffer, int size);

KIV_USERFUNC_EXPORT int Kiv_Event(const char16_t* event, const char16_t* argument);
KIV_USERFUNC_EXPORT int Kiv_GetMsg(const char16_t* key, char16_t* buffer, int size);

#ifdef __cplusplus
}
#endif

#endif /* KIVAPP_KIV_USERFUNC_H */
