#include "platform/devices/device_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

#include "base/unix_socket.h"
#include "devices/device_process_paths.h"
#include "devices/device_wire.h"
#include "devices/driver_registry.h"
#include "devices/loaded_driver.h"
#include "platform/base/lasterror.h"
#include "platform/base/unique_fd.h"
#include "platform/machine/machine.h"

namespace kiv::devices {
namespace {

// How often the listener looks whether its socket is still in place.
constexpr int kPresenceCheckMs = 1000;
constexpr int kListenBacklog = 64;

bool Reply(int fd, const wire::Reply& reply) { return wire::SendFrame(fd, wire::EncodeReply(reply)); }

wire::Reply Failure(win::DWORD error) {
  wire::Reply reply;
  reply.error = error;
  return reply;
}

wire::Reply Outcome(win::BOOL ok) {
  wire::Reply reply;
  reply.ok = ok;
  reply.error = ok ? 0 : win::GetLastError();
  return reply;
}

[[noreturn]] void Stop() {
  UnloadLoaded();
  // Drivers that a program still holds keep their threads; nothing else is torn down.
  ::_exit(0);
}

wire::Reply Serve(DriverOpen& open, wire::Request& request) {
  LoadedDriver& driver = open.driver();
  switch (request.type) {
    case wire::kIoControl: {
      std::vector<CallerRegion> regions;
      regions.reserve(request.regions.size());
      for (auto& region : request.regions) regions.push_back({region.bytes.data(), region.size, region.direction});
      win::DWORD returned = 0;
      const auto outSize = static_cast<win::DWORD>(request.out.size());
      std::unique_ptr<bool[]> mapped(new bool[regions.size()]());
      wire::Reply reply = Outcome(driver.IoControl(open.context(), request.code, request.data.data(),
                                                   static_cast<win::DWORD>(request.data.size()), request.out.data(),
                                                   outSize, &returned, regions, {mapped.get(), regions.size()}));
      reply.count = returned;
      reply.data = std::move(request.out);
      // A region the driver never mapped goes back empty and leaves the caller's memory alone.
      for (std::size_t i = 0; i < regions.size(); ++i) {
        if (regions[i].direction == Direction::In) continue;
        reply.regions.push_back(mapped[i] ? std::move(request.regions[i].bytes) : std::vector<std::uint8_t>{});
      }
      return reply;
    }
    case wire::kRead: {
      std::vector<std::uint8_t> buffer(request.size);
      win::DWORD done = 0;
      wire::Reply reply = Outcome(driver.Read(open.context(), buffer.data(), request.size, &done));
      buffer.resize(done);
      reply.count = done;
      reply.data = std::move(buffer);
      return reply;
    }
    case wire::kWrite: {
      win::DWORD done = 0;
      wire::Reply reply = Outcome(
          driver.Write(open.context(), request.data.data(), static_cast<win::DWORD>(request.data.size()), &done));
      reply.count = done;
      return reply;
    }
    default:
      return Failure(win::ERROR_INVALID_PARAMETER);
  }
}

// One program's handle: its open, then its requests until it closes the connection. A program
// that dies during a request leaves the call to finish; the failed reply ends the connection.
void ServeConnection(UniqueFd fd) {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> body;
  if (wire::ReceiveFrame(fd.get(), kDeviceIoGuardMs, kDeviceIoGuardMs, type, body) != wire::Received::Frame) return;
  auto first = wire::DecodeRequest(type, body);
  if (first && first->type == wire::kStop) {
    wire::Reply done;
    done.ok = win::TRUE;
    Reply(fd.get(), done);
    Stop();
  }
  std::unique_ptr<DriverOpen> open;
  if (first && first->type == wire::kOpen) {
    // The program names a key; what is loaded is what the machine's registry says there.
    const auto entry = ReadDriver(first->key);
    win::DWORD error = win::ERROR_FILE_NOT_FOUND;
    if (entry && entry->machineWide) open = OpenLoaded(*entry, first->access, first->share, &error);
    if (!open) {
      Reply(fd.get(), Failure(error));
      return;
    }
    wire::Reply opened;
    opened.ok = win::TRUE;
    if (!Reply(fd.get(), opened)) return;
  } else {
    Reply(fd.get(), Failure(win::ERROR_INVALID_PARAMETER));
    return;
  }
  for (;;) {
    // The program closed its handle (or died): the driver's Close runs before the connection
    // closes, which is what the program's close waits for.
    if (wire::ReceiveFrame(fd.get(), -1, kDeviceIoGuardMs, type, body) != wire::Received::Frame) {
      open.reset();
      return;
    }
    auto request = wire::DecodeRequest(type, body);
    if (!request || request->type == wire::kOpen) {
      if (!Reply(fd.get(), Failure(win::ERROR_INVALID_PARAMETER))) return;
      continue;
    }
    if (request->type == wire::kStop) {
      wire::Reply done;
      done.ok = win::TRUE;
      Reply(fd.get(), done);
      Stop();
    }
    const bool replied = Reply(fd.get(), Serve(*open, *request));
    wire::Wipe(*request);
    wire::Wipe(body);
    if (!replied) return;
  }
}

bool SameFile(const std::filesystem::path& path, const struct stat& known) {
  struct stat now {};
  return ::lstat(path.c_str(), &now) == 0 && now.st_dev == known.st_dev && now.st_ino == known.st_ino;
}

}  // namespace

int RunDeviceProcess(const std::filesystem::path& machineRoot, int readyFd) {
  kiv::machine::Use(machineRoot);
  const DeviceProcessPaths paths = DeviceProcessPathsOfMachine();
  UniqueFd hostLock(::open(paths.hostLock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!hostLock || ::flock(hostLock.get(), LOCK_EX | LOCK_NB) != 0) return 1;
  ::unlink(paths.socket.c_str());  // left by an earlier device process
  UniqueFd listener = kiv::unixsocket::Listen(paths.socket, kListenBacklog);
  struct stat bound {};
  if (!listener || ::lstat(paths.socket.c_str(), &bound) != 0) return 2;
  if (readyFd >= 0) {
    // Ready: its own process id, which the starter records as one of the machine's programs (it
    // left its starter, so nobody else knows it).
    const pid_t self = ::getpid();
    [[maybe_unused]] const ssize_t n = ::write(readyFd, &self, sizeof self);
    ::close(readyFd);
  }
  for (;;) {
    pollfd pfd{listener.get(), POLLIN, 0};
    const int ready = ::poll(&pfd, 1, kPresenceCheckMs);
    if (ready < 0 && errno != EINTR) return 3;
    // A machine folder that was removed (a finished test) or a socket that was replaced ends us.
    if (ready == 0 && !SameFile(paths.socket, bound)) Stop();
    if (ready <= 0) continue;
    UniqueFd connection(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection || !kiv::unixsocket::PeerIsOurUser(connection.get())) continue;
    std::thread(ServeConnection, std::move(connection)).detach();
  }
}

}  // namespace kiv::devices
