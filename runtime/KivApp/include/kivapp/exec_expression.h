// The expression language of exec definitions: terms joined by "&" (or line ends), each a
// double-quoted literal, a system variable, a field name, or one of ZeroPad(), Left(), Right(),
// Mid() and Len() on comma-separated arguments. Nested calls are not part of the language.
#pragma once

#include <string>
#include <string_view>

#include "kivapp/kiv_screen.h"

namespace kiv::app {

struct ExpressionValue {
  std::u16string text;
  // Whether any part came from a field's value (what the user typed or scanned).
  bool usesFieldValues = false;
};

ExpressionValue EvaluateExpression(std::u16string_view expression, const FieldNameMap& fieldNames,
                                   const KivScreen* screen);

}  // namespace kiv::app
