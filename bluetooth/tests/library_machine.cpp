/*
 * Shuts the library down before the machine under it goes.
 */
#include "radio_machine.h"

namespace radio::testing {

void LibraryMachine::TearDown() {
  RadioLib_DeInitialize();
  RadioMachine::TearDown();
}

}  // namespace radio::testing
