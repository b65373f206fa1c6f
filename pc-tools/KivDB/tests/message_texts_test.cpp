// The message file the system ships has a text for every number the data server logs, shows in
// the navigator's messages or puts in a reply (a terminal shows it in its box), read as the
// server reads it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "common/lang.h"
#include "db_fixture.h"
#include "kivdb/message_numbers.h"

namespace kiv::db::testing {
namespace {

class MessageTexts : public DbTest {};

TEST_F(MessageTexts, EveryNumberOfTheServerHasItsTextInTheShippedFile) {
  std::ifstream in(std::filesystem::path(std::getenv("KIV_SOURCE_DIR")) / "examples/system/VUVUDUZ/en/KivMsgDM.ini",
                   std::ios::binary);
  MakeFile("C/Kiv/VUVUDUZ/en/KivMsgDM.ini", std::string(std::istreambuf_iterator<char>(in), {}));
  for (const std::int32_t number : kKivDBMessageNumbers) {
    const std::u16string text = kiv::cmn::KivCmnPC_GetLangMsgW(number, u"KivMsgDM.ini", u"C:\\Kiv\\VUVUDUZ");
    EXPECT_FALSE(text.empty()) << number;
    EXPECT_EQ(text.find(u"Not Found"), std::u16string::npos) << number << ": " << U8(text);
  }
  // A text that goes around a number keeps the blanks that part it from the number.
  EXPECT_EQ(kiv::cmn::KivCmnPC_GetLangMsgW(8010, u"KivMsgDM.ini", u"C:\\Kiv\\VUVUDUZ").front(), u' ');
}

}  // namespace
}  // namespace kiv::db::testing
