// Pictures and bitmaps put on the machine's clipboard, replacing what it held.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kiv::kivbc {

enum class PutResult { Done, NoClipboard, NoBitmap };

// The bytes of an enhanced metafile as CF_ENHMETAFILE.
PutResult PutEnhancedMetafile(const std::string& metafile);
// A bitmap file (Windows path text) as CF_BITMAP. A file that does not load leaves the
// clipboard empty.
PutResult PutBitmapFile(std::u16string_view path);

}  // namespace kiv::kivbc
