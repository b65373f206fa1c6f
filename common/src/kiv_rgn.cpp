#include "common/kiv_rgn.h"

namespace kiv::cmn {

CKivRgn::~CKivRgn() { DeleteObject(); }

}  // namespace kiv::cmn
