#include "kivgene/app_ini_writer.h"

#include <filesystem>

#include "kivgene/exit_codes.h"
#include "kivgene/output_file.h"
#include "kivgene/trace.h"
#include "kivgene/paths.h"
#include "platform/files/files.h"
#include "platform/codepage/format.h"
#include "platform/machine/hostpath.h"
#include "platform/text/utf16le.h"

namespace kiv::gene {

void AppIniText::Note(std::u16string_view key, std::size_t length) {
  if (length > kTerminalLineLimit && !overlong_) overlong_ = std::u16string(key.substr(0, 64));
}

void AppIniText::Line(std::u16string_view line) {
  Note(line.substr(0, line.find(u'=')), line.size());
  text_ += line;
  text_ += u"\r\n";
}

void AppIniText::Header(std::u16string_view name) {
  Note(u"[" + std::u16string(name) + u"]", name.size() + 2);
  text_ += u'[';
  text_ += name;
  text_ += u']';
  text_ += u"\r\n";
}

void AppIniText::Key(std::u16string_view key, std::u16string_view value) {
  Note(key, key.size() + 1 + value.size());
  text_ += key;
  text_ += u'=';
  text_ += value;
  text_ += u"\r\n";
}

void AppIniText::Numbered(int number, std::u16string_view value) {
  Key(kiv::text::Format(u"%02d", number), value);
}

std::string AppIniText::Bytes() const { return "\xFF\xFE" + kiv::utf16le::ToBytes(text_); }

namespace {

// A line the terminal would cut fails the file's write: the trace names its key.
bool Fits(const AppIniText& text, std::u16string_view windowsPath) {
  if (!text.Overlong()) return true;
  KIVGENE_TRACE_LINE(u" : %s: the line of %s is longer than the %u characters a terminal reads",
                     std::u16string(windowsPath).c_str(), text.Overlong()->c_str(),
                     static_cast<unsigned>(kTerminalLineLimit));
  return false;
}

}  // namespace

std::int32_t WriteIniText(const std::u16string& windowsPath, const AppIniText& text, std::int32_t createError,
                          std::int32_t writeError) {
  if (!Fits(text, windowsPath)) return writeError;
  return WriteOutputFile(windowsPath, text.Bytes(), createError, writeError);
}

std::int32_t KivGene_WriteAppIniFile(std::u16string_view windowsPath, const AppIniText& text) {
  if (!Fits(text, windowsPath)) return kAppIniWrite;
  // Written to a temporary file and renamed over the old one, so a failed run never leaves a
  // cut application INI that a terminal could be sent. A file that cannot be made (a missing
  // folder, a name the file system refuses, a read-only file, a path longer than MAX_PATH
  // allows) is a create failure.
  if (!FitsPathLimit(windowsPath)) return kAppIniCreate;
  const auto host = kiv::machine::Resolve(windowsPath);
  kiv::files::AtomicFile file;
  if (!host || host->isRoot || !file.Create(host->path)) return kAppIniCreate;
  return file.Commit(text.Bytes()) ? kOk : kAppIniWrite;
}

std::int32_t KivGene_WriteAppIni(const CKivSheet& sheet, const AppIniText& text) {
  const std::u16string folder = AppIniFolder();
  if (win::GetFileAttributes(folder.c_str()) == win::INVALID_FILE_ATTRIBUTES) win::CreateDirectory(folder.c_str(), nullptr);
  return KivGene_WriteAppIniFile(JoinPath(folder, {sheet.name + u".ini"}), text);
}

}  // namespace kiv::gene
