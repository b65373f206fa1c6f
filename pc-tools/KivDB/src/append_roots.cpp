#include "kivdb/append_roots.h"

#include <filesystem>

#include "platform/machine/hostpath.h"

namespace kiv::db {
namespace {

namespace fs = std::filesystem;

bool IsBelow(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

}  // namespace

bool IsInsideAppendRoots(const std::u16string& path, const std::vector<std::u16string>& roots) {
  if (path.empty()) return false;
  const auto target = kiv::machine::Resolve(path, nullptr, kiv::machine::Follow::No);
  if (!target || target->isRoot) return false;
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(target->path, ec))) return false;
  // Links in the folders count as what they point at.
  const fs::path folder = fs::weakly_canonical(target->path.parent_path(), ec);
  if (ec) return false;
  for (const std::u16string& root : roots) {
    const auto resolved = kiv::machine::Resolve(root);
    if (!resolved) continue;
    const fs::path canonicalRoot = fs::weakly_canonical(resolved->path, ec);
    if (!ec && IsBelow(folder, canonicalRoot)) return true;
  }
  return false;
}

}  // namespace kiv::db
