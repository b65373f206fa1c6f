#include "kivgene/app_ini_exec.h"

#include <algorithm>
#include <vector>

#include "kivgene/sort_string_array.h"
#include "platform/codepage/format.h"
#include "platform/text/text.h"

namespace kiv::gene {
namespace {

// Section names the runtime's reader and the other readers can take as they stand.
bool IsSectionName(std::u16string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
  });
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && kiv::text::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

const CKivGene* ControlWithId(const CKivGeneMan& model, int controlId) {
  for (const auto& control : model.controls) {
    if (control->controlId == controlId) return control.get();
  }
  return nullptr;
}

// Ids are four digits, then "."; anything shorter cannot have come from the list.
constexpr std::size_t kIdPartLength = 5;

}  // namespace

void KivGene_PrintEtc(AppIniText& out, const CKivGeneMan& model) {
  CSortStringArray names;
  for (const auto& control : model.controls) {
    for (const auto& [key, value] : control->extraAttributes) {
      const std::size_t dot = key.find(u'.');
      if (dot == std::u16string::npos) continue;
      const std::u16string name = kiv::text::ToLower(std::u16string_view(key).substr(0, dot));
      if (IsSectionName(name)) names.AddUnique(name);
    }
  }
  names.Sort();
  for (const std::u16string& name : names.elements) KivGene_PrintEtc2(out, model, name);
}

void KivGene_PrintEtc2(AppIniText& out, const CKivGeneMan& model, std::u16string_view name) {
  const std::u16string prefix = std::u16string(name) + u'.';
  CSortStringArray entries;
  for (const auto& control : model.controls) {
    for (const auto& [key, value] : control->extraAttributes) {
      if (!StartsWithNoCase(key, prefix)) continue;
      const std::u16string group = key.substr(0, key.rfind(u'.'));
      entries.AddUnique(kiv::text::ToLower(kiv::text::Format(u"%04d.%s", control->controlId, group.c_str())));
    }
  }
  entries.Sort();
  entries.PrintNumbered(out, name);
  for (const std::u16string& entry : entries.elements) {
    KivGene_PrintEtc3(out, model, entry, kiv::text::ParseLong(std::u16string_view(entry).substr(0, 4)));
  }
}

void KivGene_PrintEtc3(AppIniText& out, const CKivGeneMan& model, const std::u16string& entry, int controlId) {
  const CKivGene* control = ControlWithId(model, controlId);
  if (control == nullptr || entry.size() < kIdPartLength) return;
  const std::u16string prefix = entry.substr(kIdPartLength) + u'.';
  std::vector<std::u16string> lines;
  for (const auto& [key, value] : control->extraAttributes) {
    if (!StartsWithNoCase(key, prefix) || key.size() == prefix.size()) continue;
    const std::u16string rest = kiv::text::ToLower(std::u16string_view(key).substr(prefix.size()));
    lines.push_back(kiv::text::Format(u"%s=\"%s\"", rest.c_str(), value.c_str()));
  }
  CSortStringArray sorted;
  sorted.elements = std::move(lines);
  sorted.Sort();
  CSortStringArray::PrintNamed(out, entry, *control, sorted.elements);
}

}  // namespace kiv::gene
