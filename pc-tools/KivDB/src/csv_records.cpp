#include "csv_records.h"

namespace kiv::db {

std::vector<std::vector<std::u16string>> ParseCsv(std::u16string_view text) {
  std::vector<std::vector<std::u16string>> records;
  std::vector<std::u16string> fields;
  std::u16string field;
  bool quoted = false;
  bool any = false;
  auto endRecord = [&] {
    if (any || !field.empty() || !fields.empty()) {
      fields.push_back(std::move(field));
      records.push_back(std::move(fields));
    }
    fields.clear();
    field.clear();
    any = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (quoted) {
      if (c == u'"') {
        if (i + 1 < text.size() && text[i + 1] == u'"') {
          field += u'"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        field += c;
      }
    } else if (c == u'"') {
      quoted = true;
      any = true;
    } else if (c == u',') {
      fields.push_back(std::move(field));
      field.clear();
      any = true;
    } else if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      endRecord();
    } else {
      field += c;
      any = true;
    }
  }
  endRecord();
  return records;
}

std::u16string CsvRecord(const std::vector<std::u16string>& values) {
  std::u16string line;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) line += u',';
    line += u'"';
    for (char16_t c : values[i]) {
      if (c == u'"') line += u'"';
      line += c;
    }
    line += u'"';
  }
  return line + u"\r\n";
}

}  // namespace kiv::db
