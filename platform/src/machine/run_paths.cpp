#include "machine/run_paths.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <system_error>

#include "platform/machine/machine.h"
#include "platform/text/text.h"

namespace kiv::runpaths {
namespace {

// Leaves room for a prefix and a suffix within NAME_MAX and within shared memory names.
constexpr size_t kMaxEncoded = 120;
constexpr size_t kKeptWhenHashed = 96;

bool isPlain(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

std::string hex64(std::uint64_t v) {
  std::array<char, 17> b{};
  std::snprintf(b.data(), b.size(), "%016llx", static_cast<unsigned long long>(v));
  return b.data();
}

}  // namespace

std::filesystem::path Subdir(std::string_view relative) {
  std::filesystem::path dir = kiv::machine::RunDir();
  std::filesystem::path rel(relative);
  for (const auto& part : rel) {
    dir /= part;
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) break;
  }
  return dir;
}

std::uint64_t Fnv1a64(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string MachineTag() {
  std::error_code ec;
  auto run = std::filesystem::weakly_canonical(kiv::machine::RunDir(), ec);
  return hex64(Fnv1a64(run.string())).substr(0, 12);
}

std::string FileSafeName(std::u16string_view name) {
  std::string utf8 = kiv::text::Utf16ToUtf8(name);
  std::string out;
  for (unsigned char c : utf8) {
    // '.' is escaped, so that "." and ".." and our own suffixes cannot be produced.
    if (isPlain(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      std::array<char, 4> b{};
      std::snprintf(b.data(), b.size(), "%%%02X", c);
      out += b.data();
    }
  }
  if (out.empty()) out = "%";
  if (out.size() > kMaxEncoded) out = out.substr(0, kKeptWhenHashed) + "~" + hex64(Fnv1a64(utf8));
  return out;
}

}  // namespace kiv::runpaths
