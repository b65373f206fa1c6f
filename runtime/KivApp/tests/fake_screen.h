// A screen for the field rules and outputs: a value store, a record count, what reached it from
// outside, and the progress windows it was asked to show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

  // The progress windows shown, as "title|text" and "end".
  void BeginProgress(std::u16string_view title, std::u16string_view text) override {
    progress_.push_back(std::u16string(title) + u"|" + std::u16string(text));
  }
  void EndProgress() override { progress_.push_back(u"end"); }
  const std::vector<std::u16string>& Progress() const { return progress_; }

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
  std::vector<std::u16string> progress_;
};

}  // namespace kiv::app::testing
