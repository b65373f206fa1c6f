#include "kivdb/upload_files.h"

#include <algorithm>
#include <fstream>

#include "platform/codepage/codepage.h"
#include "platform/machine/hostpath.h"
#include "platform/profile/profile.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"

namespace kiv::db {
namespace {

constexpr std::array<const char16_t*, 4> kArgKeys{u"ARG1", u"ARG2", u"ARG3", u"ARG4"};

// One value of [DATA]; a value of more than limit characters sets `overlong`.
std::u16string HeaderValue(const kiv::profile::Snapshot& header, const char16_t* key, std::size_t limit,
                           std::u16string& overlong) {
  // One character more than the limit tells a value that fits from one that was cut.
  std::u16string value(limit + 2, u'\0');
  const win::DWORD length = header.GetString(u"DATA", key, u"", value.data(), static_cast<win::DWORD>(value.size()));
  value.resize(length);
  if (value.size() > limit) {
    if (overlong.empty()) overlong = key;
    value.clear();
  }
  return value;
}

}  // namespace

std::size_t HeaderValueLimit(std::u16string_view cmd) {
  return cmd == u"ODBC_SELECT_EXEC_W" ? kSelectExecValueChars : kHeaderValueChars;
}

UploadHeader ReadUploadHeader(const std::u16string& path) {
  UploadHeader header;
  // The terminal's header does not change under the upload: read once, each key as the
  // profile functions read it.
  const kiv::profile::Snapshot file = kiv::profile::Snapshot::Read(path.c_str());
  std::array<char16_t, 64> end{};
  const win::DWORD endLength = file.GetString(u"DATA", u"END", u"", end.data(), static_cast<win::DWORD>(end.size()));
  if (endLength + 1 >= end.size()) {
    // A value this long may have been cut: read as GetPrivateProfileInt reads it.
    header.end = static_cast<std::int32_t>(win::GetPrivateProfileInt(u"DATA", u"END", 0, path.c_str()));
  } else if (endLength > 0) {
    header.end = kiv::text::ParseLong(std::u16string_view(end.data(), endLength));
  }
  if (header.end == 0) return header;
  // CMD is compared whole: a longer one names no command.
  header.cmd = HeaderValue(file, u"CMD", kSelectExecValueChars, header.overlong);
  const std::size_t limit = HeaderValueLimit(header.cmd);
  for (std::size_t i = 0; i < kArgKeys.size(); ++i) header.args[i] = HeaderValue(file, kArgKeys[i], limit, header.overlong);
  return header;
}

UploadRecords SplitUploadRecords(std::string_view bytes, RecordForm form) {
  UploadRecords records;
  std::u16string& text = records.Text();
  const bool wide = form == RecordForm::WideOrBytes && bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                    static_cast<unsigned char>(bytes[1]) == 0xFE;
  if (wide) {
    const std::u16string all = kiv::utf16le::FromBytes(bytes.substr(2));
    text.reserve(all.size());
    for (std::size_t start = 0; start < all.size();) {
      const std::size_t feed = all.find(u'\n', start);
      std::size_t end = feed == std::u16string::npos ? all.size() : feed;
      // A CR before the line feed (or at the very end) is part of the line end.
      const std::size_t kept = end > start && all[end - 1] == u'\r' ? end - 1 : end;
      text.append(all, start, kept - start);
      records.End();
      start = end + 1;
    }
    return records;
  }
  if (form == RecordForm::WideOrBytes) text.reserve(bytes.size());
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view raw = bytes.substr(start, end - start);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    if (form == RecordForm::Ansi) {
      text += kiv::codepage::AnsiToUtf16(raw);
    } else {
      const std::size_t at = text.size();
      text.resize(at + raw.size());
      std::transform(raw.begin(), raw.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                     [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
    }
    records.End();
    start = next;
  }
  return records;
}

bool ReadFileBytes(const std::u16string& path, std::string& bytes) {
  bytes.clear();
  const auto host = kiv::machine::ToHostPath(path);
  if (!host) return false;
  std::ifstream in(*host, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size > 0) {
    bytes.resize(static_cast<std::size_t>(size));
    in.read(bytes.data(), size);
    bytes.resize(static_cast<std::size_t>(in.gcount()));
  }
  return !in.bad();
}

namespace {

bool StartsWide(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE;
}

}  // namespace

bool EndsWhole(std::string_view bytes, bool wide) {
  if (!wide) return bytes.empty() || bytes.back() == '\n';
  if (bytes.size() % 2 != 0) return false;
  return bytes.size() <= 2 || (bytes[bytes.size() - 2] == '\n' && bytes.back() == '\0');
}

DataFileRead ReadUploadRecords(const std::u16string& path, RecordForm form, UploadRecords& records,
                               std::string* keep) {
  records = {};
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) return DataFileRead::Unreadable;
  if (!EndsWhole(bytes, form == RecordForm::WideOrBytes && StartsWide(bytes))) return DataFileRead::Torn;
  records = SplitUploadRecords(bytes, form);
  if (keep != nullptr) *keep = std::move(bytes);
  return DataFileRead::Read;
}

DataFileRead CheckDataFileWhole(const std::u16string& path, bool wide, std::string* keep) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) return DataFileRead::Unreadable;
  if (!EndsWhole(bytes, wide)) return DataFileRead::Torn;
  if (keep != nullptr) *keep = std::move(bytes);
  return DataFileRead::Read;
}

}  // namespace kiv::db
