// One conversation between the PC and one terminal over one connection: the state machine that
// serves the terminal's commands in its turn, runs the application's commands and scripts in
// the PC's turn, and moves files in both directions; and the application data exchange that
// runs on the caller's thread. Every step returns a link error code; any code but 0 ends the
// run, which reports it and tells the terminal with an E frame unless the session ended
// normally.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kivzlynk/frame_builders.h"
#include "kivzlynk/frame_parsers.h"
#include "kivzlynk/port_state.h"
#include "kivzlynk/script_compiler.h"
#include "kivzlynk/step_list.h"
#include "kivzlynk/transport.h"

namespace kiv::zly {

namespace pc {
class File;
class TerminalRoots;
enum class Reach : int;
}  // namespace pc

class Session {
 public:
  enum State : int {
    kTerminalCommand = 0,
    kScript = 1,
    kSendStart = 2,
    kReceiveHeader = 3,
    kSendData = 4,
    kReceiveData = 5,
  };

  Session(const LinkSettings& settings, PortState& port);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // One session on a connected transport: its link error code. 72 and 73 (ended by the
  // terminal, by the PC) and 41 (no frame buffer) are not reported here; every other code has
  // been reported and answered with an E frame.
  int Run(Transport& transport);

  // The application's data exchange, on the caller's thread while the session waits in the
  // PC's turn: 0, ZLY_RET_NG or ZLY_RET_TOUT. timeoutMs 0 waits without limit.
  int SendData(const DataFrameFields& fields, std::span<const std::uint8_t> data, std::uint32_t timeoutMs);
  // 0 while the PC holds the turn and a command or data exchange may start, else 1.
  int GetOperationMode();

  // Closes the data file of a transfer; whether one was open (a connection's teardown).
  bool CloseDataFile();

  std::uint16_t SessionNumber() const { return sessionNumber_.load(); }
  void SetSessionNumber(std::uint16_t n) { sessionNumber_.store(n); }
  // A data exchange or an operation-mode query is inside the object (teardown waits).
  bool Occupied() const { return dataExchange_.load() || query_.load(); }
  bool ScriptFlag() const { return scriptFlag_.load(); }
  void ClearReadyMark() { readyMark_.store(false); }

  // For tests of the state machine's guard: the next run starts in this state.
  void StartInState(int state) { forcedState_ = state; }

  // Reports a link error on the port (records, ZLY_COMMAND_ERROR), as a session does; the
  // connection loops report their start, open, listen and accept failures so.
  void ReportError(int code);

 private:
  // ---- session.cpp: the run, reporting, the data exchange
  void Reset();
  void Notify(LinkEvent event, Delivery delivery = Delivery::Post);
  void Log(std::string_view text);
  int MapPeerError(std::uint8_t category, std::uint8_t detail);
  int ReportPeerEnd();  // the E frame in the buffer: mapped, reported, 72
  int SendErrorFrame(int code);
  void SetProgress(std::optional<std::string_view> name, std::uint16_t direction, std::uint16_t percent,
                   std::uint16_t endCode);
  // Sends the frame built in the buffer: 0, or 38/71 as the transport failed.
  int SendBuilt();
  int Receive();         // a frame into the buffer: 0, 38, 71, 86
  int ReceiveChecked();  // and checked into run_.parsed
  // Receives a frame where a step expects an answer: 0 with the frame checked in run_.parsed, 72
  // after an E frame from the terminal was mapped and reported, or the receive's code.
  int ReceiveAnswer();
  bool IsEndFrame() const { return run_.parsed.side == kSideCommand && run_.parsed.letter == 'E'; }
  std::span<std::uint8_t> Buffer() { return std::span(frame_); }

  // ---- file_transfer.cpp
  int StartFileSend(std::string_view step);
  int SendFileData();
  int SendFileBlocks();
  int ReceiveFileHeader(std::string_view step);
  int ReceiveFileData();
  int ReceiveFileBlocks();
  void DropSpool();
  void FinishState();  // after the last file: back to the driver of the transfer

  // ---- terminal_service.cpp
  int ServeTerminal();
  int ServeFrame();
  int DeleteFiles(std::string_view names, bool extended, bool subdirectories, bool overrideReadOnly);
  int DeleteOne(const std::string& path, bool extended, bool subdirectories, bool overrideReadOnly);
  void DeleteTree(const std::string& directory, const std::string& pattern, bool overrideReadOnly);
  int MovePcFile(std::string_view text);
  int SendFileInfo();
  int OpenTerminalScript(std::string_view name);
  int WaitForDataFetch();
  // PC paths the terminal names for a request that reads or writes there: confined, or none
  // (refused).
  std::optional<std::string> TerminalPath(std::string_view path, pc::Reach reach) const;

  // ---- script_executor.cpp
  std::size_t RunStep(std::size_t position, int& code);
  int CompileLine(std::string_view line);
  int RunAppendSend(std::string_view step);
  int RunChild(std::string_view step);
  int RunDiskInfo(std::string_view step);
  int RunEnd(std::string_view step);
  int RunScriptFile(std::string_view step);
  int RunReceive(std::string_view step);
  int RunSend(std::string_view step);
  int WaitForCommand(std::string& line, int& code);
  int SendStepFrame();  // a failed send is reported; the step then ends with 72
  int WaitForReply(char letter);
  bool ReadScriptLine(std::string& line);
  void CloseScriptFile();
  void FinishCommand();
  // Puts a compiled line's function, command and counters into the records.
  void ApplyLineStatus(const ScriptStatus& status);

