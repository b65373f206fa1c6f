#include "kivgene/script_text.h"

#include "platform/codepage/codepage.h"

namespace kiv::gene {

void ScriptText::Quoted(std::u16string_view path) {
  for (const char16_t c : path) {
    if (c == u'"' || c < 0x20) writable_ = false;
  }
  text_ += u'"';
  text_ += path;
  text_ += u'"';
}

void ScriptText::Delete(std::u16string_view pattern) {
  text_ += u"/DO ";
  Quoted(pattern);
  text_ += u"\r\n";
}

void ScriptText::Send(std::u16string_view files, std::u16string_view folder) {
  text_ += u"/SO ";
  Quoted(files);
  text_ += u' ';
  Quoted(folder);
  text_ += u"\r\n";
}

void ScriptText::Command(std::u16string_view command) {
  text_ += command;
  text_ += u"\r\n";
}

std::optional<std::string> ScriptText::Bytes(LastLineEnd last) const {
  if (!writable_) return std::nullopt;
  std::u16string_view text = text_;
  if (last == LastLineEnd::Dropped && text.ends_with(u"\r\n")) text.remove_suffix(2);
  bool lossy = false;
  std::string bytes = kiv::codepage::Utf16ToAnsi(text, &lossy);
  if (lossy) return std::nullopt;
  return bytes;
}

std::u16string JoinScriptPath(std::u16string_view folder, std::u16string_view name) {
  std::u16string path(folder);
  if (path.empty() || path.back() != u'\\') path += u'\\';
  path += name;
  return path;
}

}  // namespace kiv::gene
