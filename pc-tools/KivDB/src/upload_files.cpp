#include "kivdb/upload_files.h"

#include <fstream>
#include <iterator>

#include "platform/codepage/codepage.h"
#include "platform/machine/hostpath.h"
#include "platform/profile/profile.h"
#include "platform/text/text.h"

namespace kiv::db {
namespace {

constexpr std::array<const char16_t*, 4> kArgKeys{u"ARG1", u"ARG2", u"ARG3", u"ARG4"};

// One value of [DATA]; a value of more than limit characters sets `overlong`.
std::u16string HeaderValue(const std::u16string& path, const char16_t* key, std::size_t limit,
                           std::u16string& overlong) {
  // One character more than the limit tells a value that fits from one that was cut.
  std::u16string value(limit + 2, u'\0');
  const win::DWORD length = win::GetPrivateProfileString(u"DATA", key, u"", value.data(),
                                                         static_cast<win::DWORD>(value.size()), path.c_str());
  value.resize(length);
  if (value.size() > limit) {
    if (overlong.empty()) overlong = key;
    value.clear();
  }
  return value;
}

void DropLineEnd(std::u16string& line) {
  if (!line.empty() && line.back() == u'\n') line.pop_back();
  if (!line.empty() && line.back() == u'\r') line.pop_back();
}

}  // namespace

std::size_t HeaderValueLimit(std::u16string_view cmd) {
  return cmd == u"ODBC_SELECT_EXEC_W" ? kSelectExecValueChars : kHeaderValueChars;
}

UploadHeader ReadUploadHeader(const std::u16string& path) {
  UploadHeader header;
  header.end = static_cast<std::int32_t>(win::GetPrivateProfileInt(u"DATA", u"END", 0, path.c_str()));
  if (header.end == 0) return header;
  // CMD is compared whole: a longer one names no command.
  header.cmd = HeaderValue(path, u"CMD", kSelectExecValueChars, header.overlong);
  const std::size_t limit = HeaderValueLimit(header.cmd);
  for (std::size_t i = 0; i < kArgKeys.size(); ++i) header.args[i] = HeaderValue(path, kArgKeys[i], limit, header.overlong);
  return header;
}

std::vector<std::u16string> SplitUploadRecords(std::string_view bytes, RecordForm form) {
  std::vector<std::u16string> records;
  std::u16string line;
  const auto take = [&] {
    DropLineEnd(line);
    records.push_back(std::move(line));
    line.clear();
  };
  const bool wide = form == RecordForm::WideOrBytes && bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                    static_cast<unsigned char>(bytes[1]) == 0xFE;
  if (wide) {
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                  static_cast<unsigned char>(bytes[i + 1]) << 8);
      line += unit;
      if (unit == u'\n') take();
    }
    if (!line.empty()) take();
    return records;
  }
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view raw = bytes.substr(start, end - start);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    if (form == RecordForm::Ansi) {
      line = kiv::codepage::AnsiToUtf16(raw);
    } else {
      line.resize(raw.size());
      for (std::size_t i = 0; i < raw.size(); ++i) line[i] = static_cast<unsigned char>(raw[i]);
    }
    records.push_back(std::move(line));
    line.clear();
    start = next;
  }
  return records;
}

bool ReadUploadRecords(const std::u16string& path, RecordForm form, std::vector<std::u16string>& records) {
  records.clear();
  const auto host = kiv::machine::ToHostPath(path);
  if (!host) return false;
  std::ifstream in(*host, std::ios::binary);
  if (!in) return false;
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return false;
  records = SplitUploadRecords(bytes, form);
  return true;
}

}  // namespace kiv::db
