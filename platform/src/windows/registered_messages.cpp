#include "platform/windows/registered_messages.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <vector>

#include "base/byte_codec.h"
#include "platform/base/lasterror.h"
#include "platform/machine/machine.h"
#include "platform/text/text.h"
#include "platform/base/unique_fd.h"
#include "machine/run_paths.h"

namespace {

constexpr win::UINT kFirst = 0xC000;
constexpr win::UINT kLast = 0xFFFF;
constexpr std::size_t kMaxNameUnits = 1024;

struct Cache {
  std::mutex lock;
  const kiv::machine::Settings* machine = nullptr;  // numbers are per machine
  std::map<std::u16string, win::UINT> byUpperName;
};
Cache& cache() {
  static Cache* c = new Cache;
  return *c;
}

// Looks the name up in <run>/messages and appends it when new, all under an exclusive flock:
// two processes registering at once get one number. A record torn by a process that died while
// writing it is cut off before the next append.
win::UINT lookUpOrAdd(std::u16string_view name) {
  auto path = kiv::machine::RunDir() / "messages";
  kiv::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd) return 0;
  while (::flock(fd.get(), LOCK_EX) != 0)
    if (errno != EINTR) return 0;
  std::vector<std::uint8_t> data;
  std::uint8_t buf[8192];
  ssize_t n;
  while ((n = ::read(fd.get(), buf, sizeof buf)) > 0) data.insert(data.end(), buf, buf + n);
  if (n < 0) return 0;

  kiv::bytes::Reader r(data.data(), data.size());
  win::UINT count = 0;
  std::size_t complete = 0;
  while (r.left() > 0) {
    win::UINT number = r.U32();
    std::u16string known = r.Text(kMaxNameUnits);
    if (!r.ok()) break;
    complete = data.size() - r.left();
    ++count;
    if (kiv::text::EqualsNoCase(known, name)) return number;
  }
  win::UINT number = kFirst + count;
  if (number > kLast) {
    win::SetLastError(win::ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  std::vector<std::uint8_t> record;
  kiv::bytes::Writer w(record);
  w.U32(number);
  w.Text(name);
  if (complete != data.size() && ::ftruncate(fd.get(), static_cast<off_t>(complete)) != 0) return 0;
  if (::pwrite(fd.get(), record.data(), record.size(), static_cast<off_t>(complete)) !=
      static_cast<ssize_t>(record.size()))
    return 0;
  return number;
}

}  // namespace

namespace win {

UINT RegisterWindowMessage(LPCWSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string_view view(name);
  if (view.size() > kMaxNameUnits) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Cache& c = cache();
  std::lock_guard guard(c.lock);
  if (const auto* machine = &kiv::machine::Current(); machine != c.machine) {
    c.byUpperName.clear();
    c.machine = machine;
  }
  std::u16string key = kiv::text::ToUpper(view);
  if (auto it = c.byUpperName.find(key); it != c.byUpperName.end()) return it->second;
  UINT number = lookUpOrAdd(view);
  if (number != 0) c.byUpperName.emplace(std::move(key), number);
  return number;
}

}  // namespace win
