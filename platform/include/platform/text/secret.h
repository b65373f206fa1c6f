// Keeps secrets out of logs and traces: passwords in connection strings and settings values.
#pragma once

#include <string>
#include <string_view>

namespace kiv::secret {

// The mask that replaces a secret's value.
inline constexpr std::u16string_view kMask = u"****";

// Whether a key or value name names a secret (PWD, Password, PassKey, PassPhrase, Secret...).
bool IsSecretName(std::u16string_view name);

// Masks the value of every secret-named part of a "k=v;k=v" text (ODBC connection strings,
// command lines with /PWD=...): the value runs to the next ';' or the end (rather too much
// than a part of a password with a blank in it), or is the braced ODBC form "{...}".
std::u16string MaskSecrets(std::u16string_view text);

// The value as it may be logged under the given key or value name.
std::u16string MaskValue(std::u16string_view name, std::u16string_view value);

}  // namespace kiv::secret
