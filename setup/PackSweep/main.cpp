// PackSweep: started from the Startup folder after a service pack's reset. Always exit code 0.
#include "sweep_builds.h"

int main() {
  kiv::setup::Sweep(kiv::setup::KIV_SWEEP_BUILD);
  return 0;
}
