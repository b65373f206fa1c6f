// The terminal settings writer's rewrite of a file's content, apart from the locked file
// replacement: used by the writer and by the settings fuzz target.
#pragma once

#include <string>
#include <string_view>

namespace kiv::cmn::detail {

// The new file bytes (FF FE, UTF-16LE, CR LF) with key=value written into section; current is
// the old content, null when there is no file.
std::string RewriteSettings(const std::string* current, std::u16string_view section, std::u16string_view key,
                            std::u16string_view value);

}  // namespace kiv::cmn::detail
