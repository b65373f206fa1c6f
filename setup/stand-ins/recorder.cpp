// A stand-in for a terminal program the setup chain starts but does not build (the link program
// "Quaylink.exe", a setup program in tests): copied under that program's name, it appends its
// command line to "\Temp\<name>.log" and ends with the code that "\Temp\<name>.exit" holds
// (0 when there is none).
#include <fstream>
#include <iterator>
#include <string>

#include "platform/process/process.h"
#include "platform/text/text.h"

int main() {
  const std::string name = kiv::process::ExecutablePath().filename().string();
  const std::u16string temp = u"\\Temp\\" + kiv::text::Utf8ToUtf16(name);
  if (const auto log = kiv::process::HostPathOf(temp + u".log")) {
    std::ofstream(*log, std::ios::app) << kiv::text::Utf16ToUtf8(win::GetCommandLine()) << "\n";
  }
  std::uint32_t code = 0;
  if (const auto exit = kiv::process::HostPathOf(temp + u".exit")) {
    std::ifstream in(*exit);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    code = kiv::text::ParseULong(kiv::text::Utf8ToUtf16(text));
  }
  kiv::process::ExitProcess(code);
}
