#include "base/unix_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <string>

namespace kiv::unixsocket {
namespace {

// Fills addr for `path`; a path too long for sun_path is reached through `dirFd`, an open
// descriptor of its folder that must stay open until the call is made.
bool AddressOf(const std::filesystem::path& path, sockaddr_un& addr, UniqueFd& dirFd) {
  addr = sockaddr_un{};
  addr.sun_family = AF_UNIX;
  std::string text = path.string();
  if (text.size() >= sizeof addr.sun_path) {
    dirFd.reset(::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd) return false;
    text = "/proc/self/fd/" + std::to_string(dirFd.get()) + "/" + path.filename().string();
    if (text.size() >= sizeof addr.sun_path) {
      errno = ENAMETOOLONG;
      return false;
    }
  }
  text.copy(addr.sun_path, text.size());
  return true;
}

}  // namespace

UniqueFd Listen(const std::filesystem::path& path, int backlog) {
  sockaddr_un addr;
  UniqueFd dirFd;
  if (!AddressOf(path, addr, dirFd)) return UniqueFd();
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fd.get(), backlog) != 0)
    return UniqueFd();
  return fd;
}

UniqueFd Connect(const std::filesystem::path& path) {
  sockaddr_un addr;
  UniqueFd dirFd;
  if (!AddressOf(path, addr, dirFd)) return UniqueFd();
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return fd;
  for (;;) {
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
    if (errno != EINTR) return UniqueFd();
  }
}

bool PeerIsOurUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

}  // namespace kiv::unixsocket
