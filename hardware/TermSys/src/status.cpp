/*
 * Answers power and WLAN questions, each from one copy of the device state, so its values belong
 * together.
 */
#include "termsys/status.h"

#include "device_store.h"

namespace kiv::termsys {

PowerStatus GetPowerStatus() {
  const DeviceState state = detail::Read();
  return {state.externalPower, state.batteryPercent};
}

WlanStatus GetWlanStatus() {
  const DeviceState state = detail::Read();
  return {state.wlanDriver, state.wlanAddress, state.wlanRssi};
}

}  // namespace kiv::termsys
