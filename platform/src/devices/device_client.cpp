#include "devices/device_client.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/unix_socket.h"
#include "devices/device_process_paths.h"
#include "devices/device_wire.h"
#include "machine/run_paths.h"
#include "platform/base/lasterror.h"
#include "platform/base/unique_fd.h"
#include "platform/devices/device.h"
#include "platform/machine/machine.h"
#include "platform/process/module.h"
#include "process/machine_programs.h"

extern char** environ;

namespace kiv::devices {

DeviceProcessPaths DeviceProcessPathsOfMachine() {
  const auto dir = kiv::runpaths::Subdir("devices");
  return {dir / "host.sock", dir / "host.lock", dir / "start.lock", dir / "host.log"};
}

namespace {

bool Returns(Direction d) { return d == Direction::Out || d == Direction::InOut; }

UniqueFd TryConnect(const DeviceProcessPaths& paths) {
  UniqueFd fd = kiv::unixsocket::Connect(paths.socket);
  if (fd && !kiv::unixsocket::PeerIsOurUser(fd.get())) return UniqueFd();
  return fd;
}

// Starts `devicehost` (beside this library) and waits until it listens. It leaves its parent
// at once, so it outlives the program that started it and leaves no child behind; it is one of
// the machine's programs all the same (a reset ends it as it ends the others).
bool StartDeviceProcess(const DeviceProcessPaths& paths) {
  const auto program = kiv::module::PathOfAddress(reinterpret_cast<const void*>(&StartDeviceProcess)).parent_path() /
                       "devicehost";
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
  constexpr int kReadyFd = 3;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, paths.log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), kReadyFd);
  posix_spawn_file_actions_addclosefrom_np(&actions, kReadyFd + 1);
  std::string root = kiv::machine::Current().root.string(), ready = std::to_string(kReadyFd),
              path = program.string();
  char* argv[] = {path.data(), root.data(), ready.data(), nullptr};
  const kiv::process::MachineStart start(kiv::machine::Current().root);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  writeEnd.reset();
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  pollfd pfd{readEnd.get(), POLLIN, 0};
  pid_t devicePid = 0;
  if (::poll(&pfd, 1, kDeviceIoGuardMs) != 1 ||
      ::read(readEnd.get(), &devicePid, sizeof devicePid) != static_cast<ssize_t>(sizeof devicePid))
    return false;
  start.Record(devicePid);
  return true;
}

