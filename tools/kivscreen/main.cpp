// kivscreen: runs a terminal screen headless from a script, and takes shots of it.
//
//   kivscreen [options] <application INI> [<script file>]
//
// See the README ("Screens") for the options and the script's steps.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "driver.h"
#include "reader_steps.h"
#include "kivapp/kiv_scan.h"
#include "kivapp/screens/kiv_app_dlg.h"
#include "kivapp/terminal_folders.h"
#include "kivmenu/menu_dlg.h"
#include "platform/codepage/codepage.h"
#include "platform/clock/clock.h"
#include "platform/text/text.h"
#include "preview_screen.h"
#include "termsys/device.h"

namespace {

using kiv::screendriver::Driver;

constexpr char kUsage[] =
    "usage: kivscreen [--program-folder <folder>] [--out <folder>] [--recording] [--pages <name>]\n"
    "                 [--preview] [--timeout <seconds>] <application INI> [<script file>]\n"
    "       kivscreen --menu [<options>] [<script file>]\n";

// The template the menu program runs an application on (not one of this program: the screen
// starts as an empty dialog the size of the screen).
constexpr win::UINT kAppTemplateId = 102;

// The sources a scan step names, as the scan notification's lParam gives them.
long SourceOf(const std::string& name) {
  if (name == "imager") return kiv::app::scan_source::kImager;
  if (name == "nfc") return kiv::app::scan_source::kNfc;
  if (name == "laser" || name.empty()) return kiv::app::scan_source::kLaser;
  return -1;
}

// The screen a run shows: the application screen with its field rules, or the preview of its
// layout alone.
class Screen {
 public:
  virtual ~Screen() = default;
  virtual void DoModal() = 0;
  virtual int GetPageCount() const = 0;
  virtual bool ShowPage(int page) = 0;
  virtual win::HWND Window() const = 0;
  // The field's stored value; false for a screen without a value store.
  virtual bool Value(win::UINT id, std::u16string& value) = 0;
  // How many times the record browser told the screen it has ended (-1: not an application screen).
  virtual int SeekEnds() const { return -1; }
};

class PreviewRun final : public Screen {
 public:
  explicit PreviewRun(std::u16string ini) : screen_(std::move(ini)) {}
  void DoModal() override { screen_.DoModal(); }
  int GetPageCount() const override { return screen_.GetPageCount(); }
  bool ShowPage(int page) override { return screen_.ShowPage(page); }
  win::HWND Window() const override { return screen_.m_hWnd; }
  bool Value(win::UINT, std::u16string&) override { return false; }

 private:
  kiv::screendriver::PreviewScreen screen_;
};

class AppScreen final : public kiv::app::CKivAppDlg {
 public:
  explicit AppScreen(const std::u16string& name) : CKivAppDlg(kAppTemplateId, nullptr) {
    // As the menu program does: argument 1 is the quoted name.
    args_.SetArgParameter((u"\"" + name + u"\"").c_str());
  }
  int GetPageCount() const { return pages_.GetPageCount(); }
  bool ShowPage(int page) {
    if (page == pages_.GetCurrentPage()) return true;
    frame_.Off();
    return pages_.MovePage(*this, page) != nullptr;
  }
  // How many times the record browser said it has ended.
  int SeekEnds() const { return seekEnds_; }
  win::LRESULT OnSeekEnd(win::WPARAM wParam, win::LPARAM lParam) override {
    ++seekEnds_;
    return CKivAppDlg::OnSeekEnd(wParam, lParam);
  }

 private:
  int seekEnds_ = 0;
};

class AppRun final : public Screen {
 public:
  explicit AppRun(const std::u16string& name) : screen_(name) {}
  void DoModal() override { screen_.DoModal(); }
  int GetPageCount() const override { return screen_.GetPageCount(); }
  bool ShowPage(int page) override { return screen_.ShowPage(page); }
  win::HWND Window() const override { return screen_.m_hWnd; }
  bool Value(win::UINT id, std::u16string& value) override {
    value.clear();
    screen_.GetRealText(id, value);
    return true;
  }
  int SeekEnds() const override { return screen_.SeekEnds(); }

 private:
  AppScreen screen_;
};

// The menu program as it runs on the terminal, from its start-up to its end; the applications
// it runs are nested in it.
class MenuRun final : public Screen {
 public:
  void DoModal() override { app_.InitInstance(u""); }
  int GetPageCount() const override { return 1; }
  bool ShowPage(int page) override { return page == 1; }
  win::HWND Window() const override { return app_.Dialog() != nullptr ? app_.Dialog()->m_hWnd : 0; }
  bool Value(win::UINT, std::u16string&) override { return false; }

