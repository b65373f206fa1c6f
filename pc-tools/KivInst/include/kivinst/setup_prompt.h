// The prompt before an installation step: an OK/Cancel box with the information icon whose OK
// button reads "SETUP".
#pragma once

#include <string>

namespace kiv::inst {

// False only when the answer is Cancel.
bool SetupPrompt(const std::u16string& text, const std::u16string& caption);

}  // namespace kiv::inst
