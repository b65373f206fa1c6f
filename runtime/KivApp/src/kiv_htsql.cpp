#include "kivapp/kiv_htsql.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "common/profile_reader.h"
#include "kivapp/message_numbers.h"
#include "kivapp/runtime_log.h"
#include "platform/base/unique_fd.h"
#include "platform/codepage/format.h"
#include "platform/files/files.h"
#include "platform/files/locked_update.h"
#include "platform/machine/machine.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"
#include "text_items.h"

namespace kiv::app {
namespace {

static_assert(std::endian::native == std::endian::little, "records are UTF-16LE, read in place");

// What the codes of the operations stand for (message numbers).
namespace code {
constexpr std::int32_t kInsertOpen = 11010, kInsertWrite = 11011;
constexpr std::int32_t kAddOpen = 11020, kAddWrite = 11022, kAddExists = 11024;
constexpr std::int32_t kUpdateOpen = 11030, kUpdateRead = 11031, kUpdateWrite = 11032, kUpdateClose = 11033,
                       kUpdateMissing = 11034;
constexpr std::int32_t kDeleteOpen = 11040, kDeleteRead = 11041, kDeleteWrite = 11042;
constexpr std::int32_t kSelectOpen = 11050, kSelectRead = 11051, kSelectClose = 11052, kSelectMissing = 11053;
constexpr std::int32_t kCopyOpen = 11060, kCopyWrite = 11061;
constexpr std::int32_t kNoLayout = 11070, kUnknownKeyField = 11071, kReadOpen = 11076, kNoLayoutByIndex = 11077;
// A value for a field the table does not have; a table whose widths do not fit its fields.
constexpr std::int32_t kUnknownField = 11072, kUnusableWidths = 11074;
// Every code reaches the user as the text of its number.
static_assert(message_numbers::AllShown(kInsertOpen, kInsertWrite, kAddOpen, kAddWrite, kAddExists, kUpdateOpen, kUpdateRead, kUpdateWrite,
                                         kUpdateClose, kUpdateMissing, kDeleteOpen, kDeleteRead, kDeleteWrite, kSelectOpen, kSelectRead,
                                         kSelectClose, kSelectMissing, kCopyOpen, kCopyWrite, kNoLayout, kUnknownKeyField, kReadOpen,
                                         kNoLayoutByIndex, kUnknownField, kUnusableWidths));
}  // namespace code

// The lengths the definition keys are read with, and the store's buffers (terminators included).
constexpr std::int32_t kFieldListCharacters = 512;
constexpr std::int32_t kWidthListCharacters = 260;
constexpr std::int32_t kTypeCharacters = 64;
constexpr std::int32_t kFieldBufferCharacters = 260;
// Definitions are read with this much room, so that a longer one is seen and refused.
constexpr std::int32_t kDefinitionRoom = 8192;

constexpr std::string_view kMark = "\xFF\xFE";
constexpr std::u16string_view kLineEnd = u"\r\n";
// Records are searched in blocks of this many bytes at the most.
constexpr std::size_t kScanBlockBytes = 1 << 16;

std::optional<std::filesystem::path> HostPathOf(const char16_t* file) {
  return file != nullptr ? kiv::machine::ToHostPath(file) : std::nullopt;
}

std::u16string_view TrimBlanks(std::u16string_view text) {
  text = text.substr(0, text.find(u'\0'));
  while (!text.empty() && kiv::text::IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// A condition with its field's place in the record.
struct Condition {
  std::int32_t offset = 0;
  std::int32_t width = 0;
  std::u16string_view value;
};

bool Meets(std::u16string_view record, const std::vector<Condition>& conditions) {
  return std::all_of(conditions.begin(), conditions.end(), [&](const Condition& c) {
    return TrimBlanks(record.substr(static_cast<std::size_t>(c.offset), static_cast<std::size_t>(c.width))) == c.value;
  });
}

// Whether units (a whole record, or the start of one) have the layout's shape: TABs and the line
// end where the layout's blank record has them, and no TAB elsewhere.
bool HasShapeOf(std::u16string_view units, std::u16string_view blank) {
  for (std::size_t i = 0; i < units.size() && i < blank.size(); ++i) {
    const char16_t expected = blank[i];
    const bool structural = expected == u'\t' || expected == u'\r' || expected == u'\n';
    if (structural ? units[i] != expected : units[i] == u'\t') return false;
  }
  return units.size() <= blank.size();
}

// A collected data file opened for one operation.
struct RecordFile {
  kiv::UniqueFd fd;
  std::int64_t size = 0;
  std::int64_t start = 0;  // 2 behind the byte-order mark, else 0

  std::int64_t Count(std::int32_t recordBytes) const { return (size - start) / recordBytes; }
  std::int64_t Offset(std::int64_t index, std::int32_t recordBytes) const { return start + index * recordBytes; }
};

// Read-only is the missing write bit: the store refuses to change such a file, as the terminal's
// file system would.
std::optional<RecordFile> OpenRecordFile(const char16_t* file, bool forChanges) {
  const auto host = HostPathOf(file);
  if (!host) return std::nullopt;
  RecordFile opened;
  opened.fd.reset(::open(host->c_str(), (forChanges ? O_RDWR : O_RDONLY) | O_CLOEXEC));
  struct stat status {};
  if (!opened.fd || ::fstat(opened.fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  if (forChanges && (status.st_mode & S_IWUSR) == 0) return std::nullopt;
  opened.size = status.st_size;
  std::array<char, 2> mark{};
  opened.start = ::pread(opened.fd.get(), mark.data(), 2, 0) == 2 && std::string_view(mark.data(), 2) == kMark ? 2 : 0;
  return opened;
}

// Whatever is there of record index into buffer (nothing past the end: buffer unchanged); the
// layout keeps a record within the buffer with room for the terminator.
void ReadRecordAt(const RecordFile& file, std::int32_t recordBytes, std::int64_t index, char16_t* buffer) {
  if (index < 0) return;
  std::array<char16_t, kRecordBufferCharacters> record{};
  const ssize_t read = ::pread(file.fd.get(), record.data(), static_cast<std::size_t>(recordBytes),
                               static_cast<off_t>(file.Offset(index, recordBytes)));
  if (read <= 0) return;
  const auto units = static_cast<std::size_t>(read) / 2;
  std::copy_n(record.begin(), units, buffer);
  buffer[units] = u'\0';
}

bool ReadAt(int fd, void* into, std::size_t bytes, std::int64_t offset) {
  auto* out = static_cast<char*>(into);
  std::size_t done = 0;
  while (done < bytes) {
    const ssize_t n = ::pread(fd, out + done, bytes - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAt(int fd, const void* from, std::size_t bytes, std::int64_t offset) {
  const auto* in = static_cast<const char*>(from);
  std::size_t done = 0;
  while (done < bytes) {
    const ssize_t n = ::pwrite(fd, in + done, bytes - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The index of the first whole record that meets the conditions, -1 when none does; nothing on a
// read error.
std::optional<std::int64_t> FindRecord(const RecordFile& file, std::int32_t recordBytes,
                                       const std::vector<Condition>& conditions) {
  const std::int64_t count = file.Count(recordBytes);
  const std::int64_t perBlock = std::max<std::int64_t>(1, static_cast<std::int64_t>(kScanBlockBytes) / recordBytes);
  std::u16string block;
  for (std::int64_t first = 0; first < count; first += perBlock) {
    const std::int64_t records = std::min(perBlock, count - first);
    block.resize(static_cast<std::size_t>(records * recordBytes / 2));
    if (!ReadAt(file.fd.get(), block.data(), block.size() * 2, file.Offset(first, recordBytes))) return std::nullopt;
    const std::size_t recordUnits = static_cast<std::size_t>(recordBytes / 2);
    for (std::int64_t i = 0; i < records; ++i) {
      if (Meets(std::u16string_view(block).substr(static_cast<std::size_t>(i) * recordUnits, recordUnits), conditions)) {
        return first + i;
      }
    }
  }
  return -1;
}

// Replaces the file by itself without the record at byte offset, through a temporary file, so a
// crash leaves the old file or the new one. 0, or the errno of the failure.
int RemoveRecord(const char16_t* file, std::int64_t offset, std::int32_t recordBytes) {
  const auto host = HostPathOf(file);
  if (!host) return ENOENT;
  return kiv::lockedupdate::Update(*host, [&](const std::string* current, std::string& next) {
    if (current == nullptr || offset + recordBytes > static_cast<std::int64_t>(current->size())) return false;
    // The bytes before and after the record, copied once.
    const auto at = static_cast<std::size_t>(offset);
    next.reserve(current->size() - static_cast<std::size_t>(recordBytes));
    next.append(*current, 0, at);
    next.append(*current, at + static_cast<std::size_t>(recordBytes));
    return true;
  });
}

}  // namespace

Where ParseWhere(std::u16string_view text) {
  Where where;
  if (text.empty()) return where;
  for (const std::u16string& item : SplitItems(text)) {
    const std::size_t equals = item.find(u'=');
    if (equals == std::u16string::npos && !where.empty()) {
      where.back().value += u"," + item;
    } else if (equals == std::u16string::npos) {
      where.push_back({item, u""});
    } else {
      where.push_back({item.substr(0, equals), item.substr(equals + 1)});
    }
  }
  return where;
}

// A file kept open for appending between entries. Before each append the path is looked up
// again and must still name the open file (its device and inode), and the file must be as this
// store left it; otherwise it is opened anew, or its tail is checked again before anything is
// added.
class CKivHTSQL::AppendTarget {
 public:
  // blank: the layout's blank record, whose shape every record of the file has.
  std::int32_t Append(const char16_t* file, std::u16string_view blank, std::u16string_view records,
                      std::int32_t openCode, std::int32_t writeCode) {
    struct stat status {};
    if (!Open(file, status)) return openCode;
    std::int64_t size = status.st_size;
    if (size != expectedSize_ && !WholeRecords(file, blank, size)) {
      Close();
      return openCode;
    }
    std::string bytes = size == 0 ? std::string(kMark) : std::string();
    bytes += kiv::utf16le::ToBytes(records);
    // One write of whole records: a crash leaves the old file or a tail that the next append
    // cuts. A failed write is taken back at once.
    // Reported stored only once on the medium: a power cut must not take back a record the user
    // was told is saved.
    if (!WriteAt(fd_.get(), bytes.data(), bytes.size(), size) || ::fdatasync(fd_.get()) != 0) {
      [[maybe_unused]] const int ignored = ::ftruncate(fd_.get(), static_cast<off_t>(size));
      Close();
      return writeCode;
    }
    expectedSize_ = size + static_cast<std::int64_t>(bytes.size());
    return 0;
  }

  void Close() {
    fd_.reset();
    expectedSize_ = -1;
  }

  // The size the last append left, -1 when the file is not kept open.
  std::int64_t AppendedSize() const { return fd_ ? expectedSize_ : -1; }

  // The size of the file kept open, while it is still the file its path names; -1 otherwise.
  std::int64_t KeptSize() const {
    struct stat status {};
    if (!fd_ || ::fstat(fd_.get(), &status) != 0 || !StillNamed(status)) return -1;
    return status.st_size;
  }

 private:
  // Whether the path still names the open file. A file deleted (sent), moved away (the link's
  // terminal-side move to another name) or replaced through a rename (a record deleted) is no
  // longer the one the path names: an entry written into it would be lost or go astray.
  bool StillNamed(const struct stat& open) const {
    struct stat named {};
    return open.st_nlink > 0 && ::stat(host_.c_str(), &named) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
  }

  bool Open(const char16_t* file, struct stat& status) {
    if (fd_ && ::fstat(fd_.get(), &status) == 0 && StillNamed(status)) return Writable(status);
    Close();
    if (host_.empty()) {
      const auto host = HostPathOf(file);
      if (!host) return false;
      host_ = *host;
    }
    fd_.reset(::open(host_.c_str(), O_RDWR | O_CLOEXEC));
    if (!fd_ && errno == ENOENT) {
      fd_.reset(::open(host_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
      // A new file's name is on the medium before its first record is reported stored.
      if (fd_ && !SyncFolderOf(host_)) Close();
    }
    if (!fd_ || ::fstat(fd_.get(), &status) != 0 || !S_ISREG(status.st_mode) || !Writable(status)) {
      Close();
      host_.clear();  // looked up again next time
      return false;
    }
    return true;
  }

  static bool SyncFolderOf(const std::filesystem::path& path) {
    const kiv::UniqueFd folder(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder && ::fsync(folder.get()) == 0;
  }

  // Where the written data ends: a power cut can leave a file longer than what reached it, the
  // rest zeros. A record never holds a zero unit (its last one is the LF), so zero units at the
  // end are no data. start: where records begin (behind the mark).
  bool WrittenEnd(std::int64_t start, std::int64_t size, std::int64_t& end) const {
    end = start + (size - start) / 2 * 2;
    std::u16string block;
    while (end > start) {
      const std::int64_t from = std::max(start, end - static_cast<std::int64_t>(kScanBlockBytes));
      block.resize(static_cast<std::size_t>((end - from) / 2));
      if (!ReadAt(fd_.get(), block.data(), block.size() * 2, from)) return false;
      const std::size_t last = block.find_last_not_of(u'\0');
      if (last != std::u16string::npos) {
        end = from + static_cast<std::int64_t>(last + 1) * 2;
        return true;
      }
      end = from;
    }
    return true;
  }

  static bool Writable(const struct stat& status) { return (status.st_mode & S_IWUSR) != 0; }

  // Whether the file ends after whole records of the layout; a partial record at its end (left
  // by a crash) is cut off first. A file whose last record, or the start of one, has another
  // shape holds records of another layout and is left alone.
  bool WholeRecords(const char16_t* file, std::u16string_view blank, std::int64_t& size) {
    const auto recordBytes = static_cast<std::int64_t>(blank.size() * 2);
    std::array<char, 2> mark{};
    const std::int64_t start = size >= 2 && ReadAt(fd_.get(), mark.data(), 2, 0) &&
                                       std::string_view(mark.data(), 2) == kMark ? 2 : 0;
    std::int64_t end = size;
    if (!WrittenEnd(start, size, end)) return false;
    const std::int64_t whole = start + (end - start) / recordBytes * recordBytes;
    const std::int64_t from = std::max(start, whole - recordBytes);
    std::u16string units(static_cast<std::size_t>((end - from) / 2), u'\0');
    if (!ReadAt(fd_.get(), units.data(), units.size() * 2, from)) return false;
    const std::u16string_view view(units);
    const std::size_t lastRecord = static_cast<std::size_t>((whole - from) / 2);
    if (!HasShapeOf(view.substr(0, lastRecord), blank) || !HasShapeOf(view.substr(lastRecord), blank)) {
      KivLog(kiv::text::Format(u"%s: the file holds no records of this layout (%d characters); nothing is added",
                               file, static_cast<int>(blank.size())));
      return false;
    }
    if (whole != size) {
      if (::ftruncate(fd_.get(), static_cast<off_t>(whole)) != 0) return false;
      KivLog(kiv::text::Format(u"%s: %lld bytes of a record left unfinished (%lld of them zeros) are cut off", file,
                               static_cast<long long>(size - whole), static_cast<long long>(size - end)));
      size = whole;
    }
    return true;
  }

  std::filesystem::path host_;
  kiv::UniqueFd fd_;
  std::int64_t expectedSize_ = -1;
};

CKivHTSQL::CKivHTSQL() = default;
CKivHTSQL::~CKivHTSQL() = default;

std::int32_t CKivHTSQL::Connect(const char16_t* definitionFile) {
  if (definitionFile == nullptr || win::GetFileAttributes(definitionFile) == win::INVALID_FILE_ATTRIBUTES) return -1;
  definitionFile_ = definitionFile;
  return 0;
}

std::int32_t CKivHTSQL::Disconnect() {
  appendTargets_.clear();
  return 0;
}

std::int32_t CKivHTSQL::SetRecordSize(const char16_t* table) {
  const std::u16string name = table != nullptr ? table : u"";
  std::array<char16_t, kDefinitionRoom> fieldList{}, widths{}, displayWidths{}, type{};
  const char16_t* file = definitionFile_.c_str();
  kiv::cmn::GetPrivateProfileString(name.c_str(), u"FIELD", fieldList.data(), kDefinitionRoom, u"", file);
  kiv::cmn::GetPrivateProfileString(name.c_str(), u"FIELDLEN", widths.data(), kDefinitionRoom, u"", file);
  kiv::cmn::GetPrivateProfileString(name.c_str(), u"FIELDLENA", displayWidths.data(), kDefinitionRoom, u"", file);
  kiv::cmn::GetPrivateProfileString(name.c_str(), u"TYPE", type.data(), kTypeCharacters, u"LINEAR", file);

  Layout layout;
  layout.fieldList = fieldList.data();
  layout.type = type[0];
  const std::u16string widthText = widths.data();
  const std::u16string displayText = displayWidths.data();
  const std::vector<std::u16string> widthItems = SplitItems(widthText);
  const std::vector<std::u16string> displayItems = SplitItems(displayText);
  // A definition cut by the reader, or a field or record wider than the buffers they are
  // handled in, would make records of another layout than the PC side expects.
  bool fits = layout.fieldList.size() < kFieldListCharacters && widthText.size() < kWidthListCharacters &&
              displayText.size() < kWidthListCharacters;
  // A field without a width of its own would take none of its value: the records would read as
  // stored while the value is gone.
  std::u16string unwidened;
  const std::size_t widthCount = widthText.empty() ? 0 : widthItems.size();
  std::int32_t offset = 0;
  if (!layout.fieldList.empty()) {
    for (const std::u16string& fieldName : SplitItems(layout.fieldList)) {
      Field field;
      field.name = fieldName;
      field.offset = offset;
      field.width = kiv::text::ParseLong(ItemOf(widthItems, layout.fields.size()));
      field.displayWidth = kiv::text::ParseLong(ItemOf(displayItems, layout.fields.size()));
      if (field.width < 1 && unwidened.empty()) {
        unwidened = layout.fields.size() < widthCount ? kiv::text::Format(u"%s has the width %d", fieldName.c_str(), field.width)
                                                       : fieldName + u" has none";
      }
      if (field.width < 0 || field.width >= kFieldBufferCharacters) fits = false;
      field.width = std::clamp(field.width, 0, kFieldBufferCharacters - 1);
      if (!layout.fields.empty()) layout.blank += u'\t';
      layout.blank.append(static_cast<std::size_t>(field.width), u' ');
      offset += field.width + 1;
      layout.byName[field.name] = layout.fields.size();
      layout.fields.push_back(std::move(field));
    }
  }
  layout.blank += kLineEnd;
  layout.length = static_cast<std::int32_t>(layout.blank.size());
  if (layout.length >= static_cast<std::int32_t>(kRecordBufferCharacters)) fits = false;
  if (layout.fields.empty()) {
    // A missing definition file or a table it does not have: a record would be a bare line end.
    KivLog(kiv::text::Format(u"%s: [%s] defines no fields; its records are refused", file, name.c_str()));
    layout.length = 0;
  } else if (!unwidened.empty()) {
    KivLog(kiv::text::Format(u"%s: [%s] FIELDLEN gives %d widths for %d fields (%s); its records are refused", file,
                             name.c_str(), static_cast<int>(widthCount), static_cast<int>(layout.fields.size()),
                             unwidened.c_str()));
    layout.length = 0;
    layout.refusal = code::kUnusableWidths;
  } else if (!fits) {
    KivLog(kiv::text::Format(u"%s: [%s] is wider than a record can be; its records are refused", file, name.c_str()));
    layout.length = 0;
    layout.refusal = code::kUnusableWidths;
  }
  const std::int32_t length = layout.length;
  layouts_[name] = std::move(layout);
  return length;
}

const CKivHTSQL::Layout* CKivHTSQL::LoadedLayout(const char16_t* table) const {
  const auto it = layouts_.find(std::u16string_view(table != nullptr ? table : u""));
  return it == layouts_.end() ? nullptr : &it->second;
}

const CKivHTSQL::Layout& CKivHTSQL::LayoutOf(const char16_t* table) {
  if (const Layout* layout = LoadedLayout(table)) return *layout;
  SetRecordSize(table);
  return *LoadedLayout(table);
}

const CKivHTSQL::Field* CKivHTSQL::FieldOf(const char16_t* table, std::u16string_view name) {
  const auto find = [&]() -> const Field* {
    const Layout& layout = LayoutOf(table);
    const auto it = layout.byName.find(std::u16string(name));
    return it == layout.byName.end() ? nullptr : &layout.fields[it->second];
  };
  if (const Field* field = find()) return field;
  // The definition file may have changed since the table was read.
  SetRecordSize(table);
  return find();
}

std::int32_t CKivHTSQL::GetRecordSize(const char16_t* table) { return LayoutOf(table).length * 2; }

char16_t CKivHTSQL::GetRecordType(const char16_t* table) { return LayoutOf(table).type; }

std::int32_t CKivHTSQL::GetFieldSize(const char16_t* table, const char16_t* field, std::int32_t& offset,
                                     std::int32_t* displayWidth) {
  const Field* found = FieldOf(table, field != nullptr ? field : u"");
  offset = found != nullptr ? found->offset : 0;
  if (displayWidth != nullptr) *displayWidth = found != nullptr ? found->displayWidth : 0;
  return found != nullptr ? found->width : 0;
}

std::u16string CKivHTSQL::GetFieldName(const char16_t* table, std::int32_t index) {
  const Layout* layout = LoadedLayout(table);
  if (layout == nullptr || index < 0 || static_cast<std::size_t>(index) >= layout->fields.size()) return {};
  return layout->fields[static_cast<std::size_t>(index)].name;
}

std::int32_t CKivHTSQL::GetFieldCount(const char16_t* table, std::int32_t& count) {
  const Layout* layout = LoadedLayout(table);
  count = layout != nullptr ? static_cast<std::int32_t>(layout->fields.size()) : 0;
  return layout != nullptr ? 0 : -1;
}

std::optional<std::u16string> CKivHTSQL::Compose(const char16_t* table, std::u16string record, const char16_t* names,
                                                 const char16_t* values) {
  const Layout& layout = LayoutOf(table);
  if (layout.length < 1) return std::nullopt;
  const std::vector<std::u16string> nameItems = SplitItems(names != nullptr ? names : u"");
  const std::vector<std::u16string> valueItems = SplitItems(values != nullptr ? values : u"", u'\t');
  // Every value must have its field before anything is put in. (The layout is the one the
  // caller sized the record by: it is not read again here.)
  for (std::size_t i = 0; i < valueItems.size(); ++i) {
    const std::u16string named(ItemOf(nameItems, i));
    if (named.empty() && valueItems[i].empty()) continue;  // nothing, and nowhere to put it
    if (layout.byName.contains(named)) continue;
    KivLog(kiv::text::Format(u"%s: [%s] has no field %s%s for value %d; the record is refused", definitionFile_.c_str(),
                             table != nullptr ? table : u"", named.empty() ? u"name" : u"", named.c_str(),
                             static_cast<int>(i + 1)));
    return std::nullopt;
  }
  if (record.empty()) record = layout.blank;
  for (std::size_t i = 0; i < valueItems.size(); ++i) {
    const auto it = layout.byName.find(std::u16string(ItemOf(nameItems, i)));
    if (it == layout.byName.end()) continue;
    const Field& field = layout.fields[it->second];
    std::u16string_view value = valueItems[i];
    if (value.size() > static_cast<std::size_t>(field.width)) {
      value = value.substr(0, static_cast<std::size_t>(field.width));
      // Never half of a surrogate pair: the PC would read a broken character.
      if (!value.empty() && value.back() >= 0xD800 && value.back() <= 0xDBFF) value.remove_suffix(1);
    }
    std::u16string padded(value);
    padded.resize(static_cast<std::size_t>(field.width), u' ');
    record.replace(static_cast<std::size_t>(field.offset), padded.size(), padded);
  }
  return record;
}

std::int32_t CKivHTSQL::Refusal(const char16_t* table, std::int32_t missing) {
  const Layout& layout = LayoutOf(table);
  if (layout.length >= 1) return 0;
  return layout.refusal != 0 ? layout.refusal : missing;
}

bool CKivHTSQL::PathOrder::operator()(std::u16string_view a, std::u16string_view b) const {
  if (a.size() != b.size()) return a.size() < b.size();
  return std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) < 0;
}

CKivHTSQL::AppendTarget* CKivHTSQL::KeptTarget(const char16_t* file) const {
  const auto it = appendTargets_.find(std::u16string_view(file != nullptr ? file : u""));
  return it != appendTargets_.end() ? it->second.get() : nullptr;
}

std::int32_t CKivHTSQL::Append(const char16_t* file, const Layout& layout, std::u16string_view records,
                               std::int32_t openCode, std::int32_t writeCode) {
  AppendTarget* target = KeptTarget(file);
  if (target == nullptr) {
    auto made = std::make_unique<AppendTarget>();
    target = made.get();
    appendTargets_.emplace(file != nullptr ? file : u"", std::move(made));
  }
  return target->Append(file, layout.blank, records, openCode, writeCode);
}

std::int32_t CKivHTSQL::Insert(const char16_t* table, const char16_t* file, const char16_t* names,
                               const char16_t* values) {
  if (const std::int32_t refused = Refusal(table, code::kNoLayout)) return refused;
  const std::optional<std::u16string> record = Compose(table, {}, names, values);
  if (!record) return code::kUnknownField;
  return Append(file, LayoutOf(table), *record, code::kInsertOpen, code::kInsertWrite);
}

namespace {

// The conditions with their fields' places; nothing when one names no field of the table.
std::optional<std::vector<Condition>> Resolve(CKivHTSQL& store, const char16_t* table, const Where& where) {
  if (where.empty()) return std::nullopt;
  std::vector<Condition> conditions;
  for (const WhereCondition& condition : where) {
    std::int32_t offset = 0;
    const std::int32_t width = store.GetFieldSize(table, condition.field.c_str(), offset, nullptr);
    if (width < 1) return std::nullopt;
    conditions.push_back({offset, width, condition.value});
  }
  return conditions;
}

// A key search of the store: the file opened for it and the index of the first record that meets
// every condition (-1 for none), or the code that ended it.
struct Search {
  std::int32_t code = 0;
  std::optional<RecordFile> file;
  std::int64_t index = -1;
};

Search Ended(std::int32_t code) {
  Search search;
  search.code = code;
  return search;
}

Search SearchFile(CKivHTSQL& store, const char16_t* table, const Where& where, const char16_t* file, bool forChanges,
                  std::int32_t openCode, std::int32_t readCode) {
  if (const std::int32_t refused = store.Refusal(table, code::kNoLayout)) return Ended(refused);
  const std::int32_t recordBytes = store.GetRecordSize(table);
  const auto conditions = Resolve(store, table, where);
  if (!conditions) return Ended(code::kUnknownKeyField);
  Search search;
  search.file = OpenRecordFile(file, forChanges);
  if (!search.file) return Ended(openCode);
  const auto found = FindRecord(*search.file, recordBytes, *conditions);
  if (!found) return Ended(readCode);
  search.index = *found;
  return search;
}

bool FileExists(const char16_t* file) {
  const auto host = HostPathOf(file);
  std::error_code ignored;
  return host && std::filesystem::exists(*host, ignored);
}

}  // namespace

std::int32_t CKivHTSQL::Add(const char16_t* table, const char16_t* file, const Where& where, const char16_t* names,
                            const char16_t* values) {
  if (const std::int32_t refused = Refusal(table, code::kNoLayout)) return refused;
  if (!Resolve(*this, table, where)) return code::kUnknownKeyField;
  if (FileExists(file)) {
    const Search search = SearchFile(*this, table, where, file, false, code::kAddOpen, code::kAddOpen);
    if (search.code != 0) return search.code;
    if (search.index >= 0) return code::kAddExists;
  }
  const std::optional<std::u16string> record = Compose(table, {}, names, values);
  if (!record) return code::kUnknownField;
  return Append(file, LayoutOf(table), *record, code::kAddOpen, code::kAddWrite);
}

std::int32_t CKivHTSQL::Update(const char16_t* table, const char16_t* file, const Where& where,
                               const char16_t* names, const char16_t* values) {
  if (!FileExists(file)) return code::kUpdateMissing;
  Search search = SearchFile(*this, table, where, file, true, code::kUpdateOpen, code::kUpdateRead);
  const std::int32_t recordBytes = GetRecordSize(table);
  if (search.code != 0) return search.code;
  if (search.index < 0) return code::kUpdateMissing;
  const std::int64_t offset = search.file->Offset(search.index, recordBytes);
  std::u16string record(static_cast<std::size_t>(recordBytes / 2), u'\0');
  if (!ReadAt(search.file->fd.get(), record.data(), static_cast<std::size_t>(recordBytes), offset)) {
    return code::kUpdateRead;
  }
  const std::optional<std::u16string> changed = Compose(table, std::move(record), names, values);
  if (!changed) return code::kUnknownField;
  if (!WriteAt(search.file->fd.get(), changed->data(), static_cast<std::size_t>(recordBytes), offset)) {
    return code::kUpdateWrite;
  }
  return ::close(search.file->fd.release()) == 0 ? 0 : code::kUpdateClose;
}

std::int32_t CKivHTSQL::UpdateRecord(const char16_t* table, const char16_t* file, std::int32_t index,
                                     const char16_t* names, const char16_t* values) {
  if (const std::int32_t refused = Refusal(table, code::kNoLayoutByIndex)) return refused;
  const std::int32_t recordBytes = GetRecordSize(table);
  auto opened = OpenRecordFile(file, true);
  if (!opened) return code::kUpdateOpen;
  // Only a record that is there: the file is never extended with a gap.
  if (index < 0 || index >= opened->Count(recordBytes)) return code::kUpdateWrite;
  const std::optional<std::u16string> record = Compose(table, {}, names, values);
  if (!record) return code::kUnknownField;
  if (!WriteAt(opened->fd.get(), record->data(), static_cast<std::size_t>(recordBytes),
               opened->Offset(index, recordBytes))) {
    return code::kUpdateWrite;
  }
  return ::close(opened->fd.release()) == 0 ? 0 : code::kUpdateClose;
}

std::int32_t CKivHTSQL::Delete(const char16_t* table, const char16_t* file, const Where& where) {
  const Search search = SearchFile(*this, table, where, file, true, code::kDeleteOpen, code::kDeleteRead);
  const std::int32_t recordBytes = GetRecordSize(table);
  if (search.code != 0) return search.code;
  if (search.index < 0) return 0;
  return RemoveRecord(file, search.file->Offset(search.index, recordBytes), recordBytes) == 0 ? 0 : code::kDeleteWrite;
}

std::int32_t CKivHTSQL::DeleteRecord(const char16_t* table, const char16_t* file, std::int32_t index) {
  if (const std::int32_t refused = Refusal(table, code::kNoLayoutByIndex)) return refused;
  const std::int32_t recordBytes = GetRecordSize(table);
  const auto opened = OpenRecordFile(file, true);
  if (!opened) return code::kDeleteOpen;
  if (index < 0 || index >= opened->Count(recordBytes)) return code::kDeleteRead;
  return RemoveRecord(file, opened->Offset(index, recordBytes), recordBytes) == 0 ? 0 : code::kDeleteWrite;
}

std::int32_t CKivHTSQL::Select(const char16_t* table, const char16_t* file, const Where& where,
                               std::int32_t& position, std::u16string& record) {
  position = -1;
  record.clear();
  Search search = SearchFile(*this, table, where, file, false, code::kSelectOpen, code::kSelectRead);
  const std::int32_t recordBytes = GetRecordSize(table);
  if (search.code != 0) return search.code;
  if (search.index < 0) return code::kSelectMissing;
  const std::int64_t offset = search.file->Offset(search.index, recordBytes);
  record.assign(static_cast<std::size_t>(recordBytes / 2), u'\0');
  if (!ReadAt(search.file->fd.get(), record.data(), static_cast<std::size_t>(recordBytes), offset)) {
    record.clear();
    return code::kSelectRead;
  }
  position = static_cast<std::int32_t>(std::min<std::int64_t>(offset, INT32_MAX));
  return ::close(search.file->fd.release()) == 0 ? 0 : code::kSelectClose;
}

std::int32_t CKivHTSQL::SelectInsert(const char16_t* table, const char16_t* file, const Where& where,
                                     const char16_t* destination) {
  std::int32_t position = -1;
  std::u16string record;
  if (const std::int32_t result = Select(table, file, where, position, record)) return result;
  return Append(destination, LayoutOf(table), record, code::kCopyOpen, code::kCopyWrite);
}

namespace {

// Records in a file of size bytes, as a 32-bit file size counts them.
std::int32_t RecordsIn(std::int64_t size, std::int32_t recordBytes) {
  const auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(size) & 0xFFFFFFFFu);
  return static_cast<std::int32_t>(low / static_cast<std::uint32_t>(recordBytes));
}

}  // namespace

std::int32_t CKivHTSQL::GetRecordCount(const char16_t* table, const char16_t* file, std::int32_t& count) {
  count = 0;
  if (const std::int32_t refused = Refusal(table, code::kNoLayoutByIndex)) return refused;
  const std::int32_t recordBytes = GetRecordSize(table);
  // The file an append keeps open answers without a look-up of its path.
  const AppendTarget* target = KeptTarget(file);
  const std::int64_t kept = target != nullptr ? target->KeptSize() : -1;
  count = RecordsIn(kept >= 0 ? kept : Kiv_GetFileSize(file), recordBytes);
  return 0;
}

std::optional<std::int32_t> CKivHTSQL::AppendedRecordCount(const char16_t* table, const char16_t* file) {
  const std::int32_t recordBytes = LayoutOf(table).length * 2;
  if (recordBytes < 1) return std::nullopt;
  const AppendTarget* target = KeptTarget(file);
  const std::int64_t size = target != nullptr ? target->AppendedSize() : -1;
  if (size < 0) return std::nullopt;
  return RecordsIn(size, recordBytes);
}

std::int32_t CKivHTSQL::GetRecordBuf(const char16_t* table, const char16_t* file, std::int32_t index,
                                     char16_t* buffer) {
  if (const std::int32_t refused = Refusal(table, code::kNoLayoutByIndex)) return refused;
  const std::int32_t recordBytes = GetRecordSize(table);
  const auto opened = OpenRecordFile(file, false);
  if (!opened) return code::kReadOpen;
  if (buffer != nullptr) ReadRecordAt(*opened, recordBytes, index, buffer);
  return 0;
}

std::int32_t CKivHTSQL::GetRecordData(const char16_t* table, const char16_t* file, std::int32_t index,
                                      std::u16string& record) {
  std::array<char16_t, kRecordBufferCharacters> buffer{};
  const std::int32_t result = GetRecordBuf(table, file, index, buffer.data());
  record = result == 0 ? std::u16string(buffer.data()) : std::u16string();
  return result;
}

std::u16string CKivHTSQL::GetFieldData(const char16_t* table, std::u16string_view record, const char16_t* field) {
  const Field* found = FieldOf(table, field != nullptr ? field : u"");
  if (found == nullptr || static_cast<std::size_t>(found->offset) >= record.size()) return {};
  return std::u16string(TrimBlanks(record.substr(static_cast<std::size_t>(found->offset),
                                                 static_cast<std::size_t>(found->width))));
}

std::int32_t CKivHTSQL::Select(const char16_t* table, const char16_t* file, const char16_t* where,
                               std::int32_t& position, std::u16string& record) {
  return Select(table, file, ParseWhere(where != nullptr ? where : u""), position, record);
}

std::int32_t CKivHTSQL::SelectInsert(const char16_t* table, const char16_t* file, const char16_t* where,
                                     const char16_t* destination) {
  return SelectInsert(table, file, ParseWhere(where != nullptr ? where : u""), destination);
}

std::int32_t CKivHTSQL::Add(const char16_t* table, const char16_t* file, const char16_t* where,
                            const char16_t* names, const char16_t* values) {
  return Add(table, file, ParseWhere(where != nullptr ? where : u""), names, values);
}

std::int32_t CKivHTSQL::Update(const char16_t* table, const char16_t* file, const char16_t* where,
                               const char16_t* names, const char16_t* values) {
  return Update(table, file, ParseWhere(where != nullptr ? where : u""), names, values);
}

std::int32_t CKivHTSQL::Delete(const char16_t* table, const char16_t* file, const char16_t* where) {
  return Delete(table, file, ParseWhere(where != nullptr ? where : u""));
}

struct CKivRecordReader::OpenFile {
  RecordFile file;
};

CKivRecordReader::CKivRecordReader() = default;
CKivRecordReader::~CKivRecordReader() = default;

std::int32_t CKivRecordReader::Open(CKivHTSQL& store, const char16_t* table, const char16_t* file) {
  Close();
  if (const std::int32_t refused = store.Refusal(table, code::kNoLayoutByIndex)) return refused;
  recordBytes_ = store.GetRecordSize(table);
  auto opened = OpenRecordFile(file, false);
  if (!opened) return code::kReadOpen;
  file_ = std::make_unique<OpenFile>(OpenFile{std::move(*opened)});
  return 0;
}

void CKivRecordReader::Close() { file_.reset(); }

std::u16string CKivRecordReader::Read(std::int32_t index) const {
  std::u16string record;
  Read(index, record);
  return record;
}

void CKivRecordReader::Read(std::int32_t index, std::u16string& record) const {
  record.clear();
  if (!file_ || index < 0) return;
  record.resize((static_cast<std::size_t>(recordBytes_) + 1) / 2);
  const ssize_t read = ::pread(file_->file.fd.get(), record.data(), static_cast<std::size_t>(recordBytes_),
                               static_cast<off_t>(file_->file.Offset(index, recordBytes_)));
  // As the record buffer's text: what was read, up to a terminator in it.
  record.resize(read > 0 ? static_cast<std::size_t>(read) / 2 : 0);
  record.resize(std::min(record.size(), record.find(u'\0')));
}

std::uint32_t Kiv_GetFileSize(const char16_t* path) {
  const auto host = HostPathOf(path);
  struct stat status {};
  if (!host || ::stat(host->c_str(), &status) != 0) return 0;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(status.st_size) & 0xFFFFFFFFu);
}

}  // namespace kiv::app
