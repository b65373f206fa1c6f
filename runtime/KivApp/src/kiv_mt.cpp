#include "kivapp/kiv_mt.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "kivapp/runtime_log.h"
#include "mapped_file.h"
#include "platform/codepage/format.h"
#include "platform/machine/machine.h"
#include "platform/text/text.h"
#include "text_items.h"

namespace kiv::app {
namespace {

static_assert(std::endian::native == std::endian::little, "master files are UTF-16LE, read in place");

// The header line is read with room for this many characters; so is a record.
constexpr std::size_t kLineCharacters = 2047;
// Characters of a record's first field that take part in the comparison.
constexpr std::size_t kKeyCharacters = 1023;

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

// The UTF-16 units of the mapped bytes [offset, offset + 2 * count). Offsets are even (behind a
// two-byte mark, in steps of whole lines) and the mapping starts on a page, so the units are
// aligned.
std::u16string_view UnitsAt(const MappedFile& file, std::int64_t offset, std::size_t count) {
  return {reinterpret_cast<const char16_t*>(file.Data() + offset), count};
}

}  // namespace

CKivMT::CKivMT() = default;
CKivMT::~CKivMT() = default;

int CKivMT::SetFileName(const char16_t* path) {
  fileName_ = path != nullptr ? path : u"";
  hostPath_.clear();
  mapping_.reset();
  return 1;
}

bool CKivMT::MapFile() {
  if (!mapping_) mapping_ = std::make_unique<MappedFile>();
  if (!mapping_->Map(hostPath_)) return false;
  const MappedFile& file = *mapping_;
  dataStart_ = file.Size() >= 2 && file.Data()[0] == 0xFF && file.Data()[1] == 0xFE ? 2 : 0;
  const std::size_t units = std::min((file.Size() - static_cast<std::size_t>(dataStart_)) / 2, kLineCharacters);
  if (units == 0) {
    mapping_->Reset();
    return false;
  }
  const std::u16string_view header = LineOf(UnitsAt(file, dataStart_, units));
  lineLength_ = (static_cast<std::int32_t>(header.size()) + 2) * 2;
  fileSize_ = static_cast<std::int32_t>(std::min<std::size_t>(file.Size(), INT32_MAX));
  lineCount_ = (fileSize_ - dataStart_) / lineLength_;
  fieldNames_.clear();
  for (const std::u16string& name : SplitItems(header, u'\t')) fieldNames_.emplace_back(TrimRight(name));
  return true;
}

int CKivMT::GetFiledDefine() {
  const auto host = kiv::machine::ToHostPath(fileName_);
  hostPath_ = host ? *host : std::filesystem::path();
  return !hostPath_.empty() && MapFile() ? 1 : 0;
}

bool CKivMT::Current() {
  if (hostPath_.empty()) return false;
  struct stat status {};
  if (::stat(hostPath_.c_str(), &status) != 0) {
    if (mapping_) mapping_->Reset();
    return false;
  }
  return (mapping_ && mapping_->Describes(status)) || MapFile();
}

void CKivMT::Refuse(std::int64_t position) const {
  KivLog(kiv::text::Format(u"master file %s: the line at byte %lld is no line of %d characters ending with CR LF; "
                           u"the file is not searched",
                           fileName_.c_str(), static_cast<long long>(position), lineLength_ / 2));
}

std::int32_t CKivMT::Lookup(std::u16string_view key, std::u16string& record) {
  record.clear();
  if (!Current()) return -1;
  if (lineLength_ <= 0) return 0;
  const MappedFile& file = *mapping_;
  const auto lineUnits = static_cast<std::size_t>(lineLength_ / 2);
  const auto size = static_cast<std::int64_t>(file.Size());

  // The header line takes part like a record; it is met only for keys below the first record.
  std::int64_t lo = 0;
  std::int64_t hi = lineCount_;
  std::int64_t mid = hi / 2;
  std::int64_t position = dataStart_ + mid * lineLength_;
  for (;;) {
    // Exactly one line of the header's length: a line end just before it (or the file start)
    // and its only line feed, after a carriage return, at its end. Anything else means lines of
    // other lengths, and the position would cut through them.
    const bool whole = position + lineLength_ <= size;
    const std::u16string_view units = UnitsAt(file, position, whole ? lineUnits : 0);
    if (!whole || units.find(u'\n') != lineUnits - 1 || units[lineUnits - 2] != u'\r' ||
        (position > dataStart_ && UnitsAt(file, position - 4, 2) != u"\r\n")) {
      Refuse(position);
      return -1;
    }
    ++linesRead_;
    const std::u16string_view line = units.substr(0, lineUnits - 2);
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
    position = dataStart_ + mid * lineLength_;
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
