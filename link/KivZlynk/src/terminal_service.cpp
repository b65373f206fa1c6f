// The terminal's turn: the PC waits for the terminal's command frames and carries them out on
// its side (deletes, moves, file information, its clock, file transfers, data frames). Every
// PC path the terminal names is confined to the library's terminal root.
#include <cstdio>

#include "kivzlynk/link_errors.h"
#include "kivzlynk/session.h"
#include "kivzlynk/zly_constants.h"
#include "pc_files.h"
#include "platform/base/lasterror.h"
#include "platform/clock/clock.h"
#include "platform/clock/systemtime.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace kiv::zly {
namespace {

std::vector<std::string> SplitNames(std::string_view text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (true) {
    const std::size_t sep = text.find("::", start);
    names.emplace_back(text.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start));
    if (sep == std::string_view::npos) return names;
    start = sep + 2;
  }
}

bool IsDots(std::string_view name) { return name == "." || name == ".."; }

win::DWORD LastError() { return win::GetLastError(); }

bool RemoveFolder(const std::string& path) { return win::RemoveDirectory(pc::Wide(path).c_str()) != 0; }
bool RemoveFile(const std::string& path) { return win::DeleteFile(pc::Wide(path).c_str()) != 0; }
void ClearReadOnly(const std::string& path) {
  const std::u16string w = pc::Wide(path);
  const win::DWORD a = win::GetFileAttributes(w.c_str());
  if (a != win::INVALID_FILE_ATTRIBUTES) win::SetFileAttributes(w.c_str(), a & ~win::FILE_ATTRIBUTE_READONLY);
}

// A failed file delete: read-only or held files are the terminal's "read only" error, any
// other failure is reported as a command that could not be carried out.
int FileDeleteFailure(win::DWORD error) {
  return error == win::ERROR_ACCESS_DENIED || error == win::ERROR_SHARING_VIOLATION ? kReadOnlyFileAccessError
                                                                                     : kNotExecuteCommand;
}

bool IsDriveText(std::string_view s) {
  return s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A script the terminal names is a plain file name of the work folder.
bool IsPlainName(std::string_view name) {
  return !name.empty() && !IsDots(name) && name.find_first_of("\\/:*?\"<>|") == std::string_view::npos;
}

}  // namespace

std::optional<std::string> Session::TerminalPath(std::string_view path, pc::Reach reach) const {
  return terminalRoot_->Check(path, reach);
}

int Session::ServeTerminal() {
  std::uint64_t start = kiv::clock::NowMs();
  while (true) {
    std::fill_n(frame_.begin(), kFrameHeaderSize, std::uint8_t{0});
    const int r = ReceiveCommandFrame(*transport_, Buffer());
    if (r == kCommunicationError || r == kNoiseError) return r;
    if (port_.abort.load()) return kBreakKeyInterrupt;

    // The terminal idles: the PC takes its turn as soon as it has something to do.
    if (run_.idle && (port_.command.StartsWithSlash() || dataExchange_.load())) {
      run_.state = kScript;
      run_.driving = true;
      readyMark_ = true;
      scriptFlag_ = false;
      run_.fetchFirst = false;
      run_.scriptFileMode = false;
      SetProgress(std::nullopt, 0, 0, 0);
      return kNormalEnding;
    }

    if (const std::uint32_t limit = port_.cmdReqWaitTout.load(); limit != 0) {
      if (port_.TakeTimeoutsChanged()) start = kiv::clock::NowMs();
      if ((kiv::clock::NowMs() - start) / 1000 > limit) {
        kiv::MutexLock lock(port_.recordsMutex);
        port_.status = ZlyStatusRecord{};
        port_.status.status = ZLY_STS_END;
        port_.error = ZlyErrStatRecord{};
        port_.error.command = ZLY_CMD_NON;
        return kTimeoutError;
      }
    }
    if (r == kTimeoutError) continue;
    if (r != kNormalEnding) return r;
    return ServeFrame();
  }
}

