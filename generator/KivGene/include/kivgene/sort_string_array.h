// A list of texts for the extra sections of the application INI: unique entries, sorted
// without regard to case, printed as a numbered list or as the lines of a named section.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kivgene/app_ini_writer.h"
#include "kivgene/control.h"

namespace kiv::gene {

class CSortStringArray {
 public:
  // Appends text unless an equal element (case counts) is present.
  void AddUnique(std::u16string_view text);
  // Ascending, ignoring case; equal elements keep their order.
  void Sort();
  // An empty line, "[section]", then "01=<element>", "02=..." in array order.
  void PrintNumbered(AppIniText& out, std::u16string_view section) const;
  // An empty line, "[section]", _name="<field name>", then each of lines unchanged.
  static void PrintNamed(AppIniText& out, std::u16string_view section, const CKivGene& control,
                         const std::vector<std::u16string>& lines);

  std::vector<std::u16string> elements;
};

}  // namespace kiv::gene
