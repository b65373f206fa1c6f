// KivSetup: started by the terminal installer without arguments; always ends with 0.
#include "kivsetup.h"

int main() {
  kiv::setup::RunKivSetup();
  return 0;
}
