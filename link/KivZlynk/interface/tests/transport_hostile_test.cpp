// Terminals that misbehave over the paced RS-232C line, USB, both IrDA socket variants and
// IrLMP (line noise, a bad check, a cut frame, silence, and over USB a chunk answer that claims
// more than the chunk held): each session ends with its code and leaves every destination file
// whole. The scaled clock runs the frame time-outs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "../../../../platform/tests/temp_machine.h"
#include "kivzlynk/link_errors.h"
#include "kivzlynk/session.h"
#include "kivzlynk/zly_constants.h"
#include "link_lines.h"
#include "platform/clock/clock.h"
#include "terminal_link.h"

namespace kiv::zly {
namespace {

using Fault = termpeer::TerminalSimulator::Fault;

termpeer::Bytes Pattern(std::size_t n, unsigned seed) {
  termpeer::Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 37 + seed * 11 + i / 199) & 0xFF);
  return b;
}

struct Misbehaviour {
  const char* name;
  Fault fault;
  char letter;
  std::uint8_t sub;
  bool pcDrives;  // the PC asked for the file; else the terminal sends it on its own
  int code;
};

constexpr Misbehaviour kMisbehaviours[] = {
    {"NoiseForTheHeader", Fault::Noise, 'S', 'i', false, kNoiseError},
    {"BadCheckOnTheHeader", Fault::BadCheck, 'S', 'i', false, kCheckSumError},
    {"CutDataBlock", Fault::Truncate, 'S', 'd', false, kTimeoutError},
    {"SilentAfterTheAnnouncement", Fault::Silence, 'S', 'i', false, kTimeoutError},
    {"AskedFileCut", Fault::Truncate, 'S', 'd', true, kTimeoutError},
    {"AskedFileWithNoise", Fault::Noise, 'S', 'd', true, kNoiseError},
};

class TerminalLine : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=PC\ncodepage=932\nprocessor=x86\nsystem=xp\n");
    // A minute's frame time-out in three seconds; the lines' own waits are on the same clock.
    kiv::clock::UseScaled(20);
    MakeFile("C/KIV/IN/keep.txt", "good");
  }
  void TearDown() override {
    kiv::clock::UseReal();
    TempMachine::TearDown();
  }

  // One session of the simulator over a line of this kind: the session's result.
  int RunOver(LinkLine& line, termpeer::TerminalSimulator& sim, const std::string& command) {
    PortState port{1};
    port.connected = true;
    port.cmdRunWaitTout = 1;
    LinkSettings settings;
    settings.workPath = "C:\\KIV\\";
    settings.notify = [this](LinkEvent event, int, Delivery) {
      if (event == ZLY_COMMAND_ERROR) ++errors_;
    };
    if (!command.empty()) {
      EXPECT_TRUE(port.command.Store(command));
    }
    Session session(settings, port);
    termpeer::TerminalLink link(sim, line.TakeTerminalEnd());
    EXPECT_TRUE(line.Attach());
    const int result = session.Run(line.Pc());
    // The PC's end or error frame is on its way to the terminal.
    const auto until = kiv::clock::DeadlineAfter(2000);
    while (!link.PcEnded() && kiv::clock::NowMs() < until) win::Sleep(1);
    link.Stop();
    link.Join();
    return result;
  }

  std::vector<std::string> InNames() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(root_ / "C/KIV/IN")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  int errors_ = 0;
};

class HostileOverLine : public TerminalLine, public ::testing::WithParamInterface<std::tuple<LineKind, Misbehaviour>> {};

// IrLMP's receive cut by its limit is its own time-out code (-4), which the frame layer counts as
// a time-out only for the head of a command frame: a frame cut or never sent is a communication
// failure there.
int ExpectedCode(LineKind kind, const Misbehaviour& m) {
  if (kind == LineKind::Irlmp && m.code == kTimeoutError) return kCommunicationError;
  return m.code;
}

TEST_P(HostileOverLine, EndsWithItsCodeAndKeepsTheGoodFile) {
  const auto& [kind, m] = GetParam();
  SCOPED_TRACE(m.name);
  termpeer::TerminalSimulator sim;
  sim.Arrange(m.fault, m.letter, m.sub);
  // The terminal's opening, which a USB terminal asks for its session with.
  sim.PlanFrame(termpeer::UsbOpening());
  std::string command;
  if (m.pcDrives) {
    sim.files.Put("\\Flash\\keep.txt", Pattern(5000, 9));
    command = "/1/RO \\Flash\\keep.txt C:\\KIV\\IN";
    sim.PlanLast(termpeer::Idle());
  } else {
    termpeer::TerminalSimulator::OutgoingFile upload;
    upload.name = "C:\\KIV\\IN\\keep.txt";
    upload.content = Pattern(5000, 9);
    sim.PlanFiles({upload}, true);
  }
  const auto line = MakeLine(kind, root_);
  ASSERT_TRUE(line->ok());
  const int code = ExpectedCode(kind, m);
  EXPECT_EQ(RunOver(*line, sim, command), code);
  EXPECT_EQ(Content("C/KIV/IN/keep.txt"), "good");
  EXPECT_EQ(InNames(), std::vector<std::string>{"keep.txt"});  // no spool file left behind
  EXPECT_EQ(errors_, 1);
  // A terminal still listening was told why, with the table's bytes.
  if (!sim.Silenced()) {
    ASSERT_TRUE(sim.endedByPc);
    EXPECT_EQ(sim.endedByPc->category, ErrorTableRow(code).category);
    EXPECT_EQ(sim.endedByPc->detail, ErrorTableRow(code).detail);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, HostileOverLine,
                         ::testing::Combine(::testing::Values(LineKind::Serial, LineKind::Usb, LineKind::IrdaSingle,
                                                              LineKind::IrdaSeveral, LineKind::Irlmp),
                                            ::testing::ValuesIn(kMisbehaviours)),
                         [](const ::testing::TestParamInfo<std::tuple<LineKind, Misbehaviour>>& info) {
                           return std::string(LineName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
                         });

// A USB terminal whose answer to a chunk of the PC's file says it left more bytes than the chunk
// held: the send ends as a communication failure, and the terminal keeps no part of the file.
TEST_F(TerminalLine, AUsbAnswerPastItsChunkEndsTheSendAndTheTerminalKeepsNoPart) {
  MakeFile("C/KIV/OUT/big.bin", std::string(9000, 'b'));
  auto line = std::make_unique<UsbLine>(root_);
  ASSERT_TRUE(line->ok());
  // The PC's chunks: the reply to the opening, the announcement, the file's header, then the
  // first data block.
  line->End().AnswerCount(4, 0x7FFF);
  termpeer::TerminalSimulator sim;
  sim.PlanFrame(termpeer::UsbOpening());
  sim.PlanLast(termpeer::Idle());
  EXPECT_EQ(RunOver(*line, sim, "/1/S C:\\KIV\\OUT\\big.bin \\Flash"), kCommunicationError);
  EXPECT_EQ(sim.files.Find("\\Flash\\big.bin"), nullptr);
  EXPECT_EQ(Content("C/KIV/OUT/big.bin"), std::string(9000, 'b'));
  EXPECT_EQ(errors_, 1);
  const auto chunks = line->End().Chunks();
  ASSERT_GE(chunks.size(), 4u);
  EXPECT_GT(chunks[3], 2000u);  // the answered chunk was a data block
}

}  // namespace
}  // namespace kiv::zly
