// A found record fills other fields, and a filled field may have a lookup of its own, so one
// lookup can set off others. The screen follows these links through this guard: a link that
// comes back to a field whose lookup is still in progress stops there instead of recursing.
#pragma once

#include <cstdint>
#include <set>

namespace kiv::app {

class LookupCascade {
 public:
  // Holds one control as in progress until it goes out of scope.
  class Entry {
   public:
    Entry(Entry&& other) noexcept : cascade_(other.cascade_), controlId_(other.controlId_) { other.cascade_ = nullptr; }
    Entry& operator=(Entry&&) = delete;
    ~Entry() {
      if (cascade_ != nullptr) cascade_->inProgress_.erase(controlId_);
    }
    // False when the control was already in progress: the caller stops there.
    explicit operator bool() const { return cascade_ != nullptr; }

   private:
    friend class LookupCascade;
    Entry(LookupCascade* cascade, std::uint32_t controlId) : cascade_(cascade), controlId_(controlId) {}
    LookupCascade* cascade_;
    std::uint32_t controlId_;
  };

  Entry Enter(std::uint32_t controlId) {
    return Entry(inProgress_.insert(controlId).second ? this : nullptr, controlId);
  }
  bool InProgress(std::uint32_t controlId) const { return inProgress_.count(controlId) != 0; }

 private:
  std::set<std::uint32_t> inProgress_;
};

}  // namespace kiv::app
