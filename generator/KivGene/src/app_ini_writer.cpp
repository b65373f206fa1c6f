#include "kivgene/app_ini_writer.h"

#include "kivgene/exit_codes.h"
#include "kivgene/paths.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/handles.h"
#include "platform/utf16le.h"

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
  const std::u16string path(windowsPath);
  const win::HANDLE file =
      win::CreateFile(path.c_str(), win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS, win::FILE_ATTRIBUTE_NORMAL, 0);
  if (file == win::INVALID_HANDLE_VALUE) return kAppIniCreate;
  const std::string bytes = text.Bytes();
  win::DWORD written = 0;
  const bool wrote = win::WriteFile(file, bytes.data(), static_cast<win::DWORD>(bytes.size()), &written, nullptr) != 0 &&
                     written == bytes.size();
  const bool closed = win::CloseHandle(file) != 0;
  return wrote && closed ? kOk : kAppIniWrite;
}

std::int32_t KivGene_WriteAppIni(const CKivSheet& sheet, const AppIniText& text) {
  const std::u16string folder = AppIniFolder();
  if (win::GetFileAttributes(folder.c_str()) == win::INVALID_FILE_ATTRIBUTES) win::CreateDirectory(folder.c_str(), nullptr);
  return KivGene_WriteAppIniFile(JoinPath(folder, {sheet.name + u".ini"}), text);
}

}  // namespace kiv::gene
