// Small services the generator's writers share: the data workbook's connection text, the
// field-size list of a screen, the PC's address, item counts and colour texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kiv::gene {

class CKivGeneMan;

// ODBC connection text of the design INI's data workbook ([FILE] DBBOOK).
std::u16string KivGene__GetDriver();

// COLMAXLEN of the model's sheet for fields 1 to FLDCNT, then the extra field's SIZE, all
// joined by ":"; empty when no sheet has exactly the model's application name.
std::u16string KivGene_GetFieldSizeArray(const CKivGeneMan& model);

// The PC's IPv4 address as dotted text for "=$IP" values: the setting [SERVER] IP when given,
// else the first IPv4 address of an interface that is up and not a loopback (a host name
// resolves to 127.0.1.1 on Debian, which no terminal reaches), else "127.0.0.1".
std::u16string KivGene_GetHostAddress();

// Commas plus one (1 for an empty text); 0 for no text or while the extra-field switch is off.
int KivGene_GetItemCount(const char16_t* text);

// "%03d,%03d,%03d" of red (low byte), green and blue.
std::u16string KivGene_RGBToText(std::uint32_t colour);

// The version text of a product version: blanks and TABs removed, "," read as ".", the last
// component dropped ("1, 31, 0, 0" gives "1.31.0").
std::u16string VersionText(std::u16string_view productVersion);

}  // namespace kiv::gene
