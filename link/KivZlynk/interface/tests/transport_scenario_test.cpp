// The whole session scenario (the terminal's turn: opening, clock, uploads, an append, requests
// about PC files, a data frame; then the PC's script of every command kind and its end) over
// every transport of the library: the paced RS-232C line, USB, both IrDA socket variants and the
// IrLMP variant end as the raw TCP run does, with the same trees (SHA-256 of every file) and the same bytes on the
// wire both ways. The wall clock stands at the same second in every run.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../../../../platform/tests/temp_machine.h"
#include "kivzlynk/link_errors.h"
#include "kivzlynk/session.h"
#include "kivzlynk/zly_constants.h"
#include "link_lines.h"
#include "platform/clock/clock.h"
#include "scenario_files.h"
#include "terminal_link.h"

namespace kiv::zly {
namespace {

std::string Sha256(std::span<const std::uint8_t> bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  char two[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    hex += two;
  }
  return hex;
}

using scenario::Pattern;

termpeer::Bytes Bytes(const std::string& s) { return termpeer::Bytes(s.begin(), s.end()); }

termpeer::TerminalSimulator::OutgoingFile Upload(std::string name, termpeer::Bytes content) {
  termpeer::TerminalSimulator::OutgoingFile f;
  f.name = std::move(name);
  f.content = std::move(content);
  f.date = {3, 4, 2024};
  f.time = {10, 20, 30};
  return f;
}

// What one run left: the session's result and events, both trees, the wire.
struct Outcome {
  int result = -1;
  std::vector<LinkEvent> events;
  std::vector<std::string> fetched;  // data frames the application took
  std::map<std::string, std::string> pcTree;        // path below C:\KIV -> SHA-256
  std::map<std::string, std::string> terminalTree;  // name -> SHA-256, date, time, attributes
  termpeer::Bytes fromPc, toPc;
  std::vector<std::string> displayed;
  int buzzes = 0;
  bool pcEnded = false;
};

class EveryLine : public kiv::testing::TempMachine, public ::testing::WithParamInterface<LineKind> {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=PC\ncodepage=932\nprocessor=x86\nsystem=xp\n");
  }

  // The PC's files, with fixed stamps: their headers go on the wire.
  void MakePcFiles() {
    std::filesystem::remove_all(root_ / "C");
    scenario::MakePcFiles([this](const std::filesystem::path& p, std::string_view content) { MakeFile(p, content); });
    using namespace std::chrono;
    const auto stamp = file_clock::from_sys(time_point_cast<seconds>(sys_days{year{2024} / 1 / 15} + hours{8} + minutes{30}));
    for (const auto& e : std::filesystem::recursive_directory_iterator(root_ / "C")) {
      if (e.is_regular_file()) std::filesystem::last_write_time(e.path(), stamp);
    }
  }

  static void Plan(termpeer::TerminalSimulator& sim) {
    scenario::PutTerminalFiles(sim.files);
    // The opening (a USB terminal's too) and the clock come first: the PC's time answer falls
    // within the first second of the run.
    sim.PlanFrame(termpeer::UsbOpening());
    sim.PlanFrame(termpeer::TimeRequest());
    sim.PlanFiles({Upload("C:\\KIV\\IN\\u1.txt", Pattern(2500, 6)), Upload("C:\\KIV\\IN\\u2.txt", {})}, false);
    sim.PlanAppend(Upload("C:\\KIV\\IN\\app.log", Bytes("+more")));
    sim.PlanFrame(termpeer::DeleteRequest(0, "C:\\KIV\\IN\\gone.txt"));
    sim.PlanFrame(termpeer::MoveRequest("C:\\KIV\\IN\\m1.txt", "C:\\KIV\\IN\\Moved.txt"));
    sim.PlanFrame(termpeer::InfoRequest(false, "C:\\KIV\\IN\\u1.txt"));
    sim.PlanFrame(termpeer::FileRequest(false, "C:\\KIV\\APP\\a.txt"));
    sim.PlanFrame(termpeer::DataFrameZ({1, 2, 3, 77, 4, "param", Bytes("payload")}));
    sim.PlanLast(termpeer::Idle());
  }

