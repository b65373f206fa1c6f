// The two menu files start as copies of the terminal type's templates and are then edited key
// by key with the system profile writer, which keeps the template's encoding.
#pragma once

#include <string>
#include <string_view>

namespace kiv::gene {

// <SYSTEM>\GENEMAN\<current type>\<template language>\INI: the templates of the type.
std::u16string TemplateIniFolder();

// Replaces the generated file of that name in the type's folder below SPEC with the template
// (a missing template is no error) and returns the generated file's path. The copy is left
// writable, for the edits that follow, even when the template is read-only.
std::u16string CopyMenuTemplate(std::u16string_view fileName);

// One key written through the logged profile writer: a failure reaches the trace and the
// file keeps what it had.
void WriteMenuKey(const std::u16string& file, std::u16string_view section, std::u16string_view key,
                  std::u16string_view value);

}  // namespace kiv::gene
