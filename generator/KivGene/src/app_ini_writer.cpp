#include "kivgene/app_ini_writer.h"

#include <filesystem>

#include "kivgene/exit_codes.h"
#include "kivgene/paths.h"
#include "platform/files/files.h"
#include "platform/codepage/format.h"
#include "platform/machine/hostpath.h"
#include "platform/text/utf16le.h"

namespace kiv::gene {

void AppIniText::Line(std::u16string_view line) {
  text_ += line;
  text_ += u"\r\n";
}

void AppIniText::Header(std::u16string_view name) {
  text_ += u'[';
  text_ += name;
  text_ += u']';
  text_ += u"\r\n";
}

void AppIniText::Key(std::u16string_view key, std::u16string_view value) {
  text_ += key;
  text_ += u'=';
  text_ += value;
  text_ += u"\r\n";
}

void AppIniText::Numbered(int number, std::u16string_view value) {
  Key(kiv::text::Format(u"%02d", number), value);
}

std::string AppIniText::Bytes() const { return "\xFF\xFE" + kiv::utf16le::ToBytes(text_); }

std::int32_t KivGene_WriteAppIniFile(std::u16string_view windowsPath, const AppIniText& text) {
  // Written to a temporary file and renamed over the old one, so a failed run never leaves a
  // cut application INI that a terminal could be sent.
  const auto host = kiv::machine::Resolve(windowsPath);
  std::error_code ec;
  if (!host || !std::filesystem::is_directory(host->path.parent_path(), ec)) return kAppIniCreate;
  const win::DWORD attributes = win::GetFileAttributes(std::u16string(windowsPath).c_str());
  if (attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_READONLY) != 0)
    return kAppIniCreate;  // as CREATE_ALWAYS over a read-only file
  return kiv::files::WriteAllAtomic(host->path, text.Bytes()) ? kOk : kAppIniWrite;
}

std::int32_t KivGene_WriteAppIni(const CKivSheet& sheet, const AppIniText& text) {
  const std::u16string folder = AppIniFolder();
  if (win::GetFileAttributes(folder.c_str()) == win::INVALID_FILE_ATTRIBUTES) win::CreateDirectory(folder.c_str(), nullptr);
  return KivGene_WriteAppIniFile(JoinPath(folder, {sheet.name + u".ini"}), text);
}

}  // namespace kiv::gene
