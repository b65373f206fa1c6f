#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "device_store.h"
#include "platform/machine/machine.h"
#include "shared_device.h"

namespace kiv::termsys {
namespace {

using detail::SharedDevice;

// $KIV_ROOT/run/termsys, closed to other users as the run folder is; empty when it cannot be.
std::filesystem::path Folder() {
  const std::filesystem::path run = kiv::machine::RunDir();
  if (run.empty()) return {};
  const std::filesystem::path folder = run / "termsys";
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return folder;
}

DeviceState Parse(std::string_view text) {
  // Every setting is kept, the maps' entries included: start from none of them, so that an entry
  // taken out stays out.
  DeviceState state;
  state.systemNames.clear();
  state.defaultKeys.clear();
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    const std::size_t equals = line.find('=');
    if (equals != std::string_view::npos) ApplySetting(state, line.substr(0, equals), line.substr(equals + 1));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return state;
}

// This process's view of its machine's device: the mapping and the state parsed at a stamp.
// The device is found again when the process moves to another machine.
struct View {
  std::mutex mutex;
  const kiv::machine::Settings* machine = nullptr;
  std::unique_ptr<SharedDevice> device;
  std::uint64_t stamp = 0;  // 0: nothing parsed yet (a device's stamps start at 1)
  DeviceState state;
};

View& view() {
  static View* v = new View;  // never destroyed: drivers' threads may call during static teardown
  return *v;
}

// The device of the current machine, or null; under the view's mutex.
SharedDevice* DeviceOf(View& v) {
  const kiv::machine::Settings* machine = &kiv::machine::Current();
  if (machine != v.machine) {
    v.device.reset();
    const std::filesystem::path folder = Folder();
    if (!folder.empty()) v.device = SharedDevice::Open(folder);
    v.machine = machine;
    v.stamp = 0;
  }
  return v.device.get();
}

// Brings the parsed state up to the device's; under both locks.
void Refresh(View& v, SharedDevice& device) {
  const std::uint64_t stamp = device.Stamp();
  if (stamp == v.stamp) return;
  const auto text = device.StateText();
  v.state = text ? Parse(*text) : DeviceState{};
  v.stamp = stamp;
}

// Runs use with the view brought up to date; false (use not called) without a device.
template <class Use>
bool WithDevice(Use use) {
  View& v = view();
  std::lock_guard guard(v.mutex);
  SharedDevice* device = DeviceOf(v);
  if (device == nullptr) return false;
  if (device->Stamp() != v.stamp) {
    SharedDevice::Lock lock(*device);
    Refresh(v, *device);
  }
  use(v, *device);
  return true;
}

// Appends a call to the journal (under the device's lock), written in place.
bool AppendLine(SharedDevice& device, std::string_view function, std::span<const std::uint32_t> arguments) {
  std::array<char, 512> buffer;
  const std::string_view line = detail::WriteJournalLine(buffer, function, arguments);
  return !line.empty() && device.AppendJournal(line);
}

}  // namespace

namespace detail {

DeviceState Read() {
  DeviceState state;
  Inspect([&](const DeviceState& kept) { state = kept; });
  return state;
}

void Inspect(kiv::FunctionRef<void(const DeviceState&)> read) {
  if (!WithDevice([&](View& v, SharedDevice&) { read(v.state); })) read(DeviceState{});
}

bool Change(std::string_view function, std::initializer_list<std::uint32_t> arguments,
            kiv::FunctionRef<bool(DeviceState&)> change) {
  bool done = false;
  WithDevice([&](View& v, SharedDevice& device) {
    SharedDevice::Lock lock(device);
    Refresh(v, device);
    // A call that changes nothing (the same input mode again) leaves the kept state as it is.
    if (change(v.state)) {
      if (!device.KeepState(StateText(v.state))) {
        // Not kept: the state goes back to the device's.
        v.stamp = 0;
        Refresh(v, device);
        return;
      }
      v.stamp = device.Stamp();
    }
    done = function.empty() || AppendLine(device, function, {arguments.begin(), arguments.size()});
  });
  return done;
}

bool Note(std::string_view function, std::span<const std::uint32_t> arguments) {
  bool done = false;
  WithDevice([&](View&, SharedDevice& device) {
    SharedDevice::Lock lock(device);
    done = AppendLine(device, function, arguments);
  });
  return done;
}

}  // namespace detail

void Reset() {
  WithDevice([](View& v, SharedDevice& device) {
    SharedDevice::Lock lock(device);
    device.ClearJournal();
    device.Forget();
    Refresh(v, device);
  });
}

void Configure(const std::function<void(DeviceState&)>& change) {
  detail::Change({}, {}, [&](DeviceState& state) {
    const DeviceState before = state;
    change(state);
    return state != before;
  });
}

DeviceState State() { return detail::Read(); }

std::vector<JournalEntry> Journal() {
  std::string text;
  WithDevice([&](View&, SharedDevice& device) {
    SharedDevice::Lock lock(device);
    text = device.JournalText();
  });
  std::vector<JournalEntry> entries;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    if (auto entry = JournalEntryOf(rest.substr(0, end))) entries.push_back(std::move(*entry));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return entries;
}

void ClearJournal() {
  WithDevice([](View&, SharedDevice& device) {
    SharedDevice::Lock lock(device);
    device.ClearJournal();
  });
}

}  // namespace kiv::termsys