int Session::ServeFrame() {
  if (int r = CheckFrame(Buffer(), run_.parsed); r != kNormalEnding) return r;
  if (port_.abort.load()) return kBreakKeyInterrupt;
  const char letter = static_cast<char>(run_.parsed.letter);
  const std::uint8_t sub = run_.parsed.subLetter;
  if (letter == 'I') {
    run_.idle = true;
    port_.running = false;
  } else {
    run_.idle = false;
    port_.running = true;
  }
  if (run_.parsed.side == kSideReply) return kOtherProtocolError;

  auto reply = [&](int kind, const ReplySource& source = {}) -> int {
    if (int r = BuildReply(Buffer(), kind, run_.parsed.letter, sub, source); r != kNormalEnding) return r;
    return SendBuilt() == kNormalEnding ? kNormalEnding : kCommunicationError;
  };
  auto done = [&]() {
    port_.SetStatus(ZLY_STS_END);
    Notify(ZLY_COMMAND_END);
  };
  auto records = [&](std::uint32_t function, std::uint8_t command) {
    kiv::MutexLock lock(port_.recordsMutex);
    port_.status.function = function;
    port_.error.command = command;
    port_.status.total_count = port_.status.total_done = port_.status.data_total = port_.status.data_done = 0;
  };

  switch (letter) {
    case 'A': {
      records(ZLY_FILEADDRECV_EXEC, ZLY_CMD_FILE_ADD);
      if (sub != 'i') return kCommandSequenceError;
      run_.remaining = 1;
      announced_ = run_.parsed.size;
      port_.SetCounters(run_.parsed.size, 0, run_.parsed.size, 0);
      const auto destination = TerminalPath(run_.parsed.text, pc::Reach::Write);
      if (!destination) return kNotExecuteCommand;
      const win::DWORD a = pc::Attributes(*destination);
      if (a != win::INVALID_FILE_ATTRIBUTES &&
          ((a & (win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_DIRECTORY)) != 0)) {
        return kReadOnlyFileAccessError;
      }
      run_.currentFile = *destination;
      run_.append = true;
      run_.state = kReceiveData;
      savedHeader_ = FileHeader{run_.parsed.size, run_.parsed.date, run_.parsed.time, run_.parsed.attributes, run_.parsed.text};
      return reply(kReplyFileHeader);
    }
    case 'D': {
      records(ZLY_DELETE_RECV, ZLY_CMD_FILE_DEL);
      port_.SetStatus(ZLY_STS_RUNNING);
      if (!settings_.terminalMayDelete) return kNotExecuteCommand;
      const bool extended = sub != 0;
      if (int r = DeleteFiles(run_.parsed.text, extended, (sub & 0x02) != 0, (sub & 0x01) != 0); r != kNormalEnding) {
        return r;
      }
      if (int r = reply(kReplyDelete); r != kNormalEnding) return r;
      done();
      return kNormalEnding;
    }
    case 'E':
      run_.end = true;
      return ReportPeerEnd();
    case 'I':
      run_.state = kScript;
      run_.driving = true;
      readyMark_ = true;
      scriptFlag_ = false;
      port_.serverMode = false;
      SetProgress(std::nullopt, 0, 0, 0);
      if (sub == 's') return OpenTerminalScript(run_.parsed.text);
      return kNormalEnding;
    case 'J': {
      records(ZLY_TIME_SEND_RECV, ZLY_CMD_TIME_SEND);
      port_.SetStatus(ZLY_STS_RUNNING);
      Notify(ZLY_STATUS_CHANGE1);
      win::SYSTEMTIME now{};
      win::GetLocalTime(&now);
      ReplySource source;
      source.date = PackDate(static_cast<std::uint8_t>(now.wDay), static_cast<std::uint8_t>(now.wMonth), now.wYear);
      source.time = {static_cast<std::uint8_t>(now.wSecond), static_cast<std::uint8_t>(now.wMinute),
                     static_cast<std::uint8_t>(now.wHour)};
      if (int r = reply(kReplyDateTime, source); r != kNormalEnding) return r;
      done();
      return kNormalEnding;
    }
    case 'M': {
      records(ZLY_MOVE_RECV, ZLY_CMD_FILE_MOV);
      port_.SetStatus(ZLY_STS_RUNNING);
      if (!settings_.terminalMayMove) return kNotExecuteCommand;
      if (int r = MovePcFile(run_.parsed.text); r != kNormalEnding) return r;
      if (int r = reply(kReplyMove); r != kNormalEnding) return r;
      done();
      return kNormalEnding;
    }
    case 'R': {
      port_.SetFunction(ZLY_FILESEND_EXEC);
      StartNameList();
      std::string names;
      for (const std::string& name : SplitNames(run_.parsed.text)) {
        const auto confined = TerminalPath(name, pc::Reach::Read);
        if (!confined) return kNotExecuteCommand;
        if (!names.empty()) names += "::";
        names += *confined;
      }
      if (int r = ExpandSources(names, sub == 'w'); r != kNormalEnding) return r;
      run_.remaining = run_.nameList.count;
      port_.SetCounters(run_.nameList.total, 0, 0, 0);
      run_.state = kSendStart;
      if (int r = BuildSendAnnounce(Buffer(), run_.nameList.count, run_.nameList.total, false); r != kNormalEnding) return r;
      return SendBuilt() == kNormalEnding ? kNormalEnding : kCommunicationError;
    }
    case 'S':
      port_.SetFunction(ZLY_FILERECV_EXEC);
      if (sub != 't') return kCommandSequenceError;
      port_.SetCounters(run_.parsed.size, 0, 0, 0);
      run_.remaining = run_.parsed.count;
      run_.overwrite = run_.parsed.overwrite == 1;
      run_.state = run_.remaining == 0 ? kTerminalCommand : kReceiveHeader;
      return reply(kReplySendAnnounce);
    case 'V': {
      records(ZLY_GETFILEINFO_RECV, ZLY_CMD_FILE_INFO_SEND);
      port_.SetStatus(ZLY_STS_RUNNING);
      const int r = SendFileInfo();
      if (r != kNormalEnding) {
        port_.SetStatus(ZLY_STS_ERROR);
        return r;
      }
      done();
      return kNormalEnding;
    }
    case 'X': {
      ReplySource source;
      source.identity = run_.identity;
      return reply(kReplyIdentification, source);
    }
    case 'Z': {
      {
        kiv::MutexLock lock(port_.recordsMutex);
        port_.status.status = ZLY_STS_RUNNING;
        port_.status.function = ZLY_DATARECV_EXEC;
        port_.error.command = ZLY_CMD_DATA_RDATA;
        StoreDataFrame(run_.parsed, port_.data);
        const auto size = static_cast<std::uint32_t>(run_.parsed.payload.size() + kZParamSize);
        port_.status.total_count = port_.status.data_total = size;
        port_.status.total_done = port_.status.data_done = size;
        port_.status.status = ZLY_STS_END;
      }
      if (settings_.debugLevel >= 1 && settings_.debugLog) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "RecvData : cParam=%s, len=%d, eot=%d, pCode=%d, sCmd=0x%x, tLen=%d, pType=0x%x\r\n",
                      run_.parsed.z.cParam.c_str(), static_cast<int>(run_.parsed.payload.size()), run_.parsed.z.eot,
                      run_.parsed.z.pCode, run_.parsed.z.sCmd, static_cast<int>(run_.parsed.z.tLen), run_.parsed.z.pType);
        settings_.debugLog(port_.number, line, true);
      }
      port_.dataPending = true;
      Notify(ZLY_COMMAND_END);
      return WaitForDataFetch();
    }
    default: return kUndefineFunctionCode;
  }
}

