#include "kivgene_app.h"
#include "platform/process/process.h"

int main(int argc, char** argv) {
  kiv::gene::CKivGeneApp app;
  app.InitInstance(argc, argv);
  // The caller takes the full 32-bit code as the result of the generation.
  kiv::process::ExitProcess(static_cast<std::uint32_t>(app.ExitInstance()));
}
