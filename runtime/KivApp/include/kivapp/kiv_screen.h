// What the field rules read from and write to the running application screen. The screen
// implements it; the menu program evaluates system variables without one (null).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "common/long_map.h"

namespace kiv::app {

// Field names of the screen (its FIELD section) to control ids, compared exactly.
using FieldNameMap = std::map<std::u16string, std::uint32_t>;

class KivScreen {
 public:
  virtual ~KivScreen() = default;
  // The value store: control id to the field's current value.
  virtual const kiv::cmn::CMapLongToString& FieldValues() const = 0;
  // The number of records in the data file of the first output.
  virtual std::uint32_t EntryCount() const = 0;
  // A value that reaches a field from outside the user's typing (it is checked again).
  virtual void StoreFieldValue(std::uint32_t controlId, std::u16string_view value) = 0;
  // While a user-function plug-in runs an event: a progress window over the screen with a title
  // and a text, drawn before the event starts; EndProgress closes it and gives the focus back.
  // Hosts without a screen show nothing.
  virtual void BeginProgress(std::u16string_view title, std::u16string_view text) {
    static_cast<void>(title);
    static_cast<void>(text);
  }
  virtual void EndProgress() {}
};

}  // namespace kiv::app
