#include "setup/setup_log.h"

#include "platform/base/handles.h"
#include "platform/clock/systemtime.h"
#include "platform/codepage/format.h"
#include "platform/files/files.h"
#include "platform/text/utf16le.h"

namespace kiv::setup {

void SetupLog::Line(std::u16string_view message) {
  win::SYSTEMTIME now{};
  win::GetLocalTime(&now);
  std::u16string line = kiv::text::Format(u"%02d:%02d:%02d ", now.wHour, now.wMinute, now.wSecond);
  line += message;
  line += u"\r\n";
  std::string bytes = started_ ? std::string() : std::string("\xFF\xFE", 2);
  bytes += kiv::utf16le::ToBytes(line);

  const win::HANDLE file = win::CreateFile(path_.c_str(), win::GENERIC_WRITE, 0, nullptr,
                                           started_ ? win::OPEN_ALWAYS : win::CREATE_ALWAYS, win::FILE_ATTRIBUTE_NORMAL, 0);
  if (file == win::INVALID_HANDLE_VALUE) return;
  started_ = true;
  win::SetFilePointer(file, 0, nullptr, win::FILE_END);
  win::DWORD written = 0;
  win::WriteFile(file, bytes.data(), static_cast<win::DWORD>(bytes.size()), &written, nullptr);
  win::CloseHandle(file);
}

}  // namespace kiv::setup
