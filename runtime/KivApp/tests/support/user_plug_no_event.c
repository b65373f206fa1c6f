/* A module that the runtime must refuse as a user-function plug-in: it has Kiv_GetMsg but no
 * Kiv_Event. Written in C, so that the plug-in header is built as the C header it is. */
#include "kivapp/kiv_userfunc.h"

KIV_USERFUNC_EXPORT int Kiv_GetMsg(const char16_t* key, char16_t* buffer, int size) {
  (void)key;
  if (size > 0) buffer[0] = 0;
  return 0;
}
