// Prints a message of the program folder's language folder, as the PC programs fetch them:
// lang_child am|dm <number>. The test copies it into a machine so that its folder is there.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/lang.h"
#include "platform/text/text.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string_view kind = argv[1];
  const auto number = static_cast<std::int32_t>(std::strtol(argv[2], nullptr, 10));
  const std::u16string text = kind == "am"   ? kiv::cmn::KivCmnPC_GetAppManLangMsg(number)
                              : kind == "dm" ? kiv::cmn::KivCmnPC_GetVuvuDuzLangMsg(number)
                                             : kiv::cmn::KivCmnPC_GetLangMsgW(number, u"KivMsgAM.ini", nullptr);
  const std::string utf8 = kiv::text::Utf16ToUtf8(text);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  return 0;
}
