#include "common/long_list.h"

namespace kiv::cmn {

CLongList::~CLongList() = default;

CLongList& CLongList::operator=(const std::list<std::int32_t>& source) {
  std::list<std::int32_t> copy(source);  // taken first: source may be this list
  splice(end(), copy);
  return *this;
}

CLongList& CLongList::operator=(const CLongList& source) {
  return *this = static_cast<const std::list<std::int32_t>&>(source);
}

}  // namespace kiv::cmn