  // ---- pc_walks.cpp: names of the PC's side of transfers
  int ExpandSources(std::string_view sources, bool recursive);
  int Compare(std::string_view step, std::size_t position, std::size_t& next);
  int CompareWalk(const std::string& name, char kind, bool subdirectories, std::string_view destination);
  int CompareName(const std::string& name, char kind, std::string_view destination, std::string_view relative);
  // Adds a file to the name list; sending names count and add their size to the announced total.
  int AddToNameList(const std::string& name, std::string relative, std::uint64_t size, bool counted);
  // The path below the destination of a file a recursive receive brings: none (use the last
  // part of its name), or "" when the terminal's name would climb out of the destination.
  std::optional<std::string> MapRelativeName(std::string_view step, std::string_view path) const;
  void WriteDiskInfoReport(char drive, const ParsedFrame& info);
  void WriteFileInfoReport(const ParsedFrame& info);
  std::string WorkFile(std::string_view name) const;
  // PC paths of the PC's own steps are used as given; those the terminal chose (its requests,
  // the lines of a script it asked for) are confined.
  bool Untrusted() const { return !run_.driving || run_.stepsFromTerminal; }
  std::optional<std::string> PcPathFor(std::string_view path, pc::Reach reach) const;
  // A name below a folder of the PC: the full path, or none when it would leave the folder (by
  // a link, say) or, for steps the terminal chose, its root.
  std::optional<std::string> BelowFolder(std::string_view folder, std::string_view name) const;
  // Where a file the terminal sends in answer to a receive step goes: below the step's
  // destination, or none (refused) for a name that is not plain or would leave it.
  std::optional<std::string> ReceivedDestination(std::string_view step, std::string_view terminalName) const;

  struct NameEntry {
    std::string name;
    std::string relative;  // below the source's folder, for recursive sends
  };
  struct NameList {
    std::vector<NameEntry> entries;
    std::size_t next = 0;
    std::uint16_t count = 0;
    std::uint32_t total = 0;
    bool open = false;
  };
  // The next name of the list; false once the list is read to its end.
  bool ReadListName(NameEntry& entry);
  void DropNameList();
  void StartNameList() {
    DropNameList();
    run_.nameList.open = true;
  }

  // Lines of a script file are compiled ahead of the steps that run: each line's record
  // changes wait here, by the position of its first step, until that step starts.
  struct LineStatus {
    std::size_t firstStep = 0;
    ScriptStatus status;
  };

  // What one run of the session keeps and the next starts without: each run begins with a
  // fresh one.
  struct RunState {
    int state = kTerminalCommand;
    bool driving = false;
    bool end = false;
    bool idle = false;
    ParsedFrame parsed;
    Identity identity;

    // Script state.
    StepList steps;
    std::size_t stepPosition = 0;
    bool parseFlag = false;
    bool scriptFileMode = false;
    bool fetchFirst = false;
    bool stepsFromTerminal = false;  // the lines come from a script the terminal asked for
    std::unique_ptr<pc::File> scriptFile;
    std::string scriptPending;  // bytes read from the script file, not yet a line
    std::deque<LineStatus> lineStatuses;

    // Transfers.
    NameList nameList;
    std::unique_ptr<pc::File> dataFile;
    std::string currentFile;
    std::uint16_t remaining = 0;
    bool overwrite = false;
    bool append = false;

    // Vf/Vn enumeration of the terminal's requests.
    std::vector<std::string> enumeration;
    std::size_t enumerationNext = 0;
  };

  const LinkSettings& settings_;
  PortState& port_;
  Transport* transport_ = nullptr;
  std::unique_ptr<pc::TerminalRoots> terminalRoot_;

  std::vector<std::uint8_t> frame_;
  RunState run_;

  std::optional<int> forcedState_;
  std::atomic<bool> scriptFlag_{true};
  // The store mark of the application's line that runs: its end clears only that line.
  std::uint64_t commandMark_ = 0;
  // Shared with the application's thread, raising the port's signal: the waits on either side
  // sleep on it.
  Watched<bool> readyMark_{port_.changed, false};
  Watched<bool> dataExchange_{port_.changed, false};
  Watched<bool> query_{port_.changed, false};
  Watched<int> dataExchangeCode_{port_.changed, 0};
  std::atomic<std::uint16_t> sessionNumber_{0};
  std::uint8_t lastPeerCategory_ = 0;  // of the last E frame from the terminal
  std::uint8_t lastPeerDetail_ = 0;

  bool stepsFromFile_ = false;  // the steps come from a script file: reports go to files
  std::string currentStep_;
  std::string currentRelative_;
  std::uint32_t announced_ = 0;
  FileHeader savedHeader_;
  std::string spoolPath_;
  std::uint16_t lastPercent_ = 0;

  // File information of a VG step from the application: entries filled so far.
  std::size_t infoEntries_ = 0;
};

}  // namespace kiv::zly