UniqueFd ConnectDeviceProcess() {
  const DeviceProcessPaths paths = DeviceProcessPathsOfMachine();
  if (UniqueFd fd = TryConnect(paths)) return fd;
  UniqueFd lock(::open(paths.startLock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!lock || ::flock(lock.get(), LOCK_EX) != 0) return UniqueFd();
  if (UniqueFd fd = TryConnect(paths)) return fd;  // another program started it meanwhile
  // A device process that another machine user started in between makes ours give up: either way
  // one listens now, or none could start.
  StartDeviceProcess(paths);
  return TryConnect(paths);
}

class RemoteDevice : public Device {
 public:
  explicit RemoteDevice(UniqueFd fd) : fd_(std::move(fd)) {}
  // A close returns once the driver's Close has run, as a close of an in-process driver does:
  // the device process closes its end of the connection only after it. A program that closes
  // its handle and then stops the device process would otherwise race its own close.
  ~RemoteDevice() override {
    if (!fd_ || ::shutdown(fd_.get(), SHUT_WR) != 0) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeviceIoGuardMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      pollfd pfd{fd_.get(), POLLIN, 0};
      const int ready = ::poll(&pfd, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return;  // the device process does not answer: the handle goes all the same
      char drained[256];
      const ssize_t n = ::recv(fd_.get(), drained, sizeof drained, 0);
      if (n == 0 || (n < 0 && errno != EINTR)) return;
    }
  }

  win::BOOL IoControl(win::DWORD code, const void* in, win::DWORD inSize, void* out, win::DWORD outSize,
                      win::DWORD* returned, std::span<const CallerRegion> regions) override {
    *returned = 0;
    std::vector<std::uint8_t> frame;
    if (!wire::EncodeIoControl(code, in, inSize, out, outSize, regions, frame)) return Fail(win::ERROR_INVALID_PARAMETER);
    wire::Reply reply;
    const bool called = Call(frame, reply);
    wire::Wipe(frame);
    if (!called) return win::FALSE;
    std::size_t returning = 0;
    for (const auto& region : regions) returning += Returns(region.direction) ? 1 : 0;
    if (reply.data.size() != outSize || reply.regions.size() != returning) return Fail(win::ERROR_DEV_NOT_EXIST);
    std::size_t next = 0;
    for (const auto& region : regions) {
      if (!Returns(region.direction)) continue;
      const auto& back = reply.regions[next++];
      if (back.empty()) continue;  // not mapped by the driver
      if (back.size() != region.size) return Fail(win::ERROR_DEV_NOT_EXIST);
      std::memcpy(region.address, back.data(), region.size);
    }
    if (outSize > 0) std::memcpy(out, reply.data.data(), outSize);
    *returned = reply.count < outSize ? reply.count : outSize;
    return Finish(reply);
  }

  win::BOOL Read(void* buffer, win::DWORD size, win::DWORD* done) override {
    *done = 0;
    if (size > wire::kMaxBlock) size = wire::kMaxBlock;  // a short read, as a driver may give
    wire::Reply reply;
    if (!Call(wire::EncodeRead(size), reply)) return win::FALSE;
    if (reply.data.size() > size) return Fail(win::ERROR_DEV_NOT_EXIST);
    if (!reply.data.empty()) std::memcpy(buffer, reply.data.data(), reply.data.size());
    *done = static_cast<win::DWORD>(reply.data.size());
    return Finish(reply);
  }

  win::BOOL Write(const void* buffer, win::DWORD size, win::DWORD* done) override {
    *done = 0;
    if (size > wire::kMaxBlock) size = wire::kMaxBlock;
    wire::Reply reply;
    if (!Call(wire::EncodeWrite(buffer, size), reply)) return win::FALSE;
    *done = reply.count < size ? reply.count : size;
    return Finish(reply);
  }

 private:
  static win::BOOL Fail(win::DWORD error) {
    win::SetLastError(error);
    return win::FALSE;
  }
  static win::BOOL Finish(const wire::Reply& reply) {
    if (!reply.ok) win::SetLastError(reply.error != 0 ? reply.error : win::ERROR_GEN_FAILURE);
    return reply.ok ? win::TRUE : win::FALSE;
  }

  // One request at a time per handle; the reply may take as long as the driver's call does.
  bool Call(const std::vector<std::uint8_t>& frame, wire::Reply& reply) {
    std::lock_guard lock(mutex_);
    std::uint32_t type = 0;
    std::vector<std::uint8_t> body;
    if (!fd_ || !wire::SendFrame(fd_.get(), frame) ||
        wire::ReceiveFrame(fd_.get(), -1, kDeviceIoGuardMs, type, body) != wire::Received::Frame || type != wire::kReply) {
      fd_.reset();  // the device process is gone; this handle stays dead
      Fail(win::ERROR_DEV_NOT_EXIST);
      return false;
    }
    auto decoded = wire::DecodeReply(body);
    if (!decoded) {
      fd_.reset();
      Fail(win::ERROR_DEV_NOT_EXIST);
      return false;
    }
    reply = std::move(*decoded);
    return true;
  }

  std::mutex mutex_;
  UniqueFd fd_;
};

}  // namespace

win::HANDLE OpenRemote(const DriverEntry& entry, win::DWORD access, win::DWORD share) {
  UniqueFd fd = ConnectDeviceProcess();
  if (!fd) {
    win::SetLastError(win::ERROR_DEV_NOT_EXIST);
    return win::INVALID_HANDLE_VALUE;
  }
  std::uint32_t type = 0;
  std::vector<std::uint8_t> body;
  if (!wire::SendFrame(fd.get(), wire::EncodeOpen(entry.key, access, share)) ||
      wire::ReceiveFrame(fd.get(), kDeviceIoGuardMs, kDeviceIoGuardMs, type, body) != wire::Received::Frame ||
      type != wire::kReply) {
    win::SetLastError(win::ERROR_DEV_NOT_EXIST);
    return win::INVALID_HANDLE_VALUE;
  }
  const auto reply = wire::DecodeReply(body);
  if (!reply || !reply->ok) {
    win::SetLastError(reply && reply->error != 0 ? reply->error : win::ERROR_DEV_NOT_EXIST);
    return win::INVALID_HANDLE_VALUE;
  }
  win::SetLastError(win::ERROR_SUCCESS);
  return kiv::handles::Insert(std::make_shared<RemoteDevice>(std::move(fd)));
}

bool StopRemote() {
  const DeviceProcessPaths paths = DeviceProcessPathsOfMachine();
  if (UniqueFd fd = TryConnect(paths)) {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> body;
    // The reply comes before the process ends, the end of the connection with it.
    if (wire::SendFrame(fd.get(), wire::EncodeStop()) &&
        wire::ReceiveFrame(fd.get(), kDeviceIoGuardMs, kDeviceIoGuardMs, type, body) == wire::Received::Frame)
      wire::ReceiveFrame(fd.get(), kDeviceIoGuardMs, kDeviceIoGuardMs, type, body);
  }
  // The device process holds its lock for life: once we can take it, it has ended.
  UniqueFd lock(::open(paths.hostLock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!lock) return false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeviceIoGuardMs);
  while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace kiv::devices
