// kivtermsys: reads and sets the terminal device of a machine (the state behind TermSys) from
// outside its programs, e.g. to put the terminal into its cradle while the menu runs.
//
//   kivtermsys [--root DIR] show                      the state, one "name=value" line each
//   kivtermsys [--root DIR] set NAME=VALUE...         e.g. inIoBox=1 model=9,0,0 inputMode=3
//                                                     externalPower=1 batteryPercent=none
//                                                     wlanDriver=0 wlanAddress=10.0.0.5 wlanRssi=-80
//                                                     systemName.4=\SD Card
//   kivtermsys [--root DIR] journal [--clear]         the actions the programs asked for
//   kivtermsys [--root DIR] reset                     a fresh device, empty journal
//
// The machine is $KIV_ROOT unless --root names one. Exit codes: 0 done, 1 a setting that does
// not exist or a value that does not fit it (nothing is set then), 2 usage.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"
#include "termsys/device.h"

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

int Usage() {
  std::fputs(
      "usage: kivtermsys [--root DIR] show\n"
      "       kivtermsys [--root DIR] set NAME=VALUE...\n"
      "       kivtermsys [--root DIR] journal [--clear]\n"
      "       kivtermsys [--root DIR] reset\n",
      stderr);
  return kUsage;
}

int Set(const std::vector<std::string_view>& settings) {
  if (settings.empty()) return Usage();
  // Every setting is tried on a scratch state first, so that a bad one sets nothing.
  kiv::termsys::DeviceState scratch;
  for (const std::string_view setting : settings) {
    const std::size_t equals = setting.find('=');
    if (equals == std::string_view::npos ||
        !kiv::termsys::ApplySetting(scratch, setting.substr(0, equals), setting.substr(equals + 1))) {
      std::fprintf(stderr, "kivtermsys: cannot set %.*s\n", static_cast<int>(setting.size()), setting.data());
      return kFailed;
    }
  }
  kiv::termsys::Configure([&](kiv::termsys::DeviceState& state) {
    for (const std::string_view setting : settings) {
      const std::size_t equals = setting.find('=');
      kiv::termsys::ApplySetting(state, setting.substr(0, equals), setting.substr(equals + 1));
    }
  });
  return kDone;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "--root") {
    kiv::machine::Use(std::string(args[1]));
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) return Usage();
  const std::string_view command = args[0];
  const std::vector<std::string_view> rest(args.begin() + 1, args.end());
  if (command == "show" && rest.empty()) {
    std::fputs(kiv::termsys::StateText(kiv::termsys::State()).c_str(), stdout);
    return kDone;
  }
  if (command == "set") return Set(rest);
  if (command == "journal" && rest.empty()) {
    for (const auto& entry : kiv::termsys::Journal()) std::printf("%s\n", kiv::termsys::JournalLine(entry).c_str());
    return kDone;
  }
  if (command == "journal" && rest.size() == 1 && rest[0] == "--clear") {
    kiv::termsys::ClearJournal();
    return kDone;
  }
  if (command == "reset" && rest.empty()) {
    kiv::termsys::Reset();
    return kDone;
  }
  return Usage();
}
