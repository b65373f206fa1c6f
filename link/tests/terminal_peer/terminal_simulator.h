// A small terminal for tests: fed the bytes the PC sends, it answers as the terminal's link
// program does (short replies, disk and file information, file transfers in both directions)
// and records what it was asked to do. It can also take the initiative (identification, idle,
// requests, file sends, data frames, end). Pure byte stream in, byte stream out, so it can sit
// behind a socket pair, a TCP connection or a pty.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "terminal_codec.h"
#include "terminal_files.h"

namespace termpeer {

class TerminalSimulator {
 public:
  struct Settings {
    std::uint32_t capacity = 64u * 1024 * 1024;
    std::uint32_t freeSpace = 32u * 1024 * 1024;
    std::uint8_t condition = 0;     // 0 formatted, 1 unformatted, 2 no disk
    std::size_t maxBlock = 2032;    // file bytes per data block
    std::uint16_t session = 0;
    std::array<std::uint8_t, 5> identity{'1', 'A', 'T', 0x00, 'W'};
    std::string name;               // sent with the identification when not empty
    bool recordFrames = true;       // keep every frame from the PC in `received`
    bool recordWire = false;        // keep every byte both ways in `wire`
  };

  // Misbehaviours, each for the next frame of the given letter and sub-letter the terminal
  // sends (0: any), after `passes` such frames have gone out as they should.
  enum class Fault {
    None,
    BadCheck,         // the check is off by one
    Truncate,         // only the header and half the data go out, then nothing more
    SkipBlockNumber,  // a data block carries the number after the one expected
    Silence,          // the frame is not sent, and the terminal answers nothing more
    Noise,            // five bytes of line noise instead, then nothing more
  };
  void Arrange(Fault fault, char letter = 0, std::uint8_t sub = 0, std::uint32_t passes = 0);
  bool Silenced() const { return silent_; }
  // The terminal has sent its E frame: it has nothing more to say.
  bool EndSent() const { return endSent_; }

  TerminalSimulator();
  explicit TerminalSimulator(Settings settings);

  // Bytes from the PC; every complete frame is answered at once.
  void Feed(std::span<const std::uint8_t> bytes);
  // Bytes for the PC produced so far (taken out).
  Bytes TakeOutput();

  // The terminal's own initiatives.
  void Send(const Frame& frame);
  void SendRaw(const Bytes& bytes);
  struct OutgoingFile {
    std::string name;  // the name the header carries
    Bytes content;
    Date date{1, 1, 2024};
    Clock time;
    std::int64_t sizeDelta = 0;  // the header announces this many bytes more (or fewer)
    std::uint8_t attributes = 0x20;
  };
  // St, then per file Si and its data blocks, each step after the PC's reply to the last.
  void SendFiles(std::vector<OutgoingFile> files, bool overwrite);
  // Ai and its data blocks, to be appended on the PC.
  void AppendFile(OutgoingFile file);
  // The PC's next command is answered with this E frame instead of its reply.
  void FailNextCommand(std::uint8_t detail, std::uint8_t category);

  // A plan of the terminal's own steps, each begun when the one before has been answered: a
  // frame and the PC's reply to it (for a request Rr/Rw: the whole transfer it brings), a file
  // send or append, or a last frame (I hands the turn to the PC, E ends the session).
  void PlanFrame(Frame frame);
  void PlanFiles(std::vector<OutgoingFile> files, bool overwrite);
  void PlanAppend(OutgoingFile file);
  void PlanLast(Frame frame);
  // A pause of the terminal: the link that serves the simulator waits this long on its clock.
  void PlanPause(std::uint32_t ms);
  std::uint32_t TakePause() { return std::exchange(pauseMs_, 0); }
  void Resume();
  // Begins the plan (the first step goes out now).
  void Begin();
  bool PlanDone() const { return plan_.empty() && !step_; }
  // Replies of the PC to the plan's frames, in order (V, J, X, D, M and Z replies).
  std::vector<Frame> planReplies;

  TerminalFiles files;

  // The terminal functions the PC may ask for (Q), by name, letter case ignored. Each gets the
  // argument ("" when none) and this terminal, and tells whether it ran. An unknown name is
  // answered as an undefined function, a function that did not run as a command not executed.
  using Function = std::function<bool(const std::string& argument, TerminalSimulator& terminal)>;
  std::map<std::string, Function, NoCaseLess> functions;

  // What happened.
  std::vector<Frame> received;     // every frame from the PC
  std::vector<Frame> replies;      // the PC's short replies
  std::vector<std::string> displayed;
  int buzzes = 0;
  std::vector<DateTime> clockSets;
  std::vector<ZData> dataFrames;
  std::vector<std::string> madeDirectories;
  std::vector<std::string> functionsRun;  // as asked: the name, "::" and the argument when one came
  std::optional<EndCodes> endedByPc;
  int badFrames = 0;               // frames whose check did not add up
  // Every byte the PC sent and every byte handed out for the PC, in order (recordWire).
  struct Wire {
    Bytes fromPc;
    Bytes toPc;
  } wire;
  bool Busy() const { return outgoing_.has_value() || incoming_.has_value(); }

 private:
  void OnFrame(const Frame& f);
  void OnReply(const Frame& f);
  void OnCommand(const Frame& f);
  void ReceiveAnnounce(const Frame& f);
  void ReceiveHeader(const Frame& f, bool append);
  void ReceiveBlock(const Frame& f);
  void Delete(const Frame& f);
  void Move(const Frame& f);
  void SetInformation(const Frame& f);
  void FileInformation(const Frame& f);
  void RunFunction(const Frame& f);
  void StartSending(const std::string& names, bool withSubdirectories);
  void SendHeaderOfFirst();
  void SendBlocksOfFirst();
  void Refuse(std::uint8_t detail, std::uint8_t category);

  Settings settings_;
  Deframer deframer_;
  Bytes out_;
  std::optional<EndCodes> failNext_;

  struct Incoming {
    int filesLeft = 0;
    bool overwrite = false;
    bool append = false;
    bool haveHeader = false;
    FileHead head;
    Bytes content;
    std::uint8_t nextBlock = 0;
  };
  std::optional<Incoming> incoming_;

  enum class Await { AnnounceReply, HeaderReply, LastBlockReply };
  struct Outgoing {
    char cmd = 'S';
    std::deque<OutgoingFile> files;
    Await await = Await::AnnounceReply;
  };
  std::optional<Outgoing> outgoing_;

  std::vector<std::string> enumeration_;
  std::size_t enumerationNext_ = 0;

  struct PlanStep {
    enum class Kind { Ask, Files, Append, Last, Pause } kind = Kind::Ask;
    Frame frame;
    std::vector<OutgoingFile> files;
    bool overwrite = false;
    std::uint32_t pauseMs = 0;
  };
  void NextStep();
  bool StepDone() const;
  void Emit(const Frame& frame);
  std::deque<PlanStep> plan_;
  std::optional<PlanStep> step_;
  bool transferSeen_ = false;   // the PC announced the files a request asked for
  bool stepAnswered_ = false;
  std::uint32_t pauseMs_ = 0;

  Fault fault_ = Fault::None;
  char faultLetter_ = 0;
  std::uint8_t faultSub_ = 0;
  std::uint32_t faultPasses_ = 0;
  bool silent_ = false;
  bool endSent_ = false;
};

}  // namespace termpeer
