#include <gtest/gtest.h>

#include <array>
#include <string>

#include "common/csv.h"
#include "kivapp/kiv_ini.h"
#include "kivapp/sys_func.h"
#include "terminal_fixture.h"

namespace kiv::app {
namespace {

// The data-send argument of the menu form as the generator writes it (its golden file), read
// the way the menu builds the send program's command line: the form's reader takes one pair of
// quotes off, the CSV fields lose their quoting, "$" fields become the terminal's values, and
// the fields are joined with nothing between them.
class DataSendArgument : public testing::TerminalTest {};

TEST_F(DataSendArgument, ReadsBackToTheSendCommandLine) {
  WriteGeneratorGolden("chain/generated_ini/Shop/9/_MenuFrm.ini", "INI/_MenuFrm.ini");
  WriteUtf16("SYSINI/_System.ini", u"[INFO]\r\nGROUP=003\r\nTERM=017\r\n");

  CKivIni form;
  ASSERT_EQ(form.Open(u"\\KIV\\INI\\_MenuFrm.ini"), 1);
  ASSERT_GE(form.MoveSection(u"DATASEND"), 0);
  std::u16string argument;
  ASSERT_GT(form.GetValue(u"ARG", u"", argument), 0);

  std::array<char16_t, 1024> buffer{};
  ASSERT_LT(argument.size(), buffer.size());
  std::copy(argument.begin(), argument.end(), buffer.begin());
  char16_t* cursor = buffer.data();
  std::u16string commandLine;
  for (const char16_t* field = kiv::cmn::Kiv_CsvGetFldText(&cursor); *field != u'\0';
       field = kiv::cmn::Kiv_CsvGetFldText(&cursor)) {
    commandLine += field[0] == u'$' ? Kiv_GetSysFunc(field, nullptr) : std::u16string(field);
  }
  EXPECT_EQ(commandLine, u"/Y={USB,,} /T \"003_017\" \"C:\\Kiv\\VUVUDUZ\"");
}

}  // namespace
}  // namespace kiv::app
