#include "printer_sim.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string_view>

#include "loopback_listener.h"

namespace printer_sim {
namespace {

constexpr char kSOH = 0x01, kSTX = 0x02, kETX = 0x03, kENQ = 0x05, kACK = 0x06;

// Family 1 requests and commands outside jobs.
constexpr std::string_view kStatusRequest{"\x1bv", 2};
constexpr std::string_view kModeQuery{"\x1bWX\n\0", 5};
constexpr std::string_view kModePrefix{"\x1bM;", 3};  // then the mode letter, LF, NUL
constexpr std::string_view kCancel1{"\x1bWR\n\0", 5};
constexpr std::string_view kCancel2{"\x03\x18", 2};

struct ModeName {
  char letter;
  const char* name;
};
constexpr std::array<ModeName, 5> kModes{{{'A', "TPCL-LE"}, {'0', "LABEL"}, {'1', "RECEIPT"}, {'2', "RECEIPT1"},
                                          {'B', "TPCL-LE1"}}};

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

template <typename T>
T Take(std::deque<T>& queue, T fallback) {
  if (queue.empty()) return fallback;
  T value = queue.front();
  queue.pop_front();
  return value;
}

}  // namespace

Printer::Printer(int family, std::string closingCommand) : family_(family), closing_(std::move(closingCommand)) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) == 0) {
    wake_.reset(pipeFds[1]);
    stopRead_.reset(pipeFds[0]);
  }
}

Printer::~Printer() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.reset();  // every poll on the read side wakes
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
}

int Printer::ListenTcp() {
  int port = 0;
  listener_ = ListenOnLoopback(&port);
  if (!listener_) return -1;
  threads_.emplace_back([this] {
    for (;;) {
      pollfd fds[2] = {{listener_.get(), POLLIN, 0}, {stopRead_.get(), POLLIN, 0}};
      if (::poll(fds, 2, -1) <= 0 || fds[1].revents != 0) return;
      kiv::UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (connection) Run(connection.get());
    }
  });
  return port;
}

void Printer::Serve(kiv::UniqueFd stream) {
  threads_.emplace_back([this, fd = std::make_shared<kiv::UniqueFd>(std::move(stream))] { Run(fd->get()); });
}

void Printer::Edit(const std::function<void(Script&)>& change) {
  std::lock_guard guard(lock_);
  change(script_);
}

std::vector<Job> Printer::Jobs() const {
  std::lock_guard guard(lock_);
  return jobs_;
}

int Printer::Connections() const {
  std::lock_guard guard(lock_);
  return connections_;
}

int Printer::Mode() const {
  std::lock_guard guard(lock_);
  return mode_;
}

bool Printer::WaitForJobs(std::size_t count, int timeoutMs) const {
  std::unique_lock guard(lock_);
  return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return jobs_.size() >= count; });
}

// Reads byte by byte so that every request is answered as soon as its last byte arrives.
void Printer::Run(int fd) {
  {
    std::lock_guard guard(lock_);
    ++connections_;
    if (script_.dropConnections > 0) {
      --script_.dropConnections;
      return;
    }
  }
  std::string pending;  // bytes outside a job that may still become a request
  std::string job;
  bool inJob = false;
  long total = 0, jobBytes = 0;
  auto record = [&](bool cancelled) {
    std::lock_guard guard(lock_);
    jobs_.push_back({job, cancelled});
    job.clear();
    inJob = false;
    jobBytes = 0;
    changed_.notify_all();
  };
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopRead_.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) <= 0 || fds[1].revents != 0) return;
    char byte;
    if (::read(fd, &byte, 1) != 1) return;  // the terminal closed the connection
    ++total;
    bool stopReading = false;
    {
      std::lock_guard guard(lock_);
      stopReading = script_.stopReadingAfterBytes >= 0 && total >= script_.stopReadingAfterBytes;
    }
    if (stopReading) {
      // A reader that stops: the connection stays open and nothing more is read.
      pollfd stop{stopRead_.get(), POLLIN, 0};
      ::poll(&stop, 1, -1);
      return;
    }
    if (inJob) {
      job += byte;
      ++jobBytes;
      bool drop = false;
      {
        std::lock_guard guard(lock_);
        drop = script_.dropAfterJobBytes >= 0 && jobBytes >= script_.dropAfterJobBytes;
        if (drop) script_.dropAfterJobBytes = -1;
      }
      if (drop) {
        record(true);
        return;  // the caller closes the stream: a dropped connection
      }
      const std::string_view cancel = family_ == 1 ? kCancel1 : kCancel2;
      if (std::string_view(job).ends_with(cancel)) {
        record(true);
        if (family_ == 2) SendAll(fd, std::string(1, kACK));
      } else if (std::string_view(job).ends_with(closing_)) {
        std::string answer;
        {
          std::lock_guard guard(lock_);
          // Printed: status 40 in the 13-byte frame, status byte 16 in the 5-byte frame.
          const std::string printed = mode_ == 0 || mode_ == 4 ? "40" : "16";
          answer = Take<std::string>(script_.jobAnswers, family_ == 1 ? printed : std::string(1, kACK));
        }
        record(false);
        SendAll(fd, family_ == 1 ? Family1Status(answer) : answer);
      }
      continue;
    }
    pending += byte;
    if (Request(fd, pending)) {
      pending.clear();
    } else if (!IsRequestPrefix(pending)) {
      inJob = true;
      job = pending;
      pending.clear();
      jobBytes = static_cast<long>(job.size());
      if (std::string_view(job).ends_with(closing_)) record(false);
    }
  }
}

