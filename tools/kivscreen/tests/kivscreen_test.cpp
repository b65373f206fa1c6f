// kivscreen on the generator's Orders screen: pages as PNG compared with golden pages, scripted
// typing, and every way a run ends, never by hanging. KIV_WRITE_GOLDEN=<folder> writes the
// pages there instead of comparing them, for a reviewed renewal.
#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../../../platform/tests/png_compare.h"
#include "../../../platform/tests/temp_machine.h"
#include "script.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Outcome {
  int code = -1;
  std::string err;
};

// Pixels that differ by more than a little in any channel; -1 when the images cannot be compared.
using kiv::testing::DifferingPixels;

class KivScreen : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=terminal\ncodepage=932\n");
    const fs::path source = Env("KIV_SOURCE_DIR");
    const fs::path kiv = root_ / "device" / "KIV";
    fs::create_directories(kiv / "BIN");
    fs::create_directories(kiv / "INI");
    fs::create_directories(kiv / "BMP");
    fs::copy(source / "generator/KivGene/tests/golden/chain/WORK/HTSEND/9/INI", kiv / "INI");
    fs::copy(source / "examples/system/GENEMAN/9/en/BMP", kiv / "BMP");
    out_ = root_ / "shots";
    fs::create_directories(out_);
  }

  // kivscreen with the options and the script text; its exit code and standard error.
  Outcome Screen(std::vector<std::string> options, const std::string& script, const std::string& clock = "virtual") {
    const fs::path scriptFile = root_ / "script.txt";
    std::ofstream(scriptFile, std::ios::binary) << script;
    const std::string program = Env("KIV_BINARY_DIR") + "/bin/kivscreen";
    std::vector<std::string> args{program, "--out", out_.string()};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("\\KIV\\INI\\Orders.ini");
    args.push_back(scriptFile.string());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env{"KIV_ROOT=" + root_.string(), "KIV_CLOCK=" + clock,
                                 "LD_LIBRARY_PATH=" + Env("KIV_BINARY_DIR") + "/bin",
                                 "KIV_MSGBOX_LOG=" + (root_ / "boxes.log").string()};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, (root_ / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    Outcome run;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
      int status = 0;
      waitpid(pid, &status, 0);
      run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.err = ReadText(root_ / "err.txt");
    return run;
  }

  // Compares a shot with its golden page (or writes it there for a renewal).
  void ExpectGolden(const std::string& name) {
    const fs::path shot = out_ / name;
    ASSERT_TRUE(fs::exists(shot)) << name;
    const std::string write = Env("KIV_WRITE_GOLDEN");
    if (!write.empty()) {
      fs::copy_file(shot, fs::path(write) / name, fs::copy_options::overwrite_existing);
      return;
    }
    const fs::path golden = fs::path(Env("KIV_SOURCE_DIR")) / "tools/kivscreen/tests/golden" / name;
    // A few pixels of glyph edges may round otherwise with another Cairo or Pango.
    const long differing = DifferingPixels(shot, golden);
    EXPECT_GE(differing, 0) << name << ": not comparable";
    EXPECT_LE(differing, 240 * 320 / 200) << name;
  }

  fs::path out_;
};

TEST_F(KivScreen, PagesOfTheGeneratedScreenEqualTheGoldenPages) {
  const Outcome run = Screen({"--pages", "Orders"}, "");
  ASSERT_EQ(run.code, 0) << run.err;
  ExpectGolden("Orders-1.png");
}

TEST_F(KivScreen, TypedEntriesMoveAlongTheFieldsAndAreShot) {
  const Outcome run = Screen({}, "# both fields filled in\n"
                             "expect focus 2001\n"
                             "type \"A1234\"\n"
                             "key Down\n"
                             "type \"7\"\n"
                             "key Down\n"
                             "expect text 2001 \"A1234\"\n"
                             "expect focus 2002\n"
                             "expect disabled 1012\n"
                             "wait 1000\n"
                             "shot typed.png\n");
  ASSERT_EQ(run.code, 0) << run.err;
  ExpectGolden("typed.png");
  // The screen as the generator made it from the example's settings: every font it names is
  // there, and nothing else is wrong with it.
  EXPECT_EQ(run.err.find("KivApp:"), std::string::npos) << run.err;
}

