// A screen for the field rules: a value store, a record count, and what reached it from outside.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/long_map.h"
#include "kivapp/kiv_screen.h"

namespace kiv::app::testing {

class FakeScreen : public KivScreen {
 public:
  const kiv::cmn::CMapLongToString& FieldValues() const override { return values_; }
  std::uint32_t EntryCount() const override { return entryCount_; }
  void StoreFieldValue(std::uint32_t controlId, std::u16string_view value) override {
    values_.SetText(static_cast<std::int32_t>(controlId), value);
  }

  void Set(std::int32_t controlId, std::u16string_view value) { values_.SetText(controlId, value); }
  std::u16string Get(std::int32_t controlId) const {
    std::u16string value;
    values_.GetText(controlId, value);
    return value;
  }
  void SetEntryCount(std::uint32_t count) { entryCount_ = count; }

 private:
  kiv::cmn::CMapLongToString values_;
  std::uint32_t entryCount_ = 0;
};

}  // namespace kiv::app::testing