int Session::WaitForDataFetch() {
  std::uint64_t start = kiv::clock::NowMs();
  while (true) {
    if (!port_.dataPending.load()) {
      if (int r = BuildReply(Buffer(), kReplyData, 'Z', 0, {}); r != kNormalEnding) return r;
      return SendBuilt() == kNormalEnding ? kNormalEnding : kCommunicationError;
    }
    if (port_.abort.load()) return kBreakKeyInterrupt;
    if (port_.TakeTimeoutsChanged()) start = kiv::clock::NowMs();
    const std::uint32_t limit = port_.cmdReqWaitTout.load();
    if (limit != 0 && (kiv::clock::NowMs() - start) / 1000 > limit) return kTimeoutError;
    // Until the application has fetched the data, or more whole seconds than the limit passed.
    const std::uint64_t deadline = limit == 0 ? kiv::clock::kNever : start + (std::uint64_t{limit} + 1) * 1000;
    port_.changed.WaitUntil(deadline, [&] {
      return !port_.dataPending.load() || port_.abort.load() || port_.timeoutsChanged.load();
    });
  }
}

int Session::OpenTerminalScript(std::string_view name) {
  run_.fetchFirst = true;
  run_.scriptFileMode = true;
  run_.stepsFromTerminal = true;
  if (!port_.command.Empty()) return kNormalEnding;  // the queued command runs first
  // The name is one file of the work folder, joined with one separator.
  if (!IsPlainName(name)) {
    run_.fetchFirst = run_.scriptFileMode = false;
    return kNotExecuteCommand;
  }
  run_.scriptFile = std::make_unique<pc::File>(pc::Open(WorkFile(name), pc::OpenFor::Read));
  run_.scriptPending.clear();
  if (!run_.scriptFile->IsOpen()) {
    run_.scriptFile.reset();
    run_.fetchFirst = run_.scriptFileMode = false;
    return kFileNothing;
  }
  return kNormalEnding;
}

