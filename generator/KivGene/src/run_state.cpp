#include "kivgene/run_state.h"

namespace kiv::gene {

RunState& Run() {
  static RunState state;
  return state;
}

void ResetRunState() { Run() = RunState{}; }

}  // namespace kiv::gene
