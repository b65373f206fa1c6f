// KivSeek: the record browser an application screen starts with Fn+7.
#include "kivseek/kiv_seek_app.h"
#include "platform/process/process.h"

int main() { kiv::process::ExitProcess(static_cast<std::uint32_t>(kiv::seek::RunKivSeek(win::GetCommandLine()))); }
