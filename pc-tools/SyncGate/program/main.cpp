/*
 * Runs the check once; the exit code is 0 whether or not the warning was shown.
 */
#include "syncgate/syncgate_dlg.h"

int main() {
  kiv::syncgate::RunSyncGate();
  return 0;
}
