// The extra sections of the application INI: for every "<section>.<rest>" attribute of a
// field, a list section of that name and one definition section per field and key group.
// The runtime reads the "exec" section (programs started when a field is confirmed); other
// names are passed through for the programs that read the application INI themselves.
#pragma once

#include <string>
#include <string_view>

#include "kivgene/app_ini_writer.h"
#include "kivgene/control_man.h"

namespace kiv::gene {

// Every section named by an attribute, in the order of the names.
void KivGene_PrintEtc(AppIniText& out, const CKivGeneMan& model);
// The list section of one name, then its definition sections.
void KivGene_PrintEtc2(AppIniText& out, const CKivGeneMan& model, std::u16string_view name);
// One definition section, "<id>.<group>": its keys in lower case, each value in double quotes.
void KivGene_PrintEtc3(AppIniText& out, const CKivGeneMan& model, const std::u16string& entry, int controlId);

}  // namespace kiv::gene
