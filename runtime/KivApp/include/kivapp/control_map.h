// The managers' map from a 16-bit control id to the rule they own for that control; a later
// rule for the same control replaces the earlier one.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

namespace kiv::app {

template <class Rule>
class ControlMap {
 public:
  using Items = std::map<std::uint16_t, std::unique_ptr<Rule>>;

  // Control ids are 16-bit, as the INI files and the screen keep them.
  Rule* GetAt(std::uint32_t controlId) const {
    const auto it = items_.find(static_cast<std::uint16_t>(controlId));
    return it == items_.end() ? nullptr : it->second.get();
  }
  void SetAt(std::uint32_t controlId, std::unique_ptr<Rule> rule) {
    items_[static_cast<std::uint16_t>(controlId)] = std::move(rule);
  }
  const Items& GetItems() const { return items_; }

 private:
  Items items_;
};

}  // namespace kiv::app