int Session::DeleteFiles(std::string_view text, bool extended, bool subdirectories, bool overrideReadOnly) {
  for (std::string name : SplitNames(text)) {
    if (!extended && name.find('\\') == std::string::npos) continue;
    if (!name.empty() && name.back() == '\\') name.pop_back();
    if (name.empty()) continue;
    const auto confined = TerminalPath(name, pc::Reach::Write);
    // The root itself is the boundary, never a target.
    if (!confined || terminalRoot_->IsRoot(*confined)) {
      return kNotExecuteCommand;
    }
    if (int r = DeleteOne(*confined, extended, subdirectories, overrideReadOnly); r != kNormalEnding) return r;
  }
  return kNormalEnding;
}

int Session::DeleteOne(const std::string& path, bool extended, bool subdirectories, bool overrideReadOnly) {
  auto announce = [&](const std::string& name) {
    port_.SetFileName(name);
    Notify(ZLY_STATUS_CHANGE1);
  };
  auto deleteFile = [&](const std::string& file) -> int {
    announce(file);
    if (RemoveFile(file)) return kNormalEnding;
    const win::DWORD e = LastError();
    if (!extended || !overrideReadOnly) return FileDeleteFailure(e);
    ClearReadOnly(file);
    announce(file);
    return RemoveFile(file) ? kNormalEnding : FileDeleteFailure(LastError());
  };
  // A folder named outright must go; one a pattern matched may stay when it is not empty.
  auto removeFolder = [&](const std::string& folder, bool named) -> int {
    announce(folder);
    if (RemoveFolder(folder)) return kNormalEnding;
    if (extended && subdirectories) {
      DeleteTree(folder, "*.*", overrideReadOnly);
      announce(folder);
      if (RemoveFolder(folder)) return kNormalEnding;
    }
    const win::DWORD e = LastError();
    if (!named && e == win::ERROR_DIR_NOT_EMPTY) return kNormalEnding;
    return kNotExecuteCommand;
  };

  if (!pc::HasWildcard(pc::LastPart(path))) {
    const win::DWORD a = pc::Attributes(path);
    if (a == win::INVALID_FILE_ATTRIBUTES) {
      if (extended && subdirectories) DeleteTree(pc::DirectoryPart(path), pc::LastPart(path), overrideReadOnly);
      return kNormalEnding;
    }
    return (a & win::FILE_ATTRIBUTE_DIRECTORY) != 0 ? removeFolder(path, true) : deleteFile(path);
  }

  const std::string folder = pc::DirectoryPart(path);
  const auto entries = pc::List(path);
  if (entries.empty()) {
    if (extended && subdirectories) DeleteTree(folder, pc::LastPart(path), overrideReadOnly);
    return kNormalEnding;
  }
  // A match out of the terminal's reach (a kept-out folder, a link that leads out) refuses the
  // whole request before anything goes: deleting the rest would answer as if all had gone.
  for (const pc::Entry& entry : entries) {
    if (!IsDots(entry.name) && !TerminalPath(folder + entry.name, pc::Reach::Write)) return kNotExecuteCommand;
  }
  for (const pc::Entry& entry : entries) {
    if (IsDots(entry.name)) continue;
    const std::string full = folder + entry.name;
    const int r = entry.IsDirectory() ? removeFolder(full, false) : deleteFile(full);
    if (r != kNormalEnding) return r;
  }
  return kNormalEnding;
}

void Session::DeleteTree(const std::string& directory, const std::string& pattern, bool overrideReadOnly) {
  std::string folder = directory;
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  for (const pc::Entry& entry : pc::List(folder + pattern)) {
    if (entry.IsDirectory()) continue;
    const std::string file = folder + entry.name;
    if (!TerminalPath(file, pc::Reach::Write)) continue;  // the walk never follows a link out
    port_.SetFileName(entry.name);
    if (!RemoveFile(file) && overrideReadOnly) {
      ClearReadOnly(file);
      RemoveFile(file);
    }
  }
  for (const pc::Entry& entry : pc::List(folder + "*")) {
    if (!entry.IsDirectory() || IsDots(entry.name)) continue;
    const std::string sub = folder + entry.name;
    if (!TerminalPath(sub, pc::Reach::Write)) continue;
    DeleteTree(sub, pattern, overrideReadOnly);
    RemoveFolder(sub);  // one that is not empty stays
  }
}

