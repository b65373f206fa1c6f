// kivscreen: runs a terminal screen headless from a script, and takes shots of it.
//
//   kivscreen [options] <application INI> [<script file>]
//
// See the README ("Screens") for the options and the script's steps.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "driver.h"
#include "kivapp/terminal_folders.h"
#include "platform/clock/clock.h"
#include "platform/text/text.h"
#include "preview_screen.h"

namespace {

using kiv::screendriver::Driver;

constexpr char kUsage[] =
    "usage: kivscreen [--program-folder <folder>] [--out <folder>] [--recording] [--pages <name>]\n"
    "                 [--timeout <seconds>] <application INI> [<script file>]\n";

int Usage(const char* problem) {
  std::fprintf(stderr, "kivscreen: %s\n%s", problem, kUsage);
  return kiv::screendriver::kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  kiv::screendriver::Options options;
  std::string programFolder = "\\KIV\\BIN";
  std::string pagesName;
  std::string iniPath;
  std::string scriptPath;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string text;
    if (arg == "--program-folder") {
      if (!value(programFolder)) return Usage("--program-folder needs a folder");
    } else if (arg == "--out") {
      if (!value(text)) return Usage("--out needs a folder");
      options.outFolder = text;
    } else if (arg == "--recording") {
      options.recording = true;
    } else if (arg == "--pages") {
      if (!value(pagesName)) return Usage("--pages needs a name");
    } else if (arg == "--timeout") {
      if (!value(text)) return Usage("--timeout needs seconds");
      options.timeoutSeconds = std::atoi(text.c_str());
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage(("unknown option " + arg).c_str());
    } else if (iniPath.empty()) {
      iniPath = arg;
    } else if (scriptPath.empty()) {
      scriptPath = arg;
    } else {
      return Usage("too many arguments");
    }
  }
  if (iniPath.empty()) return Usage("no application INI");

  std::string scriptText;
  if (!scriptPath.empty()) {
    std::ifstream in(scriptPath, std::ios::binary);
    if (!in) return Usage(("cannot read " + scriptPath).c_str());
    scriptText.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::string error;
  auto script = kiv::screendriver::ParseScript(scriptText, error);
  if (!script) return Usage(error.c_str());

  // The screen's time runs on the virtual clock unless the environment chose one.
  if (std::getenv("KIV_CLOCK") == nullptr) kiv::clock::UseVirtual(true);
  kiv::app::SetProgramFolder(kiv::text::Utf8ToUtf16(programFolder));

  kiv::screendriver::PreviewScreen screen(kiv::text::Utf8ToUtf16(iniPath));
  Driver driver(options);
  driver.AddStep("page", [&screen](const kiv::screendriver::Step& step, std::string& failure) {
    const int page = step.words.empty() ? 0 : std::atoi(step.words[0].c_str());
    if (screen.ShowPage(page)) return true;
    failure = "no page " + (step.words.empty() ? std::string() : step.words[0]);
    return false;
  });
  // --pages: one shot of every page, before the script's own steps.
  if (!pagesName.empty()) {
    kiv::screendriver::Script pages;
    const std::string extension = options.recording ? ".txt" : ".png";
    pages.steps.push_back({0, "shot", {pagesName + "-1" + extension}});
    pages.steps.push_back({0, "pages", {pagesName, extension}});
    driver.AddStep("pages", [&screen, &driver](const kiv::screendriver::Step& step, std::string& failure) {
      for (int page = 2; page <= screen.GetPageCount(); ++page) {
        if (!screen.ShowPage(page)) {
          failure = "page " + std::to_string(page) + " cannot be shown";
          return false;
        }
        if (!driver.Shot(step.words[0] + "-" + std::to_string(page) + step.words[1], failure)) return false;
      }
      screen.ShowPage(1);
      return true;
    });
    pages.steps.insert(pages.steps.end(), script->steps.begin(), script->steps.end());
    script = std::move(pages);
  }
  return driver.Run(*script, [&screen] { screen.DoModal(); });
}
