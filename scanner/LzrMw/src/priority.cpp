#include "priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace kiv::lzrmw {
namespace {

constexpr int kRaisedNice = -10;

// On Linux the nice value belongs to the thread that a thread id names.
bool SetNice(int nice) { return ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice) == 0; }

bool CurrentNice(int& nice) {
  errno = 0;
  nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  return errno == 0;
}

}  // namespace

void RaiseThisThread() {
  int nice = 0;
  if (CurrentNice(nice) && nice > kRaisedNice) SetNice(kRaisedNice);
}

RaisedPriority::RaisedPriority() {
  if (CurrentNice(old_) && old_ > kRaisedNice) raised_ = SetNice(kRaisedNice);
}

RaisedPriority::~RaisedPriority() {
  if (raised_) SetNice(old_);
}

}  // namespace kiv::lzrmw
