// Text helpers: prefix comparison, decimal lengths, bounded copy.
#include "output.h"
#include "qdcmn/qdcmn.h"

using namespace qdcmn;

extern "C" {

int QDText_CompareLeft(const char16_t* text, const char16_t* prefix) {
  if (text == nullptr || prefix == nullptr) return -1;
  const std::u16string_view value{text}, head{prefix};
  if (value.size() < head.size()) return 1;
  const int order = value.substr(0, head.size()).compare(head);
  return (order > 0) - (order < 0);
}

win::BOOL QDText_GetDecimalLength(const char16_t* text, int* integerDigits, int* decimalPlaces, int* negative) {
  const std::u16string_view value = View(text);
  const std::size_t point = value.find(u'.');
  const std::u16string_view whole = value.substr(0, point);
  if (integerDigits != nullptr) {
    const bool minus = !whole.empty() && whole.front() == u'-';
    *integerDigits = static_cast<int>(whole.size()) - (minus ? 1 : 0);
    if (negative != nullptr) *negative = minus ? 1 : 0;
  } else if (negative != nullptr) {
    *negative = 0;  // the sign is read only together with the integer digits
  }
  if (decimalPlaces != nullptr)
    *decimalPlaces = point == std::u16string_view::npos ? 0 : static_cast<int>(value.size() - point - 1);
  return 1;
}

win::BOOL QDText_Copy(char16_t* buffer, const char16_t* text, int size) {
  if (size < 0) return Refuse();
  if (buffer == nullptr || size == 0) return 1;
  const std::u16string_view value = View(text);
  const std::size_t copied = std::min<std::size_t>(value.size(), static_cast<std::size_t>(size) - 1);
  value.copy(buffer, copied);
  buffer[copied] = 0;
  return 1;
}

}  // extern "C"
