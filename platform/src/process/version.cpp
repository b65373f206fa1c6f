#include "platform/process/version.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/process/process.h"
#include "platform/text/text.h"
#include "platform/base/unique_fd.h"

namespace {

constexpr std::string_view kSectionName = ".kivver";
constexpr std::size_t kHeaderSize = 6;     // length, value length, type
constexpr std::size_t kMaxLength = 0xFFFF;  // a block's length is one WORD

unsigned U16At(const unsigned char* p) { return p[0] | p[1] << 8; }

std::size_t Align4(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

bool ReadAt(int fd, std::uint64_t offset, void* out, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(out);
  while (size > 0) {
    const ssize_t n = ::pread(fd, bytes, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    offset += static_cast<std::uint64_t>(n);
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The bytes of the version section of an ELF file; every offset the file states is checked
// against the file's size, as the file may be anything.
std::optional<std::vector<unsigned char>> ReadSection(int fd, std::uint64_t fileSize) {
  Elf64_Ehdr header{};
  if (fileSize < sizeof header || !ReadAt(fd, 0, &header, sizeof header) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0 ||
      header.e_shstrndx >= header.e_shnum || header.e_shoff > fileSize ||
      (fileSize - header.e_shoff) / sizeof(Elf64_Shdr) < header.e_shnum)
    return std::nullopt;
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  if (!ReadAt(fd, header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) return std::nullopt;

  const auto fits = [fileSize](const Elf64_Shdr& s) {
    return s.sh_type != SHT_NOBITS && s.sh_offset <= fileSize && s.sh_size <= fileSize - s.sh_offset;
  };
  const Elf64_Shdr& namesSection = sections[header.e_shstrndx];
  if (!fits(namesSection)) return std::nullopt;
  std::string names(namesSection.sh_size, '\0');
  if (!ReadAt(fd, namesSection.sh_offset, names.data(), names.size())) return std::nullopt;

  for (const Elf64_Shdr& s : sections) {
    if (s.sh_name >= names.size()) continue;
    const std::string_view name(names.c_str() + s.sh_name);
    if (name != kSectionName || !fits(s) || s.sh_size < kHeaderSize || s.sh_size > kMaxLength) continue;
    std::vector<unsigned char> bytes(s.sh_size);
    if (!ReadAt(fd, s.sh_offset, bytes.data(), bytes.size())) return std::nullopt;
    const unsigned length = U16At(bytes.data());
    if (length < kHeaderSize || length > bytes.size()) return std::nullopt;
    bytes.resize(length);
    return bytes;
  }
  return std::nullopt;
}

std::optional<std::vector<unsigned char>> ReadResource(win::LPCWSTR fileName) {
  const std::u16string_view name = fileName != nullptr ? fileName : u"";
  std::optional<std::filesystem::path> path;
  if (name.find_first_of(u"\\/:") == std::u16string_view::npos && !name.empty())
    path = kiv::process::FindInFolder(kiv::process::ProgramFolder(), name);
  else
    path = kiv::process::HostPathOf(name);
  if (!path || path->empty()) {
    win::SetLastError(win::ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  kiv::UniqueFd fd(::open(path->c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0) {
    win::SetLastError(win::ErrorFromErrno(errno));
    return std::nullopt;
  }
  auto bytes = S_ISREG(st.st_mode) ? ReadSection(fd.get(), static_cast<std::uint64_t>(st.st_size)) : std::nullopt;
  if (!bytes) win::SetLastError(win::ERROR_RESOURCE_TYPE_NOT_FOUND);
  return bytes;
}

// One block of the resource tree, as offsets into the resource.
struct Block {
  std::size_t end = 0;
  unsigned valueLength = 0;
  std::u16string key;
  std::size_t value = 0;
  std::size_t children = 0;
};

std::optional<Block> ParseBlock(const unsigned char* data, std::size_t start, std::size_t limit) {
  if (start + kHeaderSize > limit) return std::nullopt;
  const unsigned length = U16At(data + start);
  if (length < kHeaderSize || length > limit - start) return std::nullopt;
  Block b;
  b.end = start + length;
  b.valueLength = U16At(data + start + 2);
  const bool text = U16At(data + start + 4) == 1;
  std::size_t pos = start + kHeaderSize;
  for (;;) {
    if (pos + 2 > b.end) return std::nullopt;
    const auto c = static_cast<char16_t>(U16At(data + pos));
    pos += 2;
    if (c == u'\0') break;
    b.key += c;
  }
  b.value = std::min(Align4(pos), b.end);
  const std::size_t valueBytes = text ? std::size_t{b.valueLength} * 2 : b.valueLength;
  if (valueBytes > b.end - b.value) return std::nullopt;
  b.children = std::min(Align4(b.value + valueBytes), b.end);
  return b;
}

std::optional<Block> FindChild(const unsigned char* data, const Block& parent, std::u16string_view key) {
  std::size_t pos = parent.children;
  while (pos < parent.end) {
    auto child = ParseBlock(data, pos, parent.end);
    if (!child) return std::nullopt;
    if (kiv::text::EqualsNoCase(child->key, key)) return child;
    pos = Align4(child->end);
  }
  return std::nullopt;
}

}  // namespace

namespace win {

DWORD GetFileVersionInfoSize(LPCWSTR fileName, DWORD* handle) {
  if (handle != nullptr) *handle = 0;
  const auto bytes = ReadResource(fileName);
  return bytes ? static_cast<DWORD>(bytes->size()) : 0;
}

BOOL GetFileVersionInfo(LPCWSTR fileName, DWORD, DWORD length, void* data) {
  if (data == nullptr || length < kHeaderSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const auto bytes = ReadResource(fileName);
  if (!bytes) return FALSE;
  auto* out = static_cast<unsigned char*>(data);
  if (length < bytes->size()) {
    std::memcpy(out, bytes->data(), length);
    // The root's length bounds every later query: make it the part that was copied.
    const auto kept = static_cast<unsigned>(length);
    out[0] = static_cast<unsigned char>(kept & 0xFF);
    out[1] = static_cast<unsigned char>(kept >> 8 & 0xFF);
  } else {
    std::memcpy(out, bytes->data(), bytes->size());
  }
  return TRUE;
}

BOOL VerQueryValue(const void* block, LPCWSTR subBlock, void** buffer, UINT* length) {
  if (block == nullptr || subBlock == nullptr || buffer == nullptr || length == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *length = 0;
  const auto* data = static_cast<const unsigned char*>(block);
  auto current = ParseBlock(data, 0, U16At(data));
  for (std::u16string_view rest = subBlock; current && !rest.empty();) {
    const std::size_t separator = rest.find(u'\\');
    const std::u16string_view key = rest.substr(0, separator);
    rest = separator == std::u16string_view::npos ? std::u16string_view() : rest.substr(separator + 1);
    if (!key.empty()) current = FindChild(data, *current, key);
  }
  if (!current || current->valueLength == 0) return FALSE;
  *buffer = const_cast<unsigned char*>(data + current->value);
  *length = current->valueLength;
  return TRUE;
}

}  // namespace win
