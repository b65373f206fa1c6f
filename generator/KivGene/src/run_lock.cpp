#include "kivgene/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "platform/machine/machine.h"

namespace kiv::gene {

RunLock::RunLock() {
  const std::filesystem::path runDir = kiv::machine::RunDir();
  if (runDir.empty()) return;
  fd_.reset(::open((runDir / "KivGene.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd_) return;
  // A lock that goes with the process: a run that dies never blocks the next one.
  while (::flock(fd_.get(), LOCK_EX) != 0 && errno == EINTR) {
  }
}

}  // namespace kiv::gene
