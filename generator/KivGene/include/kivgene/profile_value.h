// One value of a file read through the system profile functions, as the generator reads its
// settings, AppSheet.ini and the [INI] and [DATASHEET] sections of the design INI.
#pragma once

#include <string>
#include <string_view>

#include "platform/profile/profile.h"

namespace kiv::gene {

// Up to 4095 characters, or defaultText when the key is missing; the file is read at the call.
std::u16string ReadProfileValue(const std::u16string& file, std::u16string_view section, std::u16string_view key,
                                std::u16string_view defaultText = u"");

// The same from a snapshot of the file, for many keys read at one moment (the design's
// [DATASHEET] and [INI] lists).
std::u16string ReadProfileValue(const kiv::profile::Snapshot& file, std::u16string_view section,
                                std::u16string_view key, std::u16string_view defaultText = u"");

// The same for the run's input settings (KivGene.ini, the templates' AppSheet.ini): each file is
// read once and kept for the run, until the run itself writes a settings file (ForgetInputFiles).
std::u16string ReadInputValue(const std::u16string& file, std::u16string_view section, std::u16string_view key,
                              std::u16string_view defaultText = u"");
void ForgetInputFiles();

}  // namespace kiv::gene
