// Each open takes shared open-file-description locks on bytes far beyond any real data: one
// "in use for X" byte for each access X it has and one "denies X" byte for each X its share
// mode leaves out. An open conflicts when it wants X that another denies, or denies X that
// another uses; a write-lock probe (F_OFD_GETLK) sees every other open's shared lock. Marks
// are taken before the probe, so of two racing opens at least one sees the other (both may
// fail, which Windows would not do, but never both succeed).
#include "files/sharing.h"

#include <fcntl.h>

#include <array>
#include <cstdint>

#include "platform/files/files.h"

namespace kiv::sharing {
namespace {

enum Axis { kRead, kWrite, kDelete, kAxes };

constexpr off_t kMarkBase = INT64_MAX - 64;
constexpr off_t UseByte(int axis) { return kMarkBase + axis; }
constexpr off_t DenyByte(int axis) { return kMarkBase + 8 + axis; }

struct Modes {
  std::array<bool, kAxes> uses{};
  std::array<bool, kAxes> denies{};
};

Modes ModesOf(win::DWORD access, win::DWORD share) {
  Modes m;
  m.uses[kRead] = (access & (win::GENERIC_READ | win::GENERIC_ALL)) != 0;
  m.uses[kWrite] = (access & (win::GENERIC_WRITE | win::GENERIC_ALL)) != 0;
  m.uses[kDelete] = (access & (win::DELETE | win::GENERIC_ALL)) != 0;
  // An open without data access takes no part in share checks, as on Windows.
  const bool takesPart = m.uses[kRead] || m.uses[kWrite] || m.uses[kDelete];
  m.denies[kRead] = takesPart && (share & win::FILE_SHARE_READ) == 0;
  m.denies[kWrite] = takesPart && (share & win::FILE_SHARE_WRITE) == 0;
  m.denies[kDelete] = takesPart && (share & win::FILE_SHARE_DELETE) == 0;
  return m;
}

bool Lock(int fd, short type, off_t byte) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = byte;
  fl.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool HeldByOthers(int fd, off_t byte) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = byte;
  fl.l_len = 1;
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;  // no locks on this file system
  return fl.l_type != F_UNLCK;
}

bool Conflicts(int fd, const Modes& m) {
  for (int axis = 0; axis < kAxes; ++axis) {
    if (m.uses[axis] && HeldByOthers(fd, DenyByte(axis))) return true;
    if (m.denies[axis] && HeldByOthers(fd, UseByte(axis))) return true;
  }
  return false;
}

}  // namespace

bool Claim(int fd, win::DWORD access, win::DWORD share) {
  const Modes m = ModesOf(access, share);
  for (int axis = 0; axis < kAxes; ++axis) {
    if (m.uses[axis]) Lock(fd, F_RDLCK, UseByte(axis));
    if (m.denies[axis]) Lock(fd, F_RDLCK, DenyByte(axis));
  }
  if (!Conflicts(fd, m)) return true;
  for (int axis = 0; axis < kAxes; ++axis) {
    Lock(fd, F_UNLCK, UseByte(axis));
    Lock(fd, F_UNLCK, DenyByte(axis));
  }
  return false;
}

bool Allowed(int fd, win::DWORD access, win::DWORD share) { return !Conflicts(fd, ModesOf(access, share)); }

}  // namespace kiv::sharing
