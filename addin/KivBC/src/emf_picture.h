// The picture as an enhanced metafile (what the clipboard's CF_ENHMETAFILE holds): libEMF
// records it in hundredths of a millimetre, y growing upwards, as the desktop's metafile DC does.
#pragma once

#include <string>

#include "picture.h"

namespace kiv::kivbc {

// The metafile's bytes; empty when it cannot be made.
std::string EnhancedMetafileOf(const Picture& picture);

}  // namespace kiv::kivbc
