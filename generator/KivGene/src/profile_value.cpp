#include "kivgene/profile_value.h"

#include <array>
#include <map>

#include "kivgene/run_state.h"

namespace kiv::gene {
namespace {

template <class Read>
std::u16string ReadWith(Read read, std::u16string_view section, std::u16string_view key,
                        std::u16string_view defaultText) {
  const std::u16string sectionText(section);
  const std::u16string keyText(key);
  const std::u16string defaultValue(defaultText);
  std::array<char16_t, 4096> value{};
  const win::DWORD length = read(sectionText.c_str(), keyText.c_str(), defaultValue.c_str(), value.data(),
                                 static_cast<win::DWORD>(value.size()));
  return std::u16string(value.data(), length);
}

}  // namespace

std::u16string ReadProfileValue(const std::u16string& file, std::u16string_view section, std::u16string_view key,
                                std::u16string_view defaultText) {
  return ReadWith(
      [&](auto s, auto k, auto d, auto out, auto size) { return win::GetPrivateProfileString(s, k, d, out, size, file.c_str()); },
      section, key, defaultText);
}

std::u16string ReadProfileValue(const kiv::profile::Snapshot& file, std::u16string_view section,
                                std::u16string_view key, std::u16string_view defaultText) {
  return ReadWith([&](auto s, auto k, auto d, auto out, auto size) { return file.GetString(s, k, d, out, size); },
                  section, key, defaultText);
}

std::u16string ReadInputValue(const std::u16string& file, std::u16string_view section, std::u16string_view key,
                              std::u16string_view defaultText) {
  auto& files = CurrentRun().inputFiles;
  auto it = files.find(file);
  if (it == files.end()) it = files.emplace(file, kiv::profile::Snapshot::Read(file.c_str())).first;
  return ReadProfileValue(it->second, section, key, defaultText);
}

void ForgetInputFiles() {
  CurrentRun().inputFiles.clear();
  CurrentRun().hostAddress.reset();
}

}  // namespace kiv::gene
