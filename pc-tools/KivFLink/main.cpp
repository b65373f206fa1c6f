/*
 * Hands the command line, without the program's own name and as UTF-16, to the application object
 * and ends with its code.
 */
#include <string>
#include <vector>

#include "kivflink_app.h"
#include "platform/process/process.h"
#include "platform/text/text.h"

int main(int argc, char** argv) {
  std::vector<std::u16string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(kiv::text::Utf8ToUtf16(argv[i]));
  kiv::flink::CKivFLinkApp app;
  kiv::process::ExitProcess(app.InitInstance(arguments));
}
