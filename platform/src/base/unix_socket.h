// Unix stream sockets between processes of one user: listening and connecting by path (paths
// longer than sun_path go through an open descriptor of their folder), and the peer check.
#pragma once

#include <filesystem>

#include "platform/base/unique_fd.h"

namespace kiv::unixsocket {

// A blocking, close-on-exec socket listening at `path`, which must not exist.
UniqueFd Listen(const std::filesystem::path& path, int backlog);
// A blocking, close-on-exec socket connected to `path`; invalid with errno set on failure.
UniqueFd Connect(const std::filesystem::path& path);
// Whether the process at the other end runs as our user.
bool PeerIsOurUser(int fd);

}  // namespace kiv::unixsocket