int Session::MovePcFile(std::string_view text) {
  const std::size_t sep = text.find("::");
  if (sep == std::string_view::npos) return kNotExecuteCommand;
  const std::string_view oldText = text.substr(0, sep);
  const std::string_view newText = text.substr(sep + 2);
  port_.SetFileName(oldText);
  Notify(ZLY_STATUS_CHANGE1);
  if (IsDriveText(oldText) && IsDriveText(newText) && UpperAscii(oldText[0]) != UpperAscii(newText[0])) {
    return kNotSameDisk;
  }
  const auto from = TerminalPath(oldText, pc::Reach::Write);
  const auto to = TerminalPath(newText, pc::Reach::Write);
  if (!from || !to) return kNotExecuteCommand;
  if (!pc::Exists(*from)) return kFileNotFound;
  const std::u16string wideFrom = pc::Wide(*from);
  const std::u16string wideTo = pc::Wide(*to);
  if (kiv::text::EqualsNoCase(wideFrom, wideTo)) return kNormalEnding;
  if (!pc::Exists(*to)) pc::MakeDirTree(pc::DirectoryPart(*to));
  // One rename replaces the old target, so it is never lost to a failed move.
  if (win::MoveFileEx(wideFrom.c_str(), wideTo.c_str(), win::MOVEFILE_REPLACE_EXISTING)) return kNormalEnding;
  switch (LastError()) {
    case win::ERROR_NOT_SAME_DEVICE: return kNotSameDisk;
    case win::ERROR_ACCESS_DENIED:
    case win::ERROR_SHARING_VIOLATION: return kReadOnlyFileAccessError;
    case win::ERROR_PATH_NOT_FOUND: return kPathNotFound;
    default: return kNotExecuteCommand;
  }
}

int Session::SendFileInfo() {
  const std::string& name = run_.parsed.text;
  FileHeader header;
  const bool next = run_.parsed.subLetter == 'n';
  if (!pc::HasWildcard(name) && !(next && name.empty())) {
    const auto path = TerminalPath(name, pc::Reach::Read);
    if (!path) return kNotExecuteCommand;
    port_.SetFileName(*path);
    Notify(ZLY_STATUS_CHANGE1);
    header = pc::GetFileStamp(*path);
    if (pc::Exists(*path)) header.name = name;
  } else {
    if (!next || (!name.empty() && run_.enumeration.empty())) {
      const auto pattern = TerminalPath(name, pc::Reach::Read);
      if (!pattern) return kNotExecuteCommand;
      run_.enumeration.clear();
      run_.enumerationNext = 0;
      const std::string folder = pc::DirectoryPart(name);
      const std::string fullFolder = pc::DirectoryPart(*pattern);
      // The listing names what the terminal may reach: an entry in a kept-out folder or one that
      // leads out is not there for it.
      for (const pc::Entry& entry : pc::List(*pattern)) {
        if (IsDots(entry.name) || TerminalPath(fullFolder + entry.name, pc::Reach::Read)) {
          run_.enumeration.push_back(folder + entry.name);
        }
      }
    }
    if (run_.enumerationNext >= run_.enumeration.size()) {
      port_.SetFileName("");
      Notify(ZLY_STATUS_CHANGE1);
    } else {
      const std::string& entry = run_.enumeration[run_.enumerationNext++];
      port_.SetFileName(entry);
      Notify(ZLY_STATUS_CHANGE1);
      const auto path = TerminalPath(entry, pc::Reach::Read);
      if (path && pc::IsDirectory(*path)) {
        header.attributes = kAttrDirectory;  // folders are listed by name; they have no stamp to send
      } else if (path) {
        header = pc::GetFileStamp(*path);
      }
      header.name = entry;
    }
  }
  if (int r = BuildReply(Buffer(), kReplyFileInfo, 'V', run_.parsed.subLetter, ReplySource{0, {}, header, {}});
      r != kNormalEnding) {
    return r;
  }
  return SendBuilt() == kNormalEnding ? kNormalEnding : kCommunicationError;
}

}  // namespace kiv::zly
