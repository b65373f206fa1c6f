// The list sections whose entries are "control id,section name": each named section holds the
// rule of that control (CHECK, LOOKUP, SELECT). An empty section name makes no rule.
#pragma once

#include <memory>
#include <string>

#include "kivapp/control_map.h"
#include "kivapp/kiv_ini.h"
#include "kivapp/numbered_list.h"
#include "platform/text/text.h"
#include "text_items.h"

namespace kiv::app {

template <class Rule>
void ReadRuleSections(CKivIni& ini, const char16_t* section, ControlMap<Rule>& rules) {
  ReadNumberedSection(ini, section, [&](const std::u16string& value) {
    const std::vector<std::u16string> items = SplitItems(value);
    const std::u16string name(ItemOf(items, 1));
    if (name.empty()) return;
    auto rule = std::make_unique<Rule>();
    rule->ReadSpec(ini, name.c_str());
    rules.SetAt(static_cast<std::uint32_t>(kiv::text::ParseLong(ItemOf(items, 0))), std::move(rule));
  });
}

}  // namespace kiv::app
