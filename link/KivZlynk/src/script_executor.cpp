// The PC's turn: commands from the port's command buffer or from a script file are compiled into
// steps and run one step per call, each as a frame exchange with the terminal.
#include <cstdio>
#include <utility>

#include "kivzlynk/link_errors.h"
#include "kivzlynk/script_compiler.h"
#include "kivzlynk/script_tokens.h"
#include "kivzlynk/session.h"
#include "kivzlynk/zly_constants.h"
#include "pc_files.h"
#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/clock/clock.h"
#include "platform/clock/systemtime.h"
#include "platform/clock/wait.h"
#include "platform/process/process.h"

namespace kiv::zly {
namespace {

// A script file run with "/E" is read into the step list whole in the worst case.
constexpr std::uint64_t kMaxScriptFile = 0x7FFF;
// How often a wait for a program the script started looks whether the library is ending.
constexpr win::DWORD kChildStopCheckMs = 50;

std::string_view StripOneLine(std::string_view text) { return text.starts_with("/1") ? text.substr(2) : text; }

std::string_view StepArguments(std::string_view step) {
  const std::size_t blank = step.find(' ');
  return blank == std::string_view::npos ? std::string_view{} : step.substr(blank + 1);
}

win::SYSTEMTIME LocalNow() {
  win::SYSTEMTIME now{};
  win::GetLocalTime(&now);
  return now;
}

}  // namespace

std::optional<std::string> Session::PcPathFor(std::string_view path, pc::Reach reach) const {
  if (Untrusted()) return TerminalPath(path, reach);
  return std::string(path);
}

std::string Session::WorkFile(std::string_view name) const {
  std::string path = settings_.workPath;
  if (!EndsWithSeparator(path)) path += '\\';
  path += name;
  return path;
}

void Session::CloseScriptFile() {
  run_.scriptFile.reset();
  run_.scriptPending.clear();
}

bool Session::ReadScriptLine(std::string& line) {
  line.clear();
  if (!run_.scriptFile) return false;
  while (true) {
    const std::size_t feed = run_.scriptPending.find('\n');
    if (feed != std::string::npos) {
      line = run_.scriptPending.substr(0, feed);
      run_.scriptPending.erase(0, feed + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) return true;  // empty lines are skipped
      continue;
    }
    char chunk[4096];
    const long n = run_.scriptFile->Read(chunk, sizeof chunk);
    if (n > 0) {
      run_.scriptPending.append(chunk, static_cast<std::size_t>(n));
      continue;
    }
    // The end of the file ends the session, whether or not its last line did.
    line = run_.scriptPending;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line += "//";
    CloseScriptFile();
    return false;
  }
}

int Session::WaitForCommand(std::string& line, int& code) {
  port_.waiting = true;
  std::uint64_t start = kiv::clock::NowMs();
  bool exchanging = false;
  while (true) {
    if (port_.abort.load()) {
      run_.end = true;
      code = kBreakKeyInterrupt;
      run_.steps.Clear();
      port_.command.Clear();
      break;
    }
    if (const int exchange = dataExchangeCode_.load(); exchange != kNormalEnding) {
      code = exchange;
      run_.steps.Clear();
      break;
    }
    // A data exchange holds the time-out: it counts again from the exchange's end.
    const bool wasExchanging = std::exchange(exchanging, dataExchange_.load());
    if (port_.TakeTimeoutsChanged() || exchanging || wasExchanging) start = kiv::clock::NowMs();
    const std::uint32_t limit = port_.cmdRunWaitTout.load();
    if (limit != 0 && (kiv::clock::NowMs() - start) / 1000 > limit) {
      code = kCommandTimeoutError;
      run_.steps.Clear();
      break;
    }
    // A data exchange owns the connection until it has its answer.
    if (!exchanging) {
      CommandBuffer::Line queued = port_.command.CopyLine();
      if (!queued.text.empty()) {
        line = std::move(queued.text);
        commandMark_ = queued.mark;
        break;
      }
    }
    if (port_.serverMode.load() && !exchanging) {
      // The application gives the turn back to the terminal, after the line it queued before
      // (taken above); a line queued after this look waits for the terminal's next hand-over.
      port_.serverMode = false;
      run_.state = kTerminalCommand;
      run_.driving = false;
      readyMark_ = false;
      scriptFlag_ = false;
      run_.steps.Clear();
      break;
    }
    // Until more whole seconds than the limit have passed, or a flag looked at above changes.
    const std::uint64_t deadline = limit == 0 ? kiv::clock::kNever : start + (std::uint64_t{limit} + 1) * 1000;
    port_.changed.WaitUntil(deadline, [&] {
      return port_.abort.load() || dataExchangeCode_.load() != kNormalEnding || port_.timeoutsChanged.load() ||
             dataExchange_.load() != exchanging || (!exchanging && (!port_.command.Empty() || port_.serverMode.load()));
    });
  }
  port_.waiting = false;
  return line.empty() ? 0 : 1;
}

int Session::CompileLine(std::string_view line) {
  ScriptStatus status;
  ScriptContext context{settings_.workPath, LocalNow};
  const std::size_t before = run_.steps.Text().size();
  int r = ParseScript(line, context, run_.steps, &status);
  // A script the terminal asked for runs no program on the PC.
  if (r == kNormalEnding && run_.stepsFromTerminal) {
    for (std::size_t p = before; p < run_.steps.Text().size(); p = run_.steps.SkipStep(p)) {
      if (run_.steps.Text().compare(p, 2, "B ") == 0) r = kParameterError;
    }
  }
  // A list compiled anew holds none of the steps whose records still wait.
  if (before == 0) run_.lineStatuses.clear();
  if (r != kNormalEnding) {
    // The failing line is the one the error reports on.
    run_.lineStatuses.clear();
    ApplyLineStatus(status);
    run_.steps.Clear();
    run_.steps.Append("L ");
  } else {
    run_.lineStatuses.push_back(LineStatus{before, status});
  }
  return r;
}

void Session::ApplyLineStatus(const ScriptStatus& status) {
  kiv::MutexLock lock(port_.recordsMutex);
  if (status.function) {
    port_.status.function = *status.function;
    // The line's first step starts now: the end of the step before it is no longer the news,
    // so a caller that reads the records never sees this line's function as already ended.
    if (port_.status.status == ZLY_STS_END) port_.status.status = ZLY_STS_RUNNING;
  }
  if (status.command) port_.error.command = *status.command;
  if (status.clearCounters) {
    port_.status.total_count = port_.status.total_done = port_.status.data_total = port_.status.data_done = 0;
  }
}

std::size_t Session::RunStep(std::size_t position, int& code) {
  code = kNormalEnding;
  if (!(position < run_.steps.Text().size() && !run_.scriptFileMode)) {
    std::string line;
    if (run_.scriptFileMode) {
      if (run_.fetchFirst) {
        run_.fetchFirst = false;
        CommandBuffer::Line queued = port_.command.CopyLine();
        line = std::move(queued.text);
        if (!line.empty()) {
          commandMark_ = queued.mark;
          // The application's command takes the place of the terminal's script.
          run_.scriptFileMode = false;
          run_.stepsFromTerminal = false;
          CloseScriptFile();
          scriptFlag_ = !line.starts_with("/1");
          line = std::string(StripOneLine(line));
        }
      }
      stepsFromFile_ = line.empty();
      if (line.empty() && !ReadScriptLine(line)) run_.scriptFileMode = false;
    } else {
      WaitForCommand(line, code);
      if (code != kNormalEnding || line.empty()) return 0;
      run_.stepsFromTerminal = false;
      stepsFromFile_ = false;
      scriptFlag_ = !line.starts_with("/1");
      line = std::string(StripOneLine(line));
    }
    if (run_.steps.Empty()) position = 0;
    CompileLine(line);
    if (position > run_.steps.Text().size()) position = 0;
  }

  while (!run_.lineStatuses.empty() && run_.lineStatuses.front().firstStep <= position) {
    ApplyLineStatus(run_.lineStatuses.front().status);
    run_.lineStatuses.pop_front();
  }
  const auto step = run_.steps.TakeStep(position);
  if (!step) {
    code = kMemoryAllocationError;
    run_.steps.Clear();
    return 0;
  }
  // A comparison starts its own list when it runs. Lines of a script file are compiled one
  // ahead of the steps that run, so a list dropped at compile time would be the one the send
  // or receive before it still needs.
  if (step->starts_with("V")) {
    StartNameList();
  } else if (step->starts_with("S") && !run_.nameList.open) {
    StartNameList();
  }
  port_.running = true;

  std::size_t next = position;
  const char letter = step->front();
  switch (letter) {
    case 'A': code = RunAppendSend(*step); break;
    case 'B': code = RunChild(*step); break;
    case 'C': code = RunDiskInfo(*step); break;
    case 'D': {
      port_.SetFileName(StepArguments(*step));
      code = BuildDelete(Buffer(), *step);
      break;
    }
    case 'E': code = RunEnd(*step); break;
    case 'G': code = BuildBuzzer(Buffer()); break;
    case 'I': code = RunScriptFile(*step); break;
    case 'K': {
      const win::SYSTEMTIME now = LocalNow();
      const TimeBytes time{static_cast<std::uint8_t>(now.wSecond), static_cast<std::uint8_t>(now.wMinute),
                           static_cast<std::uint8_t>(now.wHour)};
      port_.SetFileName(StepArguments(*step));
      code = BuildMakeDir(Buffer(), StepArguments(*step),
                          PackDate(static_cast<std::uint8_t>(now.wDay), static_cast<std::uint8_t>(now.wMonth), now.wYear),
                          time);
      break;
    }
    case 'L': code = kParameterError; break;
    case 'M': {
      const std::string_view args = StepArguments(*step);
      port_.SetFileName(args.substr(0, args.find("::")));
      code = BuildMove(Buffer(), *step);
      break;
    }
    case 'P': code = BuildDisplay(Buffer(), *step); break;
    case 'Q': {
      const std::string_view args = StepArguments(*step);
      port_.SetFileName(args.substr(0, args.find("::")));
      code = BuildTerminalFunction(Buffer(), *step);
      break;
    }
    case 'R': code = RunReceive(*step); break;
    case 'S': code = RunSend(*step); break;
    case 'T': {
      std::string text = *step;
      if (text.starts_with(kClockDateTimeStep)) {
        const win::SYSTEMTIME now = LocalNow();
        char stamp[40];
        std::snprintf(stamp, sizeof stamp, "T %04d-%02d-%02d$%02d:%02d:%02d", now.wYear, now.wMonth, now.wDay,
                      now.wHour, now.wMinute, now.wSecond);
        text = stamp;
      }
      code = BuildSetDateTime(Buffer(), text);
      port_.SetStatus(ZLY_STS_RUNNING);
      Notify(ZLY_STATUS_CHANGE1);
      if (code == kNormalEnding) {
        code = SendStepFrame();
        if (code == kNormalEnding) code = WaitForReply('T');
      }
      break;
    }
    case 'U': {
      code = BuildSetFileInfo(Buffer(), *step);
      if (code == kNormalEnding) port_.SetFileName(CopyField(Buffer().subspan(kFrameHeaderSize + kFileHeaderFixedSize)));
      break;
    }
    case 'V': code = Compare(*step, position, next); break;
    default: code = kUndefineFunctionCode; break;
  }

  // Steps answered by a short reply.
  if (code == kNormalEnding &&
      (letter == 'D' || letter == 'G' || letter == 'K' || letter == 'M' || letter == 'P' || letter == 'Q' ||
       letter == 'U')) {
    port_.SetStatus(ZLY_STS_RUNNING);
    Notify(ZLY_STATUS_CHANGE1);
    code = SendStepFrame();
    if (code == kNormalEnding) code = WaitForReply(letter);
  }
  if (code != kNormalEnding) {
    run_.steps.Clear();
    return 0;
  }
  if (letter == 'I') return 0;
  return next;
}

int Session::SendStepFrame() {
  const int r = SendBuilt();
  if (r == kNormalEnding) return r;
  ReportError(r);
  return kEndIndicationFromHt;
}

int Session::WaitForReply(char letter) {
  std::fill_n(frame_.begin(), kFrameHeaderSize, std::uint8_t{0});
  const int r = ReceiveAnswer();
  if (r == kEndIndicationFromHt) return r;
  if (r != kNormalEnding) {
    port_.SetStatus(ZLY_STS_ERROR);
    return r;
  }
  if (run_.parsed.side == kSideCommand && run_.parsed.letter != letter) {
    port_.SetStatus(ZLY_STS_ERROR);
    return kOtherProtocolError;
  }
  port_.SetStatus(ZLY_STS_END);
  Notify(ZLY_COMMAND_END);
  return kNormalEnding;
}

int Session::RunAppendSend(std::string_view step) {
  const std::string_view args = StepArguments(step);
  const std::size_t sep = args.find("::");
  if (sep == std::string_view::npos) return kParameterError;
  const auto source = PcPathFor(args.substr(0, sep), pc::Reach::Read);
  if (!source) return kNotExecuteCommand;
  run_.remaining = 1;
  run_.state = kSendData;
  if (!pc::Exists(*source)) return kPathNotFound;
  port_.SetFileName(*source);
  win::DWORD error = 0;
  run_.dataFile = std::make_unique<pc::File>(pc::Open(*source, pc::OpenFor::Read, &error));
  if (!run_.dataFile->IsOpen()) {
    return error == win::ERROR_ACCESS_DENIED || error == win::ERROR_SHARING_VIOLATION ? kFileBeingAccessed
                                                                                        : kFileNothing;
  }
  FileHeader header = pc::GetFileStamp(*source);
  const auto size = run_.dataFile->Size();
  if (!size) return kSeekError;
  if (*size > kMaxAnnouncedSize) return kFileSizeError;
  header.size = static_cast<std::uint32_t>(*size);
  header.name = std::string(args.substr(sep + 2));
  port_.SetCounters(header.size, 0, header.size, 0);
  run_.currentFile = *source;
  if (int r = BuildFileHeader(Buffer(), 'A', header); r != kNormalEnding) return r;
  return SendStepFrame();
}

int Session::RunChild(std::string_view step) {
  const std::string commandLine(StepArguments(step));
  port_.SetStatus(ZLY_STS_RUNNING);
  port_.SetFileName(commandLine);
  Notify(ZLY_STATUS_CHANGE1);

  // Started without a shell, nothing inherited; its full exit code comes back through the
  // platform's result channel.
  std::u16string line = pc::Wide(commandLine);
  win::STARTUPINFOW startup{};
  startup.dwFlags = win::STARTF_USESHOWWINDOW;
  startup.wShowWindow = 1;  // SW_SHOWNORMAL
  win::PROCESS_INFORMATION info{};
  if (!win::CreateProcess(nullptr, line.data(), nullptr, nullptr, win::FALSE, 0, nullptr, nullptr, &startup, &info)) {
    port_.SetStatus(ZLY_STS_ERROR);
    return kSpawnError;
  }
  win::DWORD exitCode = 0;
  bool stopped = false;
  if (!settings_.childThrough || settings_.retcode != 0) {
    // The library's end (ZLYDeInit) ends the wait: the program runs on by itself, and the
    // library never waits for a program a script started. A ZLYClose of the port still waits,
    // as it always did.
    while (win::WaitForSingleObject(info.hProcess, kChildStopCheckMs) == win::WAIT_TIMEOUT) {
      if ((stopped = port_.libraryEnding.load())) break;
    }
    if (!stopped && settings_.retcode != 0) win::GetExitCodeProcess(info.hProcess, &exitCode);
  }
  win::CloseHandle(info.hThread);
  win::CloseHandle(info.hProcess);
  if (stopped) {
    port_.SetStatus(ZLY_STS_ERROR);
    return kBreakKeyInterrupt;
  }
  port_.SetStatus(ZLY_STS_END);
  const auto x = static_cast<std::int32_t>(exitCode);
  Notify(ZLY_COMMAND_END);
  if (settings_.retcode != 0 && x >= -10 && x <= -1) return 97 - x;
  return kNormalEnding;
}

int Session::RunDiskInfo(std::string_view step) {
  const std::string_view drive = StepArguments(step);
  port_.SetFileName(drive.substr(0, 1));
  if (int r = BuildDiskInfoRequest(Buffer(), step); r != kNormalEnding) return r;
  port_.SetStatus(ZLY_STS_RUNNING);
  Notify(ZLY_STATUS_CHANGE1);
  if (int r = SendStepFrame(); r != kNormalEnding) return r;
  if (int r = ReceiveAnswer(); r != kNormalEnding) return r;
  if (run_.parsed.side != kSideReply || run_.parsed.letter != 'C') return kCommandSequenceError;
  if (stepsFromFile_) {
    const char letter = drive.empty() ? '?' : drive.front();
    WriteDiskInfoReport(letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter, run_.parsed);
  } else {
    kiv::MutexLock lock(port_.recordsMutex);
    if (port_.diskTarget != nullptr) {
      port_.diskTarget->capacity = run_.parsed.size;
      port_.diskTarget->free_space = run_.parsed.freeSpace;
      port_.diskTarget->condition = run_.parsed.condition;
    }
  }
  port_.SetStatus(ZLY_STS_END);
  Notify(ZLY_COMMAND_END);
  return kNormalEnding;
}

int Session::RunEnd(std::string_view step) {
  run_.end = true;
  {
    kiv::MutexLock lock(port_.recordsMutex);
    port_.error.command = ZLY_CMD_END;
    port_.status = ZlyStatusRecord{};
    port_.status.status = ZLY_STS_END;
    port_.status.function = ZLY_NON_EXEC;
  }
  if (int r = BuildEnd(Buffer(), step); r != kNormalEnding) return r;
  if (int r = SendStepFrame(); r != kNormalEnding) return r;
  Notify(ZLY_COMMAND_END);
  return kPcSendsEndIndication;
}

int Session::RunScriptFile(std::string_view step) {
  const auto path = PcPathFor(StepArguments(step), pc::Reach::Read);
  if (!path) return kNotExecuteCommand;
  auto file = std::make_unique<pc::File>(pc::Open(*path, pc::OpenFor::Read));
  if (!file->IsOpen()) return kFileNothing;
  const auto size = file->Size();
  if (!size || *size > kMaxScriptFile) return kScriptFileTooBig;
  // A new script takes the place of the one being read.
  CloseScriptFile();
  run_.scriptFile = std::move(file);
  run_.scriptFileMode = true;
  run_.steps.Clear();
  return kNormalEnding;
}

int Session::RunReceive(std::string_view step) {
  run_.state = kReceiveHeader;
  currentStep_ = std::string(step);
  const std::string_view args = StepArguments(step);
  if (args.find("##") == std::string_view::npos && args.find("::") == std::string_view::npos) return kParameterError;
  const std::string_view flags = step.substr(1, step.find(' ') - 1);
  run_.overwrite = flags.find('O') != std::string_view::npos;
  int r = kNormalEnding;
  if (flags.find('U') != std::string_view::npos && !step.starts_with("RA")) {
    std::string names;
    for (const NameEntry& e : run_.nameList.entries) {
      if (!names.empty()) names += "::";
      names += e.name;
    }
    r = BuildRequest(Buffer(), step, names);
  } else {
    r = BuildRequest(Buffer(), step);
  }
  if (r != kNormalEnding) return r;
  if (r = SendStepFrame(); r != kNormalEnding) return r;
  if (r = ReceiveAnswer(); r != kNormalEnding) return r;
  if (run_.parsed.side != kSideCommand || run_.parsed.letter != 'S' || run_.parsed.subLetter != 't') return kCommandSequenceError;
  run_.remaining = run_.parsed.count;
  port_.SetCounters(run_.parsed.size, 0, 0, 0);
  if (r = BuildReply(Buffer(), kReplySendAnnounce, 'S', 't', {}); r != kNormalEnding) return r;
  if (r = SendStepFrame(); r != kNormalEnding) return r;
  if (run_.remaining == 0) {
    run_.state = kScript;
    port_.SetStatus(ZLY_STS_END);
    Notify(ZLY_COMMAND_END);
  }
  return kNormalEnding;
}

int Session::RunSend(std::string_view step) {
  run_.state = kSendStart;
  currentStep_ = std::string(step);
  TransferStep transfer;
  if (int r = ReadTransferStep(step, transfer); r != kNormalEnding) return r;
  if (!transfer.HasFlag('U')) {
    StartNameList();
    if (int r = ExpandSources(transfer.sources, transfer.HasFlag('R')); r != kNormalEnding) return r;
  }
  run_.nameList.next = 0;
  run_.remaining = run_.nameList.count;
  port_.SetCounters(run_.nameList.total, 0, 0, 0);
  if (int r = BuildSendAnnounce(Buffer(), run_.nameList.count, run_.nameList.total, transfer.HasFlag('O')); r != kNormalEnding) {
    return r;
  }
  return SendStepFrame();
}

}  // namespace kiv::zly
