// The example's message file on a terminal: every message number the menu can show, and every
// exit code of the PC's upload programs (which the menu shows as a message number when the
// data-send program passes it on), has its text, read as the menu reads it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kivapp/kiv_msg.h"
#include "kivdbcmd_app.h"
#include "kivflink_app.h"
#include "kivlink/upload_relay.h"
#include "platform/text/text.h"
#include "terminal_fixture.h"

namespace kiv::app {
namespace {

class ExampleMessages : public testing::TerminalTest {};

TEST_F(ExampleMessages, EveryNumberTheMenuAndItsSendProgramsShowHasItsText) {
  const char* source = std::getenv("KIV_SOURCE_DIR");
  std::ifstream in(std::filesystem::path(source != nullptr ? source : KIV_SOURCE_DIR_DEFAULT) /
                       "examples/system/GENEMAN/9/en/INI/_Msg.ini",
                   std::ios::binary);
  WriteBytes("INI/_Msg.ini", std::string(std::istreambuf_iterator<char>(in), {}));

  struct Shown {
    const char* by;
    std::int32_t number;
  };
  const Shown shown[] = {
      // The menu: its boxes, questions, send window texts and send button captions.
      {"menu", 0},
      {"menu", 10001},
      {"menu", 10002},
      {"menu", 10003},
      {"menu", 10004},
      {"menu", 10005},
      {"menu", 10006},
      {"menu", 10007},
      {"menu", 10008},
      {"menu", 10009},
      {"menu", 10010},
      {"menu", 10011},
      {"menu", 10012},
      {"menu", 10013},
      {"menu", 10014},
      {"menu", 10015},
      {"menu", 10016},
      {"menu", 10017},
      {"menu", 10018},
      {"menu", 10019},
      // The PC's upload trigger, and the codes it passes on from the link program's relay and
      // the data server's trigger.
      {"KivFLink", static_cast<std::int32_t>(kiv::flink::kTooFewArguments)},
      {"KivFLink", static_cast<std::int32_t>(kiv::flink::kNotUpload)},
      {"KivFLink", static_cast<std::int32_t>(kiv::flink::kNoLinkProgram)},
      {"KivLink", static_cast<std::int32_t>(kiv::link::kDbCmdNotStarted)},
      {"KivDBCmd", static_cast<std::int32_t>(kiv::dbcmd::kNoArgument)},
      {"KivDBCmd", static_cast<std::int32_t>(kiv::dbcmd::kNoDataServer)},
  };
  for (const Shown& s : shown) {
    const std::string text = kiv::text::Utf16ToUtf8(KivMsg_GetMsg(s.number));
    EXPECT_FALSE(text.empty()) << s.by << " " << s.number;
    EXPECT_EQ(text.find("Not Found"), std::string::npos) << s.by << " " << s.number << ": " << text;
  }
}

}  // namespace
}  // namespace kiv::app
