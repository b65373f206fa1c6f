// The framework's sub-string extraction, which the system's readers use on separator lists.
#pragma once

#include <string>

#include "platform/base/types.h"

namespace win {

// out := field index (from 0) of text, where every separator ends a field. FALSE and an empty
// out when text is null or has fewer fields.
BOOL AfxExtractSubString(std::u16string& out, LPCWSTR text, int index, WCHAR separator = u'\n');

}  // namespace win
