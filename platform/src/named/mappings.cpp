/*
 * Gives Windows-style file mappings on Linux, backed by memory only: a POSIX shared memory object
 * for a named mapping, a memfd for an unnamed one. Creating or opening yields a handle on a
 * MappingState, which this process shares among its handles of one name. Mapping a view mmaps the
 * state's descriptor and records base address, length and state in a process-wide table, which
 * unmapping needs to find them again. Handles and views both hold the state, and when the last one
 * in the last process goes, the shared memory name is unlinked.
 */
#include "platform/named/mappings.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "named/named_presence.h"
#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/base/unique_fd.h"
#include "machine/run_paths.h"

namespace {

using win::DWORD;

// Windows' allocation granularity: offsets of views are multiples of it.
constexpr std::uint64_t kGranularity = 64 * 1024;

struct MappingState {
  kiv::UniqueFd fd;
  std::uint64_t size = 0;
  bool writable = true;
  std::unique_ptr<kiv::named::Presence> presence;  // declared last: leaves after the fd is closed
};

struct MappingHandle : kiv::handles::Object {
  explicit MappingHandle(std::shared_ptr<MappingState> s) : state(std::move(s)) {}
  std::shared_ptr<MappingState> state;
};

struct View {
  // Kept because munmap needs the length, while UnmapViewOfFile is given only the address.
  std::size_t length;
  std::shared_ptr<MappingState> state;  // a view keeps the mapping alive, as on Windows
};

// The views of this process by base address, for UnmapViewOfFile.
struct Views {
  std::mutex lock;
  std::map<const void*, View> byAddress;
};
Views& views() {
  // Allocated once and never destroyed, so it is still valid for calls made while static
  // destructors run.
  static Views* v = new Views;
  return *v;
}

// Runs under the name's guard, so no other joiner meets the object between shm_open and ftruncate,
// while its size is still 0.
bool attachShared(MappingState& state, const std::string& shmName, bool created, std::uint64_t size) {
  if (created) ::shm_unlink(shmName.c_str());  // left by a process that died holding it
  // The creator insists on a fresh object; a joiner passes no O_CREAT, so a missing object is an
  // error instead of a new empty one.
  kiv::UniqueFd fd(::shm_open(shmName.c_str(), O_RDWR | O_CLOEXEC | (created ? O_CREAT | O_EXCL : 0), 0600));
  if (!fd) {
    win::SetLastError(win::ErrorFromErrno(errno));
    return false;
  }
  if (created) {
    if (::ftruncate(fd.get(), static_cast<off_t>(size)) != 0) {
      win::SetLastError(win::ErrorFromErrno(errno));
      ::shm_unlink(shmName.c_str());
      return false;
    }
    state.size = size;
  } else {
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return false;
    // The object's real size wins over the requested one: when the first process made 1 MiB and a
    // second asks for 4 MiB, the second gets 1 MiB.
    state.size = static_cast<std::uint64_t>(st.st_size);
  }
  state.fd = std::move(fd);
  return true;
}

std::shared_ptr<MappingState> joinNamed(std::u16string_view name, kiv::named::OpenMode mode, std::uint64_t size,
                                        bool* existed, DWORD* error) {
  static auto* table = new kiv::named::NamedTable<MappingState>("mapping");
  // Captured by value in the cleanup below, which runs long after this call has returned; the
  // attach callback may use references because it runs inside Join.
  const std::string shmName = kiv::named::SharedMemoryName("map", name);
  return table->Join(
      name, mode,
      [&](MappingState& s, bool first, const std::filesystem::path&) { return attachShared(s, shmName, first, size); },
      [shmName] { ::shm_unlink(shmName.c_str()); }, existed, error);
}

}  // namespace

namespace win {

HANDLE CreateFileMapping(HANDLE file, const void*, DWORD protect, DWORD maximumSizeHigh, DWORD maximumSizeLow,
                         LPCWSTR name) {
  // High 1 and low 0 give 4 GiB.
  std::uint64_t size = (std::uint64_t{maximumSizeHigh} << 32) | maximumSizeLow;
  if (file != INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  // With no file behind the mapping there is nothing to take a default size from, so 0 is refused.
  if (size == 0 || (protect != PAGE_READWRITE && protect != PAGE_READONLY)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return kiv::named::CreateHandle<MappingHandle>(
      name, [&](auto mode, bool* existed, DWORD* error) { return joinNamed(name, mode, size, existed, error); },
      [&]() -> std::shared_ptr<MappingState> {
        auto state = std::make_shared<MappingState>();
        state->fd.reset(::memfd_create("kiv-mapping", MFD_CLOEXEC));
        if (!state->fd || ::ftruncate(state->fd.get(), static_cast<off_t>(size)) != 0) {
          SetLastError(ErrorFromErrno(errno));
          return nullptr;
        }
        state->size = size;
        return state;
      },
      [protect](MappingState& state, bool existed) {
        if (!existed) state.writable = protect == PAGE_READWRITE;
      });
}

HANDLE OpenFileMapping(DWORD, BOOL, LPCWSTR name) {
  // The size of 0 is never used: ExistingOnly fails before attach when nobody holds the object,
  // and otherwise the size is read from it.
  return kiv::named::OpenHandle<MappingHandle>(
      name, [name](auto mode, bool* existed, DWORD* error) { return joinNamed(name, mode, 0, existed, error); });
}

void* MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, std::size_t bytes) {
  auto h = kiv::handles::Get<MappingHandle>(mapping);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const std::uint64_t offset = (std::uint64_t{offsetHigh} << 32) | offsetLow;
  const MappingState& m = *h->state;
  // Stricter than mmap, which asks only for page alignment: 65536 passes, 4096 does not.
  if (offset % kGranularity != 0) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  // Comparing with the remainder avoids the overflow that offset + bytes could have; the first
  // test keeps the subtraction from wrapping.
  if (offset >= m.size || bytes > m.size - offset) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const bool write = (access & FILE_MAP_WRITE) != 0;
  if (write && !m.writable) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // Zero bytes means up to the end: a mapping of 196608 bytes at offset 65536 gives a view of
  // 131072. The range check above leaves at least one byte.
  std::size_t length = bytes ? bytes : static_cast<std::size_t>(m.size - offset);
  void* p = ::mmap(nullptr, length, PROT_READ | (write ? PROT_WRITE : 0), MAP_SHARED, m.fd.get(),
                   static_cast<off_t>(offset));
  if (p == MAP_FAILED) {
    SetLastError(ErrorFromErrno(errno));
    return nullptr;
  }
  Views& v = views();
  std::lock_guard guard(v.lock);
  v.byAddress.emplace(p, View{length, h->state});
  return p;
}

BOOL UnmapViewOfFile(const void* baseAddress) {
  View view;
  {
    Views& v = views();
    std::lock_guard guard(v.lock);
    // Only the exact base address matches, not one inside the view.
    auto it = v.byAddress.find(baseAddress);
    if (it == v.byAddress.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    view = std::move(it->second);
    // Erased before munmap: once the range is free, another thread's mmap may get the same
    // address, and its emplace would do nothing if the old entry were still there.
    v.byAddress.erase(it);
  }
  ::munmap(const_cast<void*>(baseAddress), view.length);
  return TRUE;  // the mapping may leave with view.state here, outside the table's lock
}

}  // namespace win
