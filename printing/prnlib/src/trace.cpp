// The trace ring. Not kept yet: saving reports the log as not enabled.
#include "prnlib/prnlib.h"

extern "C" int PRNSaveLogData(const char16_t*) { return kPrnFailed; }
