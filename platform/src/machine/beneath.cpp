// Confinement of host paths to their root, asked of the kernel where it can answer: openat2
// with RESOLVE_BENEATH refuses any step (a "..", an absolute link, a link pointing out) that
// would leave the root, in the same call that opens, so a link swapped in between a check and
// an open cannot lead off the machine. Where the kernel has no openat2, and for absolute links
// (which RESOLVE_BENEATH refuses even when they stay inside), the real paths are compared.
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "machine/fsutil.h"
#include "machine/hostpath_cache.h"
#include "machine/machine_internal.h"
#include "platform/base/unique_fd.h"
#include "platform/machine/hostpath.h"

namespace kiv::machine {
namespace {

namespace fs = std::filesystem;

fs::path RelativeTo(const fs::path& path, const fs::path& root) {
  // Resolved paths are their root, a separator and the rest: cut off as text, which costs a
  // fraction of the comparison by components. Any other form is compared by components.
  const std::string& text = path.native();
  const std::string& base = root.native();
  if (!base.empty() && base.back() != '/' && text.size() > base.size() + 1 && text.compare(0, base.size(), base) == 0 &&
      text[base.size()] == '/' && text[base.size() + 1] != '/')
    return fs::path(text.substr(base.size() + 1));
  fs::path relative = path.lexically_relative(root);
  return relative.empty() ? fs::path(".") : relative;
}

// The old way: the real path of `host` (of its folder when it does not exist yet) lies below
// the real root.
bool RealPathStaysBelow(const fs::path& root, const fs::path& host) {
  const auto realRoot = fsutil::RealPath(root);
  if (!realRoot) return true;  // no root, nothing to leave: the open itself fails
  struct stat st {};
  const fs::path& existing = ::lstat(host.c_str(), &st) == 0 ? host : host.parent_path();
  const auto real = fsutil::RealPath(existing);
  return real && fsutil::IsWithin(*real, *realRoot);
}

}  // namespace

int OpenAt2Beneath(int dirFd, const fs::path& relative, int flags, mode_t mode) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags);
  how.mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  for (;;) {
    const long fd = ::syscall(SYS_openat2, dirFd, relative.c_str(), &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    if (errno == EINTR) continue;
    if (errno == EPERM) errno = ENOSYS;  // a seccomp filter that does not know the call
    return -1;
  }
}

bool StaysBelow(int rootFd, const fs::path& root, const std::string& relative) {
  UniqueFd fd(OpenAt2Beneath(rootFd, relative, O_PATH | O_CLOEXEC, 0));
  if (fd) return true;
  if (errno == ENOSYS || errno == EXDEV || errno == ELOOP) return RealPathStaysBelow(root, root / relative);
  return false;
}

int OpenBeneath(const HostPath& resolved, int flags, mode_t mode) {
  if (const auto root = OpenRoot(resolved.root)) {
    const int fd = OpenAt2Beneath(root->get(), RelativeTo(resolved.path, resolved.root), flags, mode);
    if (fd >= 0 || (errno != ENOSYS && errno != EXDEV && errno != ELOOP)) return fd;
    if (errno != ENOSYS && !RealPathStaysBelow(resolved.root, resolved.path)) {
      errno = EXDEV;
      return -1;
    }
  }
  return ::open(resolved.path.c_str(), flags, mode);
}

}  // namespace kiv::machine