 private:
  kiv::menu::CKivMenuApp app_;
};

// The application screen takes the INI's name: it looks in ..\INI beside the program folder,
// then in the program folder.
std::u16string FileNameOf(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

int Usage(const char* problem) {
  std::fprintf(stderr, "kivscreen: %s\n%s", problem, kUsage);
  return kiv::screendriver::kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  kiv::screendriver::Options options;
  std::string programFolder = "\\KIV\\BIN";
  std::string pagesName;
  bool preview = false;
  bool menu = false;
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
    } else if (arg == "--preview") {
      preview = true;
    } else if (arg == "--menu") {
      menu = true;
    } else if (arg == "--recording") {
      options.recording = true;
    } else if (arg == "--pages") {
      if (!value(pagesName)) return Usage("--pages needs a name");
    } else if (arg == "--timeout") {
      if (!value(text)) return Usage("--timeout needs seconds");
      options.timeoutSeconds = std::atoi(text.c_str());
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage(("unknown option " + arg).c_str());
    } else if (iniPath.empty() && !menu) {
      iniPath = arg;
    } else if (scriptPath.empty()) {
      scriptPath = arg;
    } else {
      return Usage("too many arguments");
    }
  }
  if (iniPath.empty() && !menu) return Usage("no application INI");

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

  std::unique_ptr<Screen> run;
  if (menu)
    run = std::make_unique<MenuRun>();
  else if (preview)
    run = std::make_unique<PreviewRun>(kiv::text::Utf8ToUtf16(iniPath));
  else
    run = std::make_unique<AppRun>(FileNameOf(kiv::text::Utf8ToUtf16(iniPath)));
  Screen& screen = *run;
  Driver driver(options);
  driver.AddStep("page", [&screen](const kiv::screendriver::Step& step, std::string& failure) {
    const int page = step.words.empty() ? 0 : std::atoi(step.words[0].c_str());
    if (screen.ShowPage(page)) return true;
    failure = "no page " + (step.words.empty() ? std::string() : step.words[0]);
    return false;
  });
  kiv::screendriver::AddReaderSteps(driver);
  // scan "<data>" [laser|imager|nfc]: the reader reads the data (text of the machine's code
  // page) and notifies the screen.
  driver.AddStep("scan", [&screen](const kiv::screendriver::Step& step, std::string& failure) {
    const long source = SourceOf(step.words.size() > 1 ? step.words[1] : std::string());
    if (step.words.empty() || source < 0) {
      failure = "scan needs the data and laser, imager or nfc";
      return false;
    }
    kiv::app::PresentScan(kiv::codepage::Utf16ToAnsi(kiv::text::Utf8ToUtf16(step.words[0])), source);
    win::PostMessage(screen.Window(), kiv::app::WM_LZR_SCANNING, 1, source);
    return true;
  });
  // value <id> "<text>": the field's stored value (the application screen's value store).
  driver.AddStep("value", [&screen](const kiv::screendriver::Step& step, std::string& failure) {
    std::u16string value;
    if (step.words.size() < 2 || !screen.Value(static_cast<win::UINT>(std::atoi(step.words[0].c_str())), value)) {
      failure = "value needs a control id and a text, on the application screen";
      return false;
    }
    if (kiv::text::Utf16ToUtf8(value) == step.words[1]) return true;
    failure = step.words[0] + " stores \"" + kiv::text::Utf16ToUtf8(value) + "\", not \"" + step.words[1] + "\"";
    return false;
  });
  // seekend [<seconds>]: waits (host time, 60 s at most by default) until the record browser
  // has told the application screen that it has ended once more than at the last seekend (an end
  // that came before the step counts); the screen's messages are dispatched meanwhile.
  int seekEndsWaited = 0;
  driver.AddStep("seekend", [&screen, &seekEndsWaited](const kiv::screendriver::Step& step, std::string& failure) {
    if (screen.SeekEnds() < 0) {
      failure = "seekend needs the application screen";
      return false;
    }
    const int seconds = step.words.empty() ? 60 : std::atoi(step.words[0].c_str());
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (screen.SeekEnds() <= seekEndsWaited) {
      if (std::chrono::steady_clock::now() > limit) {
        failure = "the record browser did not end within " + std::to_string(seconds) + " s";
        return false;
      }
      win::MSG msg;
      while (screen.SeekEnds() <= seekEndsWaited && win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) {
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ++seekEndsWaited;
    return true;
  });
  // termsys <name>=<value>...: the terminal's device changes (cradle, battery, keys...), as
  // kivtermsys sets it.
  driver.AddStep("termsys", [](const kiv::screendriver::Step& step, std::string& failure) {
    bool applied = !step.words.empty();
    kiv::termsys::Configure([&](kiv::termsys::DeviceState& state) {
      for (const std::string& word : step.words) {
        const std::size_t equals = word.find('=');
        applied = applied && equals != std::string::npos &&
                  kiv::termsys::ApplySetting(state, word.substr(0, equals), word.substr(equals + 1));
      }
    });
    if (!applied) failure = "termsys needs settings <name>=<value> the device knows";
    return applied;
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
