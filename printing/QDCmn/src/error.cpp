// The family's last error and the lookup of its message texts.
#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "output.h"
#include "platform/codepage/codepage.h"
#include "platform/codepage/format.h"
#include "platform/machine/hostpath.h"
#include "qdcmn/qdcmn.h"

namespace qdcmn {
namespace {

// The system message file, in the family's folder under the terminal's program files.
constexpr char16_t kSystemMessageFile[] = u"\\Program Files\\NELVO\\QDSYS\\QDERRMSG.TXT";
constexpr int kDefaultTextSize = 24;  // "no message.(0x%08x)" and its terminator

std::atomic<win::DWORD> lastError{0};
std::mutex pathLock;
std::u16string applicationMessageFile;

bool IsFamilyCode(win::DWORD code) {
  const win::DWORD facility = (code >> 16) & 0x1FFF;
  return facility >= 128 && facility <= 1023;
}

std::u16string MessageFileFor(win::DWORD code) {
  if (IsFamilyCode(code)) return kSystemMessageFile;
  std::lock_guard lock(pathLock);
  return applicationMessageFile;
}

std::optional<win::DWORD> HexCode(std::string_view field) {
  if (field.size() != 8) return std::nullopt;
  win::DWORD value = 0;
  for (const char c : field) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return std::nullopt;
    value = value << 4 | static_cast<win::DWORD>(digit);
  }
  return value;
}

}  // namespace

win::BOOL Put(char16_t* buffer, std::u16string_view text) {
  if (buffer == nullptr) return 1;
  if (text.size() >= static_cast<std::size_t>(kQdTextMax)) {
    buffer[0] = 0;
    return Refuse();
  }
  text.copy(buffer, text.size());
  buffer[text.size()] = 0;
  return 1;
}

// The message text of a code: lines of 8 hex digits, one separator and the text in the system
// code page. Nothing when the file cannot be read; an empty optional text when the code is absent.
struct Lookup {
  bool readable = false;
  std::optional<std::u16string> text;
};

Lookup FindMessage(win::DWORD code) {
  Lookup result;
  const std::u16string path = MessageFileFor(code);
  if (path.empty()) return result;
  const auto host = kiv::machine::ToHostPath(path);
  if (!host) return result;
  std::ifstream in(*host, std::ios::binary);
  if (!in) return result;
  result.readable = true;
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() < 9 || HexCode(std::string_view(line).substr(0, 8)) != code) continue;
    std::string_view text = std::string_view(line).substr(9);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    result.text = kiv::codepage::AnsiToUtf16(text);
    return result;
  }
  if (in.bad()) result.readable = false;
  return result;
}

}  // namespace qdcmn

using namespace qdcmn;

extern "C" {

win::BOOL QDError_SetError(win::DWORD code) {
  lastError = code;
  return 1;
}

win::DWORD QDError_GetError() { return lastError; }

win::BOOL QDError_SetMessageFile(const char16_t* path) {
  const std::u16string_view text = View(path);
  if (text.size() >= static_cast<std::size_t>(kQdMessagePathMax)) return Refuse();
  std::lock_guard lock(pathLock);
  applicationMessageFile.assign(text);
  return 1;
}

int QDError_GetMessage(win::DWORD code, char16_t* buffer, int size) {
  const bool fill = buffer != nullptr && size > 0;
  if (fill) kiv::text::FormatInto(buffer, static_cast<std::size_t>(size), u"no message.(0x%08x)", code);
  const Lookup lookup = FindMessage(code);
  if (!lookup.readable) return -1;
  if (!lookup.text) return fill ? kDefaultTextSize - 2 : kDefaultTextSize;
  const int needed = static_cast<int>(lookup.text->size()) + 1;
  if (!fill) return needed;
  const std::size_t copied = std::min<std::size_t>(lookup.text->size(), static_cast<std::size_t>(size) - 1);
  lookup.text->copy(buffer, copied);
  buffer[copied] = 0;
  return needed <= size ? 0 : needed;
}

}  // extern "C"
