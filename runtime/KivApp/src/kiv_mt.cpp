#include "kivapp/kiv_mt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/text/text.h"
#include "platform/base/unique_fd.h"
#include "platform/text/utf16le.h"
#include "text_items.h"

namespace kiv::app {
namespace {

// The header line is read with room for this many characters; so is a record.
constexpr std::size_t kLineCharacters = 2047;
// Characters of a record's first field that take part in the comparison.
constexpr std::size_t kKeyCharacters = 1023;

kiv::UniqueFd OpenForReading(const std::u16string& path) {
  const auto host = kiv::machine::ToHostPath(path);
  if (!host) return kiv::UniqueFd();
  return kiv::UniqueFd(::open(host->c_str(), O_RDONLY | O_CLOEXEC));
}

// 2 behind a byte-order mark, else 0.
std::int32_t DataStartOf(int fd) {
  std::array<unsigned char, 2> mark{};
  return ::pread(fd, mark.data(), mark.size(), 0) == 2 && mark[0] == 0xFF && mark[1] == 0xFE ? 2 : 0;
}

// The UTF-16 units at offset, at most count of them; empty when nothing can be read.
std::u16string ReadUnits(int fd, std::int64_t offset, std::size_t count) {
  std::string bytes(count * 2, '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset) + done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return kiv::utf16le::FromBytes(bytes);
}

// A line as the line reader gives it: up to its line feed, without its last carriage return.
std::u16string_view LineOf(std::u16string_view units) {
  units = units.substr(0, units.find(u'\n'));
  const std::size_t cr = units.rfind(u'\r');
  return cr == std::u16string_view::npos ? units : units.substr(0, cr);
}

std::u16string_view TrimRight(std::u16string_view text) {
  while (!text.empty() && kiv::text::IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::u16string_view FirstField(std::u16string_view line) {
  const std::size_t end = std::min(line.find(u'\t'), kKeyCharacters);
  return TrimRight(line.substr(0, end));
}

}  // namespace

CKivMT::~CKivMT() = default;

int CKivMT::SetFileName(const char16_t* path) {
  fileName_ = path != nullptr ? path : u"";
  return 1;
}

int CKivMT::GetFiledDefine() {
  const kiv::UniqueFd fd = OpenForReading(fileName_);
  if (!fd) return 0;
  dataStart_ = DataStartOf(fd.get());
  const std::u16string units = ReadUnits(fd.get(), dataStart_, kLineCharacters);
  if (units.empty()) return 0;
  const std::u16string_view header = LineOf(units);
  lineLength_ = (static_cast<std::int32_t>(header.size()) + 2) * 2;
  struct stat status {};
  fileSize_ = ::fstat(fd.get(), &status) == 0 ? static_cast<std::int32_t>(std::min<off_t>(status.st_size, INT32_MAX)) : 0;
  lineCount_ = fileSize_ > 0 ? (fileSize_ - dataStart_) / lineLength_ : 0;
  fieldNames_.clear();
  for (const std::u16string& name : SplitItems(header, u'\t')) fieldNames_.emplace_back(TrimRight(name));
  return 1;
}

std::int32_t CKivMT::Lookup(std::u16string_view key, std::u16string& record) {
  record.clear();
  const kiv::UniqueFd fd = OpenForReading(fileName_);
  if (!fd) return -1;
  const std::int64_t dataStart = DataStartOf(fd.get());
  if (lineLength_ <= 0) return 0;
  const auto lineUnits = static_cast<std::size_t>(lineLength_ / 2);

  // The header line takes part like a record; it is met only for keys below the first record.
  std::int64_t lo = 0;
  std::int64_t hi = lineCount_;
  std::int64_t mid = hi / 2;
  std::int64_t position = dataStart + mid * lineLength_;
  for (;;) {
    const std::u16string units = ReadUnits(fd.get(), position, lineUnits);
    if (units.empty()) return 0;
    ++linesRead_;
    const std::u16string_view line = LineOf(units);
    const int order = FirstField(line).compare(key);
    if (order == 0) {
      record.assign(line);
      return 1;
    }
    if (order > 0) {
      if (mid == lo || lo == hi) return 0;
      if (hi == mid) {
        hi = lo;
        mid = lo;
      } else {
        hi = mid;
        mid = lo + (mid - lo) / 2;
      }
    } else {
      if (mid == hi || lo == hi) return 0;
      if (lo == mid) {
        lo = hi;
        mid = hi;
      } else {
        lo = mid;
        mid = mid + (hi - mid) / 2;
      }
    }
    position = dataStart + mid * lineLength_;
    if (position < 0 || position >= fileSize_) return 0;
  }
}

std::int32_t CKivMT::GetFieldData(std::u16string& out, std::u16string_view record, std::int32_t fieldNumber) const {
  out.clear();
  const std::vector<std::u16string> fields = SplitItems(record, u'\t');
  if (fieldNumber < 0 || static_cast<std::size_t>(fieldNumber) >= fields.size()) return 0;
  out = TrimRight(fields[static_cast<std::size_t>(fieldNumber)]);
  return 1;
}

std::int32_t CKivMT::GetFieldData(std::u16string& out, std::u16string_view record, std::u16string_view fieldName) const {
  const auto it = std::find(fieldNames_.begin(), fieldNames_.end(), fieldName);
  if (it == fieldNames_.end()) {
    out.clear();
    return 0;
  }
  return GetFieldData(out, record, static_cast<std::int32_t>(std::distance(fieldNames_.begin(), it)));
}

KIVMT_HANDLE KivMT_Open(const char16_t* path) {
  auto master = std::make_unique<CKivMT>();
  master->SetFileName(path);
  if (!master->GetFiledDefine()) return nullptr;
  return master.release();
}

std::int32_t KivMT_Lookup(KIVMT_HANDLE handle, const char16_t* key, char16_t* out, std::int32_t capacity) {
  if (handle == nullptr) return -1;
  std::u16string record;
  const std::int32_t found = handle->Lookup(key != nullptr ? key : u"", record);
  if (static_cast<std::int64_t>(record.size()) >= capacity) {
    if (out != nullptr && capacity > 0) out[0] = u'\0';
    return -2;
  }
  if (out != nullptr) {
    record.copy(out, record.size());
    out[record.size()] = u'\0';
  }
  return found;
}

std::int32_t KivMT_Close(KIVMT_HANDLE handle) {
  if (handle == nullptr) return -1;
  delete handle;
  return 0;
}

}  // namespace kiv::app
