// The terminal shell's folders as the system names them in the machine's language: the
// desktop ("\Windows\デスクトップ" on a Japanese terminal, "\Windows\Desktop" otherwise) and the
// programs menu ("\Windows\プログラム", "\Windows\Programs").
#pragma once

#include <string>

namespace kiv::setup {

std::u16string DesktopFolder();
std::u16string ProgramsFolder();

}  // namespace kiv::setup
