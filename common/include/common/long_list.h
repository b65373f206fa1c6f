// A list of 32-bit integers whose assignment appends.
#pragma once

#include <cstdint>
#include <list>

namespace kiv::cmn {

class CLongList : public std::list<std::int32_t> {
 public:
  using std::list<std::int32_t>::list;
  CLongList() = default;
  virtual ~CLongList();
  CLongList(const CLongList&) = delete;

  // Appends source's values, head to tail, behind the values already here: to copy a list,
  // assign it to an empty one. A list assigned to itself doubles.
  CLongList& operator=(const std::list<std::int32_t>& source);
  CLongList& operator=(const CLongList& source);
};

}  // namespace kiv::cmn
