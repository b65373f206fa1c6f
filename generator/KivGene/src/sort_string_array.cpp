#include "kivgene/sort_string_array.h"

#include <algorithm>

#include "platform/text/text.h"

namespace kiv::gene {

void CSortStringArray::AddUnique(std::u16string_view text) {
  if (std::find(elements.begin(), elements.end(), text) == elements.end()) elements.emplace_back(text);
}

void CSortStringArray::Sort() {
  std::stable_sort(elements.begin(), elements.end(), [](const std::u16string& a, const std::u16string& b) {
    return kiv::text::CompareNoCase(a, b) < 0;
  });
}

void CSortStringArray::PrintNumbered(AppIniText& out, std::u16string_view section) const {
  out.EmptyLine();
  out.Header(section);
  int number = 1;
  for (const std::u16string& element : elements) out.Numbered(number++, element);
}

void CSortStringArray::PrintNamed(AppIniText& out, std::u16string_view section, const CKivGene& control,
                                  const std::vector<std::u16string>& lines) {
  out.EmptyLine();
  out.Header(section);
  out.Key(u"_name", u"\"" + control.fieldName + u"\"");
  for (const std::u16string& line : lines) out.Line(line);
}

}  // namespace kiv::gene
