#include "kivapp/kiv_msg.h"

#include <array>

#include "common/profile_reader.h"
#include "kivapp/terminal_folders.h"
#include "platform/codepage/format.h"
#include "text_items.h"

namespace kiv::app {
namespace {

constexpr std::int32_t kMessageCapacity = 1024;

}  // namespace

std::u16string KivMsg_GetMsg(std::int32_t number) {
  std::u16string path = SiblingFile(u"INI", u"_Msg.ini");
  std::u16string fallback;
  if (!FileExists(path)) {
    path = ProgramFolder() + u"\\_Msg.ini";
    if (!FileExists(path)) {
      fallback = kiv::text::Format(u"%s[%d]\r\n%s", u"Message File Not Found", number, path.c_str());
    }
  }
  if (fallback.empty()) fallback = kiv::text::Format(u"%s[%d]", u"Message Not Found", number);
  std::array<char16_t, kMessageCapacity> text{};
  const std::u16string key = kiv::text::Format(u"%d", number);
  kiv::cmn::GetPrivateProfileString(u"MESSAGE", key.c_str(), text.data(), kMessageCapacity, fallback.c_str(),
                                    path.c_str());
  return ExpandLineBreaks(text.data());
}

std::u16string KivMsg_Unreadable(std::u16string_view line) {
  return KivMsg_GetMsg(kDefinitionUnreadable) + u"\r\n" + std::u16string(line);
}

}  // namespace kiv::app