TEST_F(KivScreen, EveryFailureEndsTheRunWithItsCodeAndTheWindowStack) {
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> options;
    std::string clock;
    int code;
    std::string message;
  };
  const std::vector<Case> cases{
      {"an expectation that does not hold", "expect text 2001 \"x\"\n", {}, "virtual", 2,
       "line 1: 2001 holds \"\", not \"x\""},
      {"an unknown step", "fly away\n", {}, "virtual", 2, "line 1: unknown step fly"},
      {"a button that is disabled", "press 1012\n", {}, "virtual", 2, "no enabled, visible control 1012"},
      {"a screen that ends before the script", "press 1011\nkey Down\n", {}, "virtual", 5,
       "the screen ended before line 2"},
      {"a host-time limit", "wait 5000\n", {"--timeout", "1"}, "real", 4, "timed out after 1 s"},
      {"a stored value that differs", "value 2001 \"x\"\n", {}, "virtual", 2, "line 1: 2001 stores \"\", not \"x\""},
      {"a reader that does not exist", "scan \"1\" radio\n", {}, "virtual", 2, "laser, imager or nfc"},
      // The test's terminal is a laser terminal without its laser fitted.
      {"a trigger without a reader", "trigger \"1002\"\n", {}, "virtual", 2,
       "line 1: the terminal has no laser fitted (kivlaser --root <machine folder> fits one)"},
      {"stored values of the preview", "value 2001 \"\"\n", {"--preview"}, "virtual", 2, "on the application screen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = Screen(c.options, c.script, c.clock);
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    if (c.code != 5) {
      EXPECT_NE(run.err.find("window stack"), std::string::npos) << run.err;
    }
  }
}

TEST_F(KivScreen, ScansAndEnterGoThroughTheFieldRules) {
  // The code field takes scans with RETURN on; the quantity must not be empty (its error box);
  // the screen's output is a real-time one.
  const Outcome run = Screen({}, "scan \"A12\"\n"
                             "expect focus 2002\n"
                             "value 2001 \"A12\"\n"
                             "key Enter\n"
                             "expect title NELVO_KIVMSGBOX\n"
                             "key F1\n"
                             "expect focus 2002\n"
                             "scan \"7\" imager\n"
                             "value 2002 \"7\"\n"
                             // The last field's read commits: the real-time output finds no
                             // server, its box is answered, the entry stays for the next try.
                             "expect title NELVO_KIVMSGBOX\n"
                             "key Enter\n"
                             "expect focus 2001\n"
                             "value 2001 \"A12\"\n"
                             "value 2002 \"7\"\n");
  EXPECT_EQ(run.code, 0) << run.err;
}

TEST_F(KivScreen, ABoxLeftWithoutAnAnswerFailsTheRun) {
  fs::remove(root_ / "device/KIV/BMP/btn_end.bmp");
  const Outcome waiting = Screen({}, "");
  EXPECT_EQ(waiting.code, 3);
  EXPECT_NE(waiting.err.find("the script ended while a window waits for input: \"Bitmap File Not Exist\""),
            std::string::npos)
      << waiting.err;
  const Outcome answered = Screen({}, "expect title \"Bitmap File Not Exist\"\npress OK\nexpect focus 2001\n");
  EXPECT_EQ(answered.code, 0) << answered.err;
}

TEST(ScriptTest, StepsWordsAndTexts) {
  std::string error;
  const auto script = kiv::screendriver::ParseScript(
      "# a comment\n\nKEY F4 2\r\ntype \"say \\\"hi\\\"\\n\" # and a comment\npress \"Yes\"\n", error);
  ASSERT_TRUE(script.has_value()) << error;
  ASSERT_EQ(script->steps.size(), 3u);
  EXPECT_EQ(script->steps[0].verb, "key");
  EXPECT_EQ(script->steps[0].words, (std::vector<std::string>{"F4", "2"}));
  EXPECT_EQ(script->steps[1].line, 4u);
  EXPECT_EQ(script->steps[1].words, std::vector<std::string>{"say \"hi\"\n"});
  EXPECT_EQ(script->steps[2].words, std::vector<std::string>{"Yes"});
  for (const char* bad : {"type \"open", "type \"\\q\""}) {
    EXPECT_FALSE(kiv::screendriver::ParseScript(std::string("key Up\n") + bad, error).has_value()) << bad;
    EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
  }
}

}  // namespace