  Outcome Run(LineKind kind) {
    SCOPED_TRACE(LineName(kind));
    Outcome out;
    MakePcFiles();
    termpeer::TerminalSimulator::Settings simSettings;
    simSettings.recordWire = true;
    termpeer::TerminalSimulator sim(simSettings);
    Plan(sim);
    const auto line = MakeLine(kind, root_);
    EXPECT_TRUE(line->ok());
    if (!line->ok()) return out;

    PortState port{1};
    port.connected = true;
    LinkSettings settings;
    settings.workPath = "C:\\KIV\\";
    settings.retcode = 62721;
    settings.notify = [&](LinkEvent event, int, Delivery) {
      out.events.push_back(event);
      if (event == ZLY_COMMAND_END && port.dataPending.load()) {
        kiv::MutexLock records(port.recordsMutex);
        out.fetched.emplace_back(port.data.data.begin(), port.data.data.begin() + port.data.length);
        port.dataPending = false;
      }
    };
    EXPECT_TRUE(port.command.Store("/1/E run.scr"));
    Session session(settings, port);
    {
      termpeer::TerminalLink link(sim, line->TakeTerminalEnd());
      EXPECT_TRUE(line->Attach());
      EXPECT_TRUE(kiv::clock::SetLocalStart("2024-06-03T09:15:00"));
      out.result = session.Run(line->Pc());
      // The end frame is on its way to the terminal.
      const auto until = kiv::clock::DeadlineAfter(10000);
      while (!link.PcEnded() && kiv::clock::NowMs() < until) win::Sleep(1);
      link.Stop();
      link.Join();
    }
    for (const auto& e : std::filesystem::recursive_directory_iterator(root_ / "C/KIV")) {
      if (!e.is_regular_file()) continue;
      const std::string content = Content(std::filesystem::relative(e.path(), root_));
      out.pcTree[std::filesystem::relative(e.path(), root_ / "C/KIV").string()] =
          Sha256(std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
    }
    for (const auto& [name, file] : sim.files.All()) {
      char stamp[64];
      std::snprintf(stamp, sizeof stamp, " %02d-%02d-%04d %02d:%02d:%02d %02x", file.date.day, file.date.month,
                    file.date.year, file.time.hour, file.time.minute, file.time.second, file.attributes);
      out.terminalTree[name] = Sha256(file.content) + stamp;
    }
    out.fromPc = sim.wire.fromPc;
    out.toPc = sim.wire.toPc;
    out.displayed = sim.displayed;
    out.buzzes = sim.buzzes;
    out.pcEnded = sim.endedByPc.has_value() && sim.endedByPc->category == 0 && sim.endedByPc->detail == 0;
    return out;
  }

};

TEST_P(EveryLine, RunsTheScenarioAsTheRawTcpRunByteForByte) {
  const Outcome tcp = Run(LineKind::Tcp);
  // The reference run did the whole scenario.
  ASSERT_EQ(tcp.result, kPcSendsEndIndication);
  EXPECT_TRUE(tcp.pcEnded);
  EXPECT_EQ(tcp.fetched, std::vector<std::string>{"payload"});
  EXPECT_EQ(tcp.displayed, std::vector<std::string>{"hello"});
  EXPECT_EQ(tcp.buzzes, 1);
  for (const char* name : {"IN/u1.txt", "IN/app.log", "IN/Moved.txt", "UP/x.csv", "UP/sub/y.csv"})
    EXPECT_EQ(tcp.pcTree.count(name), 1u) << name;
  EXPECT_EQ(tcp.terminalTree.count("\\Flash\\moved.txt"), 1u);
  EXPECT_EQ(tcp.terminalTree.count("\\Flash\\app\\sub\\b.bin"), 1u);
  EXPECT_GT(tcp.fromPc.size(), 12000u);
  EXPECT_GT(tcp.toPc.size(), 5000u);

  const Outcome other = Run(GetParam());
  EXPECT_EQ(other.result, tcp.result);
  EXPECT_EQ(other.events, tcp.events);
  EXPECT_EQ(other.fetched, tcp.fetched);
  EXPECT_EQ(other.pcTree, tcp.pcTree);
  EXPECT_EQ(other.terminalTree, tcp.terminalTree);
  EXPECT_EQ(other.displayed, tcp.displayed);
  EXPECT_EQ(other.buzzes, tcp.buzzes);
  EXPECT_TRUE(other.pcEnded);
  // Byte for byte both ways (compared whole, reported by size and first difference).
  const auto firstDifference = [](const termpeer::Bytes& a, const termpeer::Bytes& b) {
    return std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
  };
  EXPECT_TRUE(other.fromPc == tcp.fromPc) << other.fromPc.size() << " bytes from the PC against " << tcp.fromPc.size()
                                          << ", first difference at " << firstDifference(other.fromPc, tcp.fromPc);
  EXPECT_TRUE(other.toPc == tcp.toPc) << other.toPc.size() << " bytes to the PC against " << tcp.toPc.size()
                                      << ", first difference at " << firstDifference(other.toPc, tcp.toPc);
}

INSTANTIATE_TEST_SUITE_P(Lines, EveryLine,
                         ::testing::Values(LineKind::Serial, LineKind::Usb, LineKind::IrdaSingle, LineKind::IrdaSeveral,
                                           LineKind::Irlmp),
                         [](const ::testing::TestParamInfo<LineKind>& info) { return std::string(LineName(info.param)); });

}  // namespace
}  // namespace kiv::zly
