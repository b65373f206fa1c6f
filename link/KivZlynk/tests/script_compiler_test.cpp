/*
 * Checks how ParseScript turns a line of slash commands into the steps of a StepList, and how that
 * list is stored and walked. A line goes in with a fixed context, its steps are appended to the
 * list, and the tests read them back with TakeStep and SkipStep. Further tables cover the lines
 * that are refused, the length limits, and the status record that compiling fills in on the side.
 * A list keeps what earlier calls appended, so tests that need an empty one create or clear it
 * first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivzlynk/link_errors.h"
#include "kivzlynk/script_compiler.h"
#include "kivzlynk/script_tokens.h"
#include "kivzlynk/zly_constants.h"

namespace kiv::zly {
namespace {

using Steps = std::vector<std::string>;

// The PC's clock is fixed so that "/T" steps can be compared.
ScriptContext Context(std::string_view workDirectory = "C:\\work") {
  ScriptContext c;
  c.workDirectory = workDirectory;
  // SYSTEMTIME has the day of the week between month and day, so this is Friday, 31 May 2024,
  // 13:05:00, the time expected in the "TC" steps.
  c.now = [] { return win::SYSTEMTIME{2024, 5, 5, 31, 13, 5, 0, 0}; };
  return c;
}

Steps Split(const StepList& list) {
  Steps steps;
  for (std::size_t pos = 0; pos < list.Text().size(); pos = list.SkipStep(pos)) steps.push_back(list.TakeStep(pos).value_or("<none>"));
  return steps;
}

struct CompileCase {
  std::string line;
  // In a step, "::" stands between names of one list and "##" before the destination: two sources
  // and a folder give "R \Flash\*.dat::\Flash\b.dat##C:\in". Send and receive lines with the U
  // flag give two steps, first one with V in front and without U and O, then the transfer itself.
  Steps steps;
};

class ScriptLines : public testing::TestWithParam<CompileCase> {};

TEST_P(ScriptLines, CompileToTheirSteps) {
  StepList list;
  // Asserted first, because the steps of a refused line say nothing about the compiler.
  ASSERT_EQ(ParseScript(GetParam().line, Context(), list), kNormalEnding) << GetParam().line;
  EXPECT_EQ(Split(list), GetParam().steps) << GetParam().line;
}

// Points the cases turn on: one closing separator is cut from a destination, unless its 0x5C is
// the second byte of a double-byte character. Unquoted /P text runs to the end of the line and
// swallows a later "/B", while quoted text ends at its quote. /X fills missing values with 0,
// FFFFFFFF and FFFFFF; ParseDateText reads that date as 0 and ParseTimeText answers that time with
// kNoTimeText. /T uses the clock for both parts unless a date is given, and then only for a
// missing time.
INSTANTIATE_TEST_SUITE_P(
    Examples, ScriptLines,
    testing::Values(
        CompileCase{R"(/SO C:\a.txt \work)", {R"(SO C:\a.txt##\work)"}},
        CompileCase{R"(/SRUO "C:\my dir\*.txt" "\")", {R"(VSR C:\my dir\*.txt##)", R"(SRUO C:\my dir\*.txt##)"}},
        CompileCase{R"(/SOUR a b)", {R"(VSR a##b)", R"(SRUO a##b)"}},  // flags written in any order
        CompileCase{R"(/SU a.txt \x)", {R"(VS a.txt##\x)", R"(SU a.txt##\x)"}},
        CompileCase{R"(/R \Flash\*.dat \Flash\b.dat C:\in\)", {R"(R \Flash\*.dat::\Flash\b.dat##C:\in)"}},
        CompileCase{R"(/RR \x\*.* C:\y)", {R"(RW \x\*.*##C:\y)"}},
        CompileCase{R"(/RU \t\*.dat C:\in)", {R"(VR \t\*.dat##C:\in)", R"(RU \t\*.dat##C:\in)"}},
        CompileCase{R"(/S "a b.txt" \x)", {R"(S a b.txt##\x)"}},
        CompileCase{"/S a.txt\t\\x", {"S a.txt\t\\x"}},  // a tab belongs to an unquoted name
        CompileCase{R"(/S a.txt)", {R"(S a.txt)"}},      // refused when it runs, not here
        CompileCase{"/SO a \\x\x81\\", {"SO a##\\x\x81\\"}},  // second byte of a double-byte character
        CompileCase{"/SO a \\d\xE9\x5C", {"SO a##\\d\xE9\x5C"}},  // lead bytes 0xE0-0xFC too (code page 932)
        CompileCase{"/SO a \\d\xE9\x5C\\", {"SO a##\\d\xE9\x5C"}},
        CompileCase{"/D \\d\xE9\x5C/B", {"D \\d\xE9\x5C", "G "}},
        CompileCase{R"(/AR a.txt b.txt)", {R"(RA a.txt::b.txt)"}},
        CompileCase{R"(/AS a.txt b.txt)", {R"(A a.txt::b.txt)"}},
        CompileCase{R"(/A a.txt)", {R"(A a.txt)"}},
        CompileCase{R"(/DOR \a.txt \b.txt)", {R"(DRO \a.txt::\b.txt)"}},
        CompileCase{R"(/DX \a.txt)", {R"(D \a.txt)"}},
        CompileCase{R"(/D \a.txt "\b c.txt")", {R"(D \a.txt::\b c.txt)"}},  // no name before a quote is lost
        CompileCase{R"(/D "\b c.txt" \a.txt)", {R"(D \b c.txt::\a.txt)"}},
        CompileCase{R"(/N \a.txt \b.txt)", {R"(M \a.txt::\b.txt)"}},
        CompileCase{R"(/I A:)", {R"(C A:)"}},
        CompileCase{R"(/I c:)", {R"(C c:)"}},
        CompileCase{R"(/I \a.txt)", {R"(VG \a.txt)"}},
        CompileCase{R"(/I "\my dir\*.txt")", {R"(VG \my dir\*.txt)"}},
        CompileCase{R"(/X \a.txt)", {R"(U 0 FFFFFFFF $ FFFFFF Z \a.txt)"}},
        CompileCase{R"(/XHR \a.txt 10 03:04:05)", {R"(U 10 FFFFFFFF $ 03:04:05 HR \a.txt)"}},
        CompileCase{R"(/X "\my dir\a.txt" 10)", {R"(U 10 FFFFFFFF $ FFFFFF Z \my dir\a.txt)"}},
        CompileCase{R"(/XHR \data\a.txt 120 2024-05-31 13:05:00)", {R"(U 120 2024-05-31 $ 13:05:00 HR \data\a.txt)"}},
        CompileCase{R"(/XA \a 2024-05-31 13:05:00)", {R"(U 0 2024-05-31 $ 13:05:00 A \a)"}},
        CompileCase{R"(/X \a 2024-05-31 junk)", {R"(U 0 2024-05-31 $ FFFFFF Z \a)"}},
        CompileCase{R"(/X \a 13:05:00 99)", {R"(U 0 FFFFFFFF $ 13:05:00 Z \a)"}},
        CompileCase{R"(/B)", {"G "}},
        CompileCase{R"(/b anything)", {"G "}},
        CompileCase{R"(/B /P hi)", {"G ", "P hi"}},
        CompileCase{R"(/P hello world)", {"P hello world"}},
        CompileCase{R"(/P hello /B)", {"P hello /B"}},
        CompileCase{R"(/P "a b" /B)", {"P a b", "G "}},
        CompileCase{R"(/P done//)", {"P done", "E "}},  // a script file's last line with the appended end
        CompileCase{R"(/B /P done//)", {"G ", "P done", "E "}},
        CompileCase{R"(/T)", {"TC 2024-05-31$13:05:00"}},
        CompileCase{R"(/T 03:04:05 )", {"TC 2024-05-31$13:05:00"}},
        CompileCase{R"(/T 2024-01-02 03:04:05)", {"T 2024-01-02$03:04:05"}},
        CompileCase{R"(/T 2024-01-02 )", {"T 2024-01-02$13:05:00"}},
        CompileCase{R"(/T 2024-01-02 03:04:05 /T)", {"T 2024-01-02$03:04:05", "TC 2024-05-31$13:05:00"}},
        CompileCase{R"(/C notepad.exe /p x.txt)", {"B notepad.exe /p x.txt"}},
        CompileCase{R"(/C prog.exe a//)", {"B prog.exe a", "E "}},
        CompileCase{R"(/B /C prog.exe /B)", {"G ", "B prog.exe ", "G "}},
        CompileCase{R"(/F b:)", {"EF B"}},
        CompileCase{R"(/K "\App\My Data" /B)", {"K \\App\\My Data", "G "}},
        CompileCase{R"(/Q BACKLIGHT /B)", {"Q BACKLIGHT", "G "}},
        CompileCase{R"(/q HCOPY "\Temp\my screen.bmp")", {"Q HCOPY::\\Temp\\my screen.bmp"}},
        CompileCase{R"(//)", {"E "}},
        CompileCase{R"(// )", {"E "}},
        CompileCase{R"(// 0)", {std::string("EP ") + '\0'}},
        CompileCase{R"(// 5)", {"EP \x05"}},
        CompileCase{R"(// 255)", {"EP \xFF"}},
        CompileCase{R"(// 7)", {"EP \x07"}},  // the code byte equals the step end byte
        CompileCase{R"(// 5 /B)", {"EP \x05"}},
        CompileCase{R"(/B///B)", {"G ", "E ", "G "}},
        CompileCase{R"(/E sub.scr)", {R"(I C:\work\sub.scr)"}},
        CompileCase{R"(/E "my sub.scr")", {R"(I C:\work\my sub.scr)"}},
        CompileCase{R"(/E my sub.scr )", {R"(I C:\work\my sub.scr )"}},
        CompileCase{R"(/SO C:\a.txt \work\/B)", {R"(SO C:\a.txt##\work)", "G "}},
        CompileCase{R"(/SO C:\a.txt \work \/B)", {R"(SO C:\a.txt::\work##)", "G "}},
        CompileCase{R"(/B   ignored text  /B)", {"G ", "G "}}),
    [](const testing::TestParamInfo<CompileCase>& info) { return "Line" + std::to_string(info.index); });

TEST(ScriptFiles, WorkDirectoryGetsExactlyOneSeparator) {
  for (std::string_view dir : {"C:\\work", "C:\\work\\"}) {
    StepList list;
    // With or without a separator at the end of the folder, the step must hold the same path.
    ASSERT_EQ(ParseScript("/E sub.scr", Context(dir), list), kNormalEnding);
    EXPECT_EQ(Split(list), Steps{"I C:\\work\\sub.scr"}) << dir;
  }
  // A folder ending in a double-byte character whose second byte is 0x5C still gets one.
  StepList list;
  ASSERT_EQ(ParseScript("/E s.scr", Context("C:\\\x95\\"), list), kNormalEnding);
  // In bytes the folder ends in 0x95 0x5C and the added separator is another 0x5C. A test of the
  // last byte alone would have joined the folder's name to s.scr.
  EXPECT_EQ(Split(list), Steps{"I C:\\\x95\\\\s.scr"});
}

struct ErrorCase {
  std::string line;
  int code;
};

class ScriptErrors : public testing::TestWithParam<ErrorCase> {};

// Only the returned code is compared; what a refused line leaves in the list is not checked here.
TEST_P(ScriptErrors, AreRefusedWithTheirCode) {
  StepList list;
  EXPECT_EQ(ParseScript(GetParam().line, Context(), list), GetParam().code) << GetParam().line;
}

// An unknown or repeated flag, as in "/SX" or "/SOO", gives kOptionError, and so does a flag in
// lower case; more flags than the command takes, as in "/SORUX", gives kParameterError. "::"
// inside a /Q name is refused because it would read as a separator in the step. The literal after
// \x07 is split in two, since the E of "EP" would otherwise be taken as another hex digit, and the
// NUL case passes its length because a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Examples, ScriptErrors,
    testing::Values(
        ErrorCase{"", kParameterError}, ErrorCase{" /B", kParameterError}, ErrorCase{"; comment", kParameterError},
        ErrorCase{"/", kParameterError}, ErrorCase{"/1/B", kOptionError}, ErrorCase{"/W", kOptionError},
        ErrorCase{"/B /W", kOptionError}, ErrorCase{"/AX a b", kOptionError}, ErrorCase{"/ASR a b", kParameterError},
        ErrorCase{"/AS", kParameterError}, ErrorCase{"/A ", kParameterError}, ErrorCase{"/SX a b", kOptionError},
        ErrorCase{"/SOO a b", kOptionError}, ErrorCase{"/so a b", kOptionError}, ErrorCase{"/SORUX a b", kParameterError},
        ErrorCase{"/S", kParameterError}, ErrorCase{"/S ", kParameterError}, ErrorCase{"/R    ", kParameterError},
        ErrorCase{R"(/S "a b.txt \x)", kParameterError}, ErrorCase{"/RRR a b", kOptionError},
        ErrorCase{"/DORX a", kParameterError}, ErrorCase{"/D", kParameterError}, ErrorCase{"/N ", kParameterError},
        ErrorCase{"/N", kParameterError}, ErrorCase{"/I", kParameterError}, ErrorCase{"/I ", kParameterError},
        ErrorCase{R"(/I "\a)", kParameterError}, ErrorCase{"/X", kParameterError}, ErrorCase{"/X ", kParameterError},
        ErrorCase{"/B /X", kParameterError}, ErrorCase{"/XQ a", kOptionError}, ErrorCase{"/XHH a", kOptionError},
        ErrorCase{"/XHRASH a", kParameterError}, ErrorCase{"/P", kParameterError}, ErrorCase{"/B /P", kParameterError},
        ErrorCase{"/T 2024-01-02", kParameterError}, ErrorCase{"/T 03:04:05", kParameterError},
        ErrorCase{"/C", kParameterError}, ErrorCase{"/C ", kParameterError}, ErrorCase{"/F", kParameterError},
        ErrorCase{"/F 1:", kParameterError}, ErrorCase{"/K", kParameterError}, ErrorCase{"/K ", kParameterError},
        ErrorCase{"/Q", kParameterError}, ErrorCase{"/Q ", kParameterError}, ErrorCase{R"(/Q "")", kParameterError},
        ErrorCase{"/Q a::b", kParameterError}, ErrorCase{"/Q a b::c", kParameterError}, ErrorCase{R"(/Q a ")", kParameterError}, ErrorCase{"// 00", kParameterError}, ErrorCase{"// 256", kParameterError},
        ErrorCase{"// -1", kParameterError}, ErrorCase{"// x", kParameterError}, ErrorCase{R"(// "5)", kParameterError},
        ErrorCase{"// 99999999999", kParameterError}, ErrorCase{"/E", kParameterError}, ErrorCase{"/E   ", kParameterError},
        ErrorCase{R"(/E "")", kParameterError},
        // Bytes that would end or split a step inside the list.
        ErrorCase{"/P hi\x07G ", kParameterError}, ErrorCase{"/D a\x07" "EP \x05", kParameterError},
        ErrorCase{std::string("/D C:\\a\0.txt", 11), kParameterError}));

TEST(ScriptLimits, OverlongCommandsAndOverflowingListsAreRefused) {
  const std::string text(kMaxCommandLength - 3, 'n');  // "/P " and the text: 1023 characters
  StepList list;
  EXPECT_EQ(ParseScript("/P " + text, Context(), list), kNormalEnding);
  // Cleared so that the next refusal can come only from the one extra character and not from a
  // list that is already partly filled.
  list.Clear();
  EXPECT_EQ(ParseScript("/P " + text + "x", Context(), list), kParameterError);
  list.Clear();
  // The long command is the second one on the line, so a valid command in front must not hide it.
  EXPECT_EQ(ParseScript("/B /SO " + std::string(1100, 'a') + " b", Context(), list), kParameterError);

  // Lines that would overflow the session's step list.
  StepList full;
  // At 1003 characters the line is within the command limit, so only the filling list can make
  // ParseScript refuse it.
  const std::string line = "/P " + std::string(1000, 'p');
  int result = kNormalEnding;
  int lines = 0;
  // The bound of 100 lines ends the loop even if nothing is ever refused; the result is then still
  // kNormalEnding and the check below fails.
  while (result == kNormalEnding && lines < 100) {
    result = ParseScript(line, Context(), full);
    ++lines;
  }
  EXPECT_EQ(result, kParameterError);
  // The text stays below the capacity because one byte of the buffer is kept for the NUL.
  EXPECT_LT(full.Text().size(), kStepListCapacity);
}

struct StatusCase {
  std::string line;
  // An empty optional means that compiling the line leaves this value unset, as "/F a:" does for
  // both.
  std::optional<std::uint32_t> function;
  std::optional<std::uint8_t> command;
  bool clearCounters;
};

// The last case shows how commands on one line combine: /SO sets the function but no command, so
// the command and the cleared counters of the /B before it remain.
TEST(ScriptStatusRecords, CompilingSetsFunctionCommandAndCounters) {
  const StatusCase cases[] = {
      {"/SO a b", ZLY_FILESEND_EXEC, std::nullopt, false},
      {"/R a b", ZLY_FILERECV_EXEC, std::nullopt, false},
      {"/A a b", ZLY_FILEADDSEND_EXEC, ZLY_CMD_FILE_ADD, false},
      {"/AR a b", ZLY_FILEADDRECV_EXEC, ZLY_CMD_FILE_ADD, false},
      {"/D a", ZLY_DELETE_EXEC, ZLY_CMD_FILE_DEL, true},
      {"/N a b", ZLY_MOVE_EXEC, ZLY_CMD_FILE_MOV, true},
      {"/I A:", ZLY_GETDISKINFO_EXEC, ZLY_CMD_DISK_INFO_GET, true},
      {"/I a", ZLY_GETFILEINFO_EXEC, ZLY_CMD_FILE_INFO_GET, true},
      {"/X a", ZLY_SETFILEINFO_EXEC, ZLY_CMD_FILE_INFO_SET, true},
      {"/B", ZLY_BUZZER_EXEC, ZLY_CMD_BEEP, true},
      {"/P x", ZLY_DISPSTR_EXEC, ZLY_CMD_DISP, true},
      {"/T", ZLY_DATETIME_EXEC, ZLY_CMD_TIME_SET, true},
      {"/C x", ZLY_CHILD_EXEC, ZLY_CMD_CHILD, true},
      {"/K x", ZLY_MAKEDIR_EXEC, ZLY_CMD_MAKE_DIR, true},
      {"/Q x", ZLY_TERMFUNC_EXEC, ZLY_CMD_TERM_FUNC, true},
      {"//", std::nullopt, ZLY_CMD_END, false},
      {"/F a:", std::nullopt, std::nullopt, false},
      {"/E x", std::nullopt, std::nullopt, false},
      {"/B /SO a b", ZLY_FILESEND_EXEC, ZLY_CMD_BEEP, true},
  };
  for (const StatusCase& c : cases) {
    StepList list;
    // A fresh record for each line, since values a line does not set would otherwise carry over
    // from the case before.
    ScriptStatus status;
    ASSERT_EQ(ParseScript(c.line, Context(), list, &status), kNormalEnding) << c.line;
    EXPECT_EQ(status.function, c.function) << c.line;
    EXPECT_EQ(status.command, c.command) << c.line;
    EXPECT_EQ(status.clearCounters, c.clearCounters) << c.line;
  }
}

// The first step is stored as "EP ", the code byte 0x07 and the end byte 0x07. A plain search for
// the first 0x07 would cut the step short and then find an empty one, so both TakeStep and
// SkipStep have to treat the byte after "EP " as data.
TEST(StepLists, EndCodeByteIsPartOfItsStepWhateverItsValue) {
  StepList list;
  ASSERT_EQ(ParseScript("// 7 ", Context(), list), kNormalEnding);
  ASSERT_EQ(ParseScript("/B", Context(), list), kNormalEnding);
  EXPECT_EQ(list.TakeStep(0), std::string("EP \x07"));
  const std::size_t next = list.SkipStep(0);
  EXPECT_EQ(list.TakeStep(next), std::string("G "));
  EXPECT_EQ(list.SkipStep(next), list.Text().size());
  // The end of the list gives no value at all, which a caller can tell from an empty step.
  EXPECT_FALSE(list.TakeStep(list.Text().size()).has_value());
}

TEST(StepLists, AppendStopsAtTheBufferSize) {
  StepList list;
  const std::string step(kStepListCapacity - 2, 's');  // the step, its 0x07 and the NUL fill the buffer
  EXPECT_TRUE(list.Append(step));
  // Even an empty step needs its end byte. The text already has kStepListCapacity - 2 characters
  // and one 0x07, and the last free byte belongs to the NUL. The refused call must leave the text
  // as it was, which the size below confirms.
  EXPECT_FALSE(list.Append(""));
  EXPECT_EQ(list.Text().size(), kStepListCapacity - 1);
}

}  // namespace
}  // namespace kiv::zly
