// Language folders and message files of the PC programs (unit KivCmnPC). A program folder
// holds Kiv.ini ([SYSTEM] LANGPATH: a language folder name, or "AUTO" for the one [LANGPATH]
// names under "0x%04x" of the system language) and one folder per language holding the
// message files ([MESSAGE] number=text).
#pragma once

#include <cstdint>
#include <string>

#if !KIV_TERMINAL_BUILD

namespace kiv::cmn {

// The language folder name below base (the program folder when null or empty): "en" when
// Kiv.ini names no existing folder or a name that is not a plain folder name.
std::u16string KivCmnPC_GetLangPath(const char16_t* base);

// Text of message number from file in the language folder below base (the program folder when
// null or empty), at most 1023 characters. A missing message gives "Message Not Found[n]", a
// missing file "Message File Not Found[n]" CR LF and the file's path.
std::u16string KivCmnPC_GetLangMsgW(std::int32_t number, const char16_t* file, const char16_t* base);
// The same with file and base in the ANSI code page.
std::u16string KivCmnPC_GetLangMsgA(std::int32_t number, const char* file, const char* base);

// Messages of the application manager (KivMsgAM.ini) and the data manager (KivMsgDM.ini) in
// the program folder, with each written "\r\n" (four characters) turned into a line break.
std::u16string KivCmnPC_GetAppManLangMsg(std::int32_t number);
std::u16string KivCmnPC_GetVuvuDuzLangMsg(std::int32_t number);

// Copies the tree below source into destination (created one level deep), overwriting files
// and clearing their read-only bit first. 1 when everything was copied, 0 at the first failure
// or when source cannot be listed. Symbolic links are passed over, never followed.
int KivCmnPC_CopyFolder(const char16_t* source, const char16_t* destination);

// Deletes the entries of folder matching pattern, emptying matching sub-folders first with the
// same pattern and removing them when empty; failures are ignored and folder itself stays.
// Symbolic links to folders are removed, never followed. Always 1.
int KivCmnPC_DeleteFolder(const char16_t* folder, const char16_t* pattern);

}  // namespace kiv::cmn

#endif