bool Printer::IsRequestPrefix(std::string_view bytes) const {
  auto prefixOf = [&](std::string_view request) {
    return bytes.size() <= request.size() && request.substr(0, bytes.size()) == bytes;
  };
  if (family_ == 2) return false;
  if (prefixOf(kStatusRequest) || prefixOf(kModeQuery) || prefixOf(kCancel1)) return true;
  // ESC M ; x LF NUL
  if (bytes.size() <= 3) return prefixOf(kModePrefix);
  return bytes.substr(0, 3) == kModePrefix && bytes.size() <= 6 && (bytes.size() < 5 || bytes[4] == '\n');
}

// Answers a complete request; false while `bytes` is none (yet).
bool Printer::Request(int fd, std::string_view bytes) {
  std::unique_lock guard(lock_);
  auto silent = [&] {
    if (script_.silentRequests <= 0) return false;
    --script_.silentRequests;
    return true;
  };
  if (family_ == 2) {
    if (bytes != std::string_view(&kENQ, 1)) return false;
    if (silent()) return true;
    const std::string status = Take<std::string>(script_.statuses, "A");
    const int labels = Take(script_.labelCounts, 0);
    const std::string noise = script_.noiseBeforeFrame;
    guard.unlock();
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06d", labels % 1000000);
    SendAll(fd, noise + kSTX + "ID" + status.substr(0, 1) + digits + kETX);
    return true;
  }
  if (bytes == kStatusRequest) {
    if (silent()) return true;
    const std::string status = Take<std::string>(script_.statuses, "00");
    guard.unlock();
    SendAll(fd, Family1Status(status));
    return true;
  }
  if (bytes == kModeQuery) {
    if (silent()) return true;
    const int mode = mode_;
    guard.unlock();
    std::string name = kModes[static_cast<std::size_t>(mode)].name;
    // The TPCL-LE modes answer in an SOH frame (name from its third byte), the others in a
    // frame whose name starts at its second byte.
    const bool soh = mode == 0 || mode == 4;
    name.resize(soh ? 20 : 16, ' ');
    SendAll(fd, soh ? std::string(1, kSOH) + "M" + name : std::string(1, kSTX) + name);
    return true;
  }
  if (bytes.size() == 6 && bytes.substr(0, 3) == kModePrefix && bytes.substr(4) == std::string_view("\n\0", 2)) {
    const char letter = static_cast<char>(bytes[3] & 0x7F);  // IrDA sets the top bit
    for (std::size_t i = 0; i < kModes.size() && !script_.keepMode; ++i)
      if (kModes[i].letter == letter) mode_ = static_cast<int>(i);
    return true;
  }
  return false;
}

// A family 1 status answer in the frame of the current mode: SOH and two status digits at
// offsets 2 and 3 (13 bytes) in the TPCL-LE modes; STX and the status byte at offset 3 (5
// bytes) in the others, `status` then giving that byte's value in decimal.
std::string Printer::Family1Status(const std::string& status) {
  std::string noise;
  int mode;
  {
    std::lock_guard guard(lock_);
    noise = script_.noiseBeforeFrame;
    mode = mode_;
  }
  if (mode == 0 || mode == 4) return noise + kSOH + "S" + status.substr(0, 2) + "000000000";
  return noise + kSTX + "S0" + static_cast<char>(std::stoi(status)) + kETX;
}

}  // namespace printer_sim
