#include "substitute.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/unique_fd.h"
#include "platform/codepage/codepage.h"
#include "platform/machine/hostpath.h"

namespace qdprt {
namespace {

constexpr std::size_t kFilePiece = 512;

bool Digit(char c) { return c >= '0' && c <= '9'; }

// A file named by a field is a bare name beside the print data file: a value typed or scanned
// in must not reach any other file of the terminal.
std::optional<std::filesystem::path> FieldFile(std::string_view name, const SubstitutionContext& context) {
  if (name.empty() || name == "." || name == ".." || name.find_first_of("\\/:") != std::string_view::npos)
    return std::nullopt;
  const std::u16string path = kiv::codepage::AnsiToUtf16(context.dataFolder + std::string(name));
  auto host = kiv::machine::ToHostPath(path);
  std::error_code ignored;
  if (!host || !std::filesystem::is_regular_file(*host, ignored)) return std::nullopt;
  return host;
}

std::string LookUp(std::string_view name, const QdPrtField* fields, bool* found) {
  *found = false;
  if (fields == nullptr) return {};
  const std::u16string wide = kiv::codepage::AnsiToUtf16(name);
  for (const QdPrtField* f = fields; f->name != nullptr; ++f) {
    if (wide != f->name) continue;
    *found = true;
    return f->value == nullptr ? std::string() : kiv::codepage::Utf16ToAnsi(f->value);
  }
  return {};
}

win::DWORD SendFile(const std::filesystem::path& host, const SubstitutionContext& context) {
  kiv::UniqueFd fd(::open(host.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return kErrFieldFileOpen;
  char piece[kFilePiece];
  for (;;) {
    const ssize_t n = ::read(fd.get(), piece, sizeof piece);
    if (n < 0) return kErrFieldFileRead;
    if (n == 0) return 0;
    if (const win::DWORD code = context.send(std::string_view(piece, static_cast<std::size_t>(n)))) return code;
  }
}

}  // namespace

win::DWORD ApplyFormat(std::string_view format, std::string_view value, std::string& out) {
  bool converted = false;
  for (std::size_t i = 0; i < format.size();) {
    if (format[i] != '%') {
      out += format[i++];
      continue;
    }
    std::size_t j = i + 1;
    if (j < format.size() && format[j] == '%') {
      out += '%';
      i = j + 1;
      continue;
    }
    const bool left = j < format.size() && format[j] == '-';
    if (left) ++j;
    std::size_t width = 0, precision = std::string_view::npos;
    while (j < format.size() && Digit(format[j]) && width <= kMaxLineOut) width = width * 10 + (format[j++] - '0');
    while (j < format.size() && Digit(format[j])) ++j;  // a width that long fails below
    if (j < format.size() && format[j] == '.') {
      precision = 0;
      ++j;
      while (j < format.size() && Digit(format[j]) && precision <= kMaxLineOut)
        precision = precision * 10 + (format[j++] - '0');
      while (j < format.size() && Digit(format[j])) ++j;
    }
    if (j >= format.size() || format[j] != 's' || converted) return kQdPrtErrArgument;
    converted = true;
    std::string_view text = value.substr(0, std::min(precision, value.size()));
    // A cut never leaves the lead byte of a double-byte character behind.
    if (text.size() < value.size() && !text.empty()) {
      std::size_t k = 0, lastStart = 0;
      while (k < text.size()) {
        lastStart = k;
        k += kiv::codepage::IsLeadByte(static_cast<std::uint8_t>(text[k]), kiv::codepage::Ansi()) ? 2 : 1;
      }
      if (k > text.size()) text = text.substr(0, lastStart);
    }
    if (width > kMaxLineOut) return kErrLineTooLong;
    const std::size_t pad = width > text.size() ? width - text.size() : 0;
    if (!left) out.append(pad, ' ');
    out += text;
    if (left) out.append(pad, ' ');
    if (out.size() > kMaxLineOut) return kErrLineTooLong;
    i = j + 1;
  }
  return out.size() > kMaxLineOut ? kErrLineTooLong : 0;
}

win::DWORD SubstituteLine(std::string_view line, const SubstitutionContext& context, std::string& out) {
  out.clear();
  const std::string_view sep = context.separator;
  if (sep.empty()) {
    out.assign(line);
    return 0;
  }
  std::size_t pos = 0;
  for (;;) {
    const std::size_t open = line.find(sep, pos);
    const std::size_t close = open == std::string_view::npos ? open : line.find(sep, open + sep.size());
    if (close == std::string_view::npos) {
      out += line.substr(pos);
      break;
    }
    out += line.substr(pos, open - pos);
    std::string_view reference = line.substr(open + sep.size(), close - open - sep.size());
    pos = close + sep.size();

    std::string_view flags, name, format;
    bool hasFormat = false;
    const char fs = context.formatSeparator;
    if (!reference.empty() && reference.front() == fs) {
      const std::size_t end = reference.find(fs, 1);
      if (end != std::string_view::npos) {
        flags = reference.substr(1, end - 1);
        reference.remove_prefix(end + 1);
      }
    }
    const std::size_t formatAt = reference.find(fs);
    name = reference.substr(0, formatAt);
    if (formatAt != std::string_view::npos) {
      hasFormat = true;
      format = reference.substr(formatAt + 1);
    }

    std::string value;
    if (flags.find('v') != std::string_view::npos) {
      value.assign(name);
    } else {
      bool found = false;
      value = LookUp(name, context.fields, &found);
      if (!found) {
        out.clear();  // an unknown name: the line is not sent
        return 0;
      }
    }
    if (flags.find('s') != std::string_view::npos) {
      const auto file = FieldFile(value, context);
      if (!file) return kErrFieldFileMissing;
      std::error_code error;
      const auto size = std::filesystem::file_size(*file, error);
      if (error) return kErrFieldFileSize;
      value = std::to_string(size);
    } else if (flags.find('f') != std::string_view::npos) {
      const auto file = FieldFile(value, context);
      if (!file) return kErrFieldFileMissing;
      if (const win::DWORD code = context.send(out)) return code;
      out.clear();
      if (const win::DWORD code = SendFile(*file, context)) return code;
      continue;
    }
    if (hasFormat) {
      if (const win::DWORD code = ApplyFormat(format, value, out)) return code;
    } else {
      out += value;
    }
    if (out.size() > kMaxLineOut) return kErrLineTooLong;
  }
  return out.size() > kMaxLineOut ? kErrLineTooLong : 0;
}

}  // namespace qdprt
