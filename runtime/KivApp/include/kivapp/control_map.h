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

  ControlMap() = default;
  // The answer kept for the last id (below) belongs to this map alone.
  ControlMap(const ControlMap&) = delete;
  ControlMap& operator=(const ControlMap&) = delete;
  ControlMap(ControlMap&& other) noexcept : items_(std::move(other.items_)) { other.Forget(); }
  ControlMap& operator=(ControlMap&& other) noexcept {
    items_ = std::move(other.items_);
    Forget();
    other.Forget();
    return *this;
  }

  // Control ids are 16-bit, as the INI files and the screen keep them. A screen asks for the
  // same control's rule several times in a row (a field's Enter, focus and change): the last
  // answer, a missing rule included, is kept until the map changes.
  Rule* GetAt(std::uint32_t controlId) const {
    const auto id = static_cast<std::uint16_t>(controlId);
    if (lastKnown_ && lastId_ == id) return last_;
    const auto it = items_.find(id);
    last_ = it == items_.end() ? nullptr : it->second.get();
    lastId_ = id;
    lastKnown_ = true;
    return last_;
  }
  void SetAt(std::uint32_t controlId, std::unique_ptr<Rule> rule) {
    items_[static_cast<std::uint16_t>(controlId)] = std::move(rule);
    Forget();
  }
  const Items& GetItems() const { return items_; }

 private:
  void Forget() { lastKnown_ = false; }

  Items items_;
  mutable Rule* last_ = nullptr;
  mutable std::uint16_t lastId_ = 0;
  mutable bool lastKnown_ = false;
};

}  // namespace kiv::app
