#include "kivgene/services.h"
#include "kivgene/settings.h"
#include "kivgene/run_state.h"
#include "platform/machine/host_address.h"

namespace kiv::gene {

namespace {

std::u16string FindHostAddress() {
  if (std::u16string configured = ReadHostAddressSetting(); !configured.empty()) return configured;
  if (std::u16string own = kiv::machine::HostIPv4Address(); !own.empty()) return own;
  return u"127.0.0.1";
}

}  // namespace

// Asked for by every sheet's lookups and outputs; the interfaces are listed once per run.
std::u16string KivGene_GetHostAddress() {
  std::optional<std::u16string>& known = CurrentRun().hostAddress;
  if (!known) known = FindHostAddress();
  return *known;
}

}  // namespace kiv::gene
