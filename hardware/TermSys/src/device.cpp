#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "device_store.h"
#include "platform/base/unique_fd.h"
#include "platform/files/locked_update.h"
#include "platform/machine/machine.h"

namespace kiv::termsys {
namespace {

constexpr std::string_view kStateFile = "state";
constexpr std::string_view kJournalFile = "journal";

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

void AppendLine(const std::filesystem::path& file, const std::string& line) {
  const kiv::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  if (!fd) return;
  const std::string text = line + "\n";
  // One write of a short line: appends of several processes never interleave inside a line.
  [[maybe_unused]] const ssize_t written = ::write(fd.get(), text.data(), text.size());
}

// Runs edit on the kept state under the folder's lock; the journal may be touched in edit.
bool Update(const std::function<void(const std::filesystem::path& folder, DeviceState&)>& edit) {
  const std::filesystem::path folder = Folder();
  if (folder.empty()) return false;
  return kiv::lockedupdate::Update(folder / kStateFile, [&](const std::string* current, std::string& next) {
    DeviceState state = current != nullptr ? Parse(*current) : DeviceState{};
    edit(folder, state);
    next = StateText(state);
    // A call that changes nothing (the same input mode again) leaves the file as it is.
    return current == nullptr || next != *current;
  }) == 0;
}

}  // namespace

namespace detail {

DeviceState Read() {
  const std::filesystem::path folder = Folder();
  std::string text;
  if (folder.empty() || kiv::lockedupdate::ReadWhole(folder / kStateFile, text) != 0) return DeviceState{};
  return Parse(text);
}

bool Change(std::string_view function, std::initializer_list<std::uint32_t> arguments,
            const std::function<void(DeviceState&)>& change) {
  return Update([&](const std::filesystem::path& folder, DeviceState& state) {
    if (!function.empty()) AppendLine(folder / kJournalFile, JournalLine({std::string(function), arguments}));
    change(state);
  });
}

bool Note(std::string_view function, const std::vector<std::uint32_t>& arguments) {
  const std::filesystem::path folder = Folder();
  if (folder.empty()) return false;
  AppendLine(folder / kJournalFile, JournalLine({std::string(function), arguments}));
  return true;
}

}  // namespace detail

void Reset() {
  Update([](const std::filesystem::path& folder, DeviceState& state) {
    std::error_code ignored;
    std::filesystem::remove(folder / kJournalFile, ignored);
    state = DeviceState{};
  });
}

void Configure(const std::function<void(DeviceState&)>& change) { detail::Change({}, {}, change); }

DeviceState State() { return detail::Read(); }

std::vector<JournalEntry> Journal() {
  const std::filesystem::path folder = Folder();
  std::string text;
  if (folder.empty() || kiv::lockedupdate::ReadWhole(folder / kJournalFile, text) != 0) return {};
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
  Update([](const std::filesystem::path& folder, DeviceState&) {
    std::error_code ignored;
    std::filesystem::remove(folder / kJournalFile, ignored);
  });
}

}  // namespace kiv::termsys
