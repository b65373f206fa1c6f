#include "reader_steps.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

#include "corpus_file.h"
#include "desk_readers.h"
#include "hwjournal/journal.h"
#include "kivapp/kiv_imager_reader.h"
#include "lzrhw/scene.h"
#include "platform/text/text.h"
#include "platform/windows/keyboard.h"
#include "platform/messages/message_trace.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"
#include "scancore/imager.h"
#include "termsys/device.h"

namespace kiv::screendriver {
namespace {

// The laser's centre trigger, which every platform accepts.
constexpr std::uint8_t kLaserTrigger = 0x87;
// Sweeps of a symbol while the trigger is held.
constexpr std::size_t kSweeps = 6;

bool Laser(const Step& step, std::string& failure) {
  if (step.words.empty()) {
    failure = "laser needs a corpus file";
    return false;
  }
  kiv::lzr::corpus::CorpusFile corpus;
  const std::size_t index = step.words.size() > 1 ? std::stoul(step.words[1]) : 0;
  if (!kiv::lzr::corpus::Read(step.words[0], &corpus) || index >= corpus.streams.size()) {
    failure = "no stream " + std::to_string(index) + " in " + step.words[0];
    return false;
  }
  kiv::lzrhw::Scene scene;
  scene.scans = kiv::lzrhw::Sweeps(corpus.streams[index].widths, kSweeps);
  scene.triggers = {{0, kLaserTrigger, true}, {kSweeps - 1, kLaserTrigger, false}};
  // The driver reads the trigger from the hardware, not through a message: the journal notes
  // the scene, so that a log shows the trigger before the read it gives.
  kiv::hwjournal::Record("LzrHw", "Play", {static_cast<std::uint32_t>(kSweeps), "sweeps", "trigger", static_cast<std::uint32_t>(kLaserTrigger)});
  kiv::lzrhw::Play(scene);
  return true;
}

bool Imager(const Step& step, std::string& failure) {
  if (step.words.empty() || !std::filesystem::is_regular_file(step.words[0])) {
    failure = "imager needs a picture file";
    return false;
  }
  kiv::scancore::Show({std::filesystem::path(step.words[0])});
  kiv::keyboard::DeviceKey(kiv::app::KivImagerReader::TriggerKeys()[0], true);
  return true;
}

// trigger "<code>" [<symbology>]: the code printed clean before the terminal's reader (the laser
// on a laser terminal, else the imager), as the desktop display's trigger key shows it.
bool Trigger(const Step& step, std::string& failure) {
  if (step.words.empty()) {
    failure = "trigger needs a code";
    return false;
  }
  return kiv::deskreaders::Scan(step.words.size() > 1 ? step.words[1] : "code128", step.words[0], failure);
}

bool Release(const Step&, std::string&) {
  for (win::BYTE key : kiv::app::KivImagerReader::TriggerKeys())
    if (key != 0) kiv::keyboard::DeviceKey(key, false);
  return true;
}

bool Card(const Step& step, std::string& failure) { return kiv::deskreaders::Card(step.words, failure); }

// The messages of the log: a read's road through the screen (the hot key, the notification, the
// texts that fill fields, keys and focus). Timers, painting and the rest stay out.
struct LoggedMessage {
  win::UINT message;
  std::string_view name;
};
constexpr std::array<LoggedMessage, 5> kLoggedMessages{{
    {win::WM_HOTKEY, "WM_HOTKEY"},
    {0x930, "0x930"},
    {win::WM_SETTEXT, "WM_SETTEXT"},
    {win::WM_KEYDOWN, "WM_KEYDOWN"},
    {win::WM_SETFOCUS, "WM_SETFOCUS"},
}};

// The terminal system library keeps its own journal (machine-wide, for other processes' tests):
// while the log runs, its calls since the last look join the stand-ins' journal at each logged
// message, so that a beep stands between the calls and messages around it.
std::optional<std::size_t> g_termSysSeen;

void JoinTermSysCalls() {
  if (!g_termSysSeen) return;
  const std::vector<kiv::termsys::JournalEntry> calls = kiv::termsys::Journal();
  for (std::size_t& seen = *g_termSysSeen; seen < calls.size(); ++seen) {
    std::string arguments;
    for (std::uint32_t argument : calls[seen].arguments) arguments += " " + std::to_string(argument);
    kiv::hwjournal::Record("TermSys", calls[seen].function + arguments);
  }
}

// From here on the messages of the log that the screen's windows get go into the journal, in
// the order they get them, as "Screen: <message> <control id> <wParam> <lParam>" (a text set
// stands in quotes in place of its lParam).
bool Messages(const Step&, std::string&) {
  g_termSysSeen = kiv::termsys::Journal().size();
  kiv::messages::SetMessageTrace([](win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    const auto logged = std::find_if(kLoggedMessages.begin(), kLoggedMessages.end(),
                                     [&](const LoggedMessage& m) { return m.message == message; });
    if (logged == kLoggedMessages.end()) return;
    JoinTermSysCalls();
    const std::int32_t id = win::GetDlgCtrlID(hwnd);
    if (message == win::WM_SETTEXT) {
      const auto* text = kiv::messages::ParamAs<const char16_t>(lParam);
      const std::string quoted = "\"" + kiv::text::Utf16ToUtf8(text != nullptr ? text : u"") + "\"";
      kiv::hwjournal::Record("Screen", logged->name, {id, static_cast<std::uint32_t>(wParam), std::string_view(quoted)});
      return;
    }
    kiv::hwjournal::Record("Screen", logged->name, {id, static_cast<std::uint32_t>(wParam), static_cast<std::int32_t>(lParam)});
  });
  return true;
}

bool Journal(const Step& step, std::string& failure) {
  JoinTermSysCalls();
  std::ofstream out(step.words.empty() ? std::string() : step.words[0], std::ios::binary);
  if (!out) {
    failure = "journal needs a file it can write";
    return false;
  }
  for (const kiv::hwjournal::Call& call : kiv::hwjournal::Calls()) {
    out << call.library << ": " << call.function;
    for (const std::string& argument : call.arguments) out << ' ' << argument;
    out << '\n';
  }
  return true;
}

}  // namespace

void AddReaderSteps(Driver& driver) {
  driver.AddStep("messages", Messages);
  driver.AddStep("laser", Laser);
  driver.AddStep("imager", Imager);
  driver.AddStep("release", Release);
  driver.AddStep("trigger", Trigger);
  driver.AddStep("card", Card);
  driver.AddStep("journal", Journal);
}

}  // namespace kiv::screendriver
