#include "setup/shell_folders.h"

#include "platform/machine/machine.h"

namespace kiv::setup {
namespace {

bool Japanese() { return kiv::machine::Current().langId == 0x0411; }

}  // namespace

std::u16string DesktopFolder() { return Japanese() ? u"\\Windows\\デスクトップ" : u"\\Windows\\Desktop"; }
std::u16string ProgramsFolder() { return Japanese() ? u"\\Windows\\プログラム" : u"\\Windows\\Programs"; }

}  // namespace kiv::setup
