#include "kivgene/run_state.h"

namespace kiv::gene {

RunState& CurrentRun() {
  static RunState state;
  return state;
}

void ResetRunState() { CurrentRun() = RunState{}; }

}  // namespace kiv::gene
