#include "kivgene/services.h"
#include "kivgene/settings.h"
#include "platform/machine/host_address.h"

namespace kiv::gene {

std::u16string KivGene_GetHostAddress() {
  if (std::u16string configured = ReadHostAddressSetting(); !configured.empty()) return configured;
  if (std::u16string own = kiv::machine::HostIPv4Address(); !own.empty()) return own;
  return u"127.0.0.1";
}

}  // namespace kiv::gene
