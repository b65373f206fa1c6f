// The PC's side of transfers: the send sources expanded into the name list, the comparison of
// the update option, relative names of recursive transfers and the report files.
#include <cstdio>
#include <cstring>
#include <deque>

#include "kivzlynk/link_errors.h"
#include "kivzlynk/session.h"
#include "kivzlynk/zly_constants.h"
#include "pc_files.h"
#include "platform/text/text.h"

namespace kiv::zly {
namespace {

std::vector<std::string_view> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + separator.size();
  }
}

std::string_view StepArguments(std::string_view step) {
  const std::size_t blank = step.find(' ');
  return blank == std::string_view::npos ? std::string_view{} : step.substr(blank + 1);
}

bool IsDots(std::string_view name) { return name == "." || name == ".."; }

// (year, month, day, hour, minute, second) of a stamp, for ordering.
std::array<int, 6> Moment(std::uint32_t date, const TimeBytes& time) {
  return {DateYear(date), DateMonth(date), DateDay(date), time[kTimeHour], time[kTimeMinute], time[kTimeSecond]};
}

// Whether a file must move under the update option: the source side is newer. A file that
// differs only in size is neither newer nor older.
bool IsUpdateNeeded(const ParsedFrame& terminal, const FileHeader& pcFile, char mode) {
  const auto pcMoment = Moment(pcFile.date, pcFile.time);
  const auto terminalMoment = Moment(terminal.date, terminal.time);
  if (pcMoment == terminalMoment) return false;
  return mode == 'S' ? pcMoment > terminalMoment : pcMoment < terminalMoment;
}

std::string SourceWithFolder(std::string_view source) {
  return source.find('\\') == std::string_view::npos ? ".\\" + std::string(source) : std::string(source);
}

}  // namespace

bool Session::ReadListName(NameEntry& entry) {
  if (run_.nameList.next < run_.nameList.entries.size()) entry = run_.nameList.entries[run_.nameList.next++];
  return run_.nameList.next < run_.nameList.entries.size();
}

void Session::DropNameList() { run_.nameList = NameList{}; }

int Session::AddToNameList(const std::string& name, std::string relative, std::uint64_t size, bool counted) {
  if (counted) {
    if (run_.nameList.count == 0xFFFF) return kMemoryAllocationError;
    // The announcement carries 32 bits, and the terminal takes no total above this.
    if (size > kMaxAnnouncedSize - run_.nameList.total) return kFileSizeError;
    ++run_.nameList.count;
    run_.nameList.total += static_cast<std::uint32_t>(size);
  }
  run_.nameList.entries.push_back(NameEntry{name, std::move(relative)});
  return kNormalEnding;
}

int Session::ExpandSources(std::string_view sources, bool recursive) {
  for (std::string_view argument : Split(sources, "::")) {
    const auto path = PcPathFor(SourceWithFolder(argument), pc::Reach::Read);
    if (!path) return kNotExecuteCommand;
    const std::string folder = pc::DirectoryPart(*path);
    const std::string pattern = pc::LastPart(*path);
    if (!recursive && !pc::HasWildcard(pattern)) {
      pc::File file = pc::Open(*path, pc::OpenFor::Read);
      if (!file.IsOpen()) return kFileNotFound;
      if (int r = AddToNameList(*path, pattern, file.Size().value_or(0), true); r != kNormalEnding) return r;
      continue;
    }
    std::deque<std::string> folders{folder};
    while (!folders.empty()) {
      const std::string current = std::move(folders.front());
      folders.pop_front();
      if (recursive) {
        for (const pc::Entry& e : pc::List(current + "*")) {
          if (e.IsDirectory() && !IsDots(e.name)) folders.push_back(current + e.name + "\\");
        }
      }
      for (const pc::Entry& e : pc::List(current + pattern)) {
        if (e.IsDirectory()) continue;
        const std::string full = current + e.name;
        if (Untrusted() && !TerminalPath(full, pc::Reach::Read)) continue;  // a link that leads out
        if (int r = AddToNameList(full, full.substr(folder.size()), e.size, true); r != kNormalEnding) return r;
      }
    }
  }
  return run_.nameList.count == 0 ? kFileNotFound : kNormalEnding;
}

int Session::Compare(std::string_view step, std::size_t position, std::size_t& next) {
  port_.SetStatus(ZLY_STS_RUNNING);
  Notify(ZLY_STATUS_CHANGE1);
  const char kind = step.size() > 1 ? step[1] : 'G';
  const bool subdirectories = step.size() > 2 && step[2] == 'R';
  const std::string_view args = StepArguments(step);
  const std::size_t marker = args.find("##");
  const std::string_view names = args.substr(0, marker);
  const std::string_view destination = marker == std::string_view::npos ? std::string_view{} : args.substr(marker + 2);
  infoEntries_ = 0;
  for (std::string_view name : Split(names, "::")) {
    port_.SetStatus(ZLY_STS_RUNNING);
    if (int r = CompareWalk(std::string(name), kind, subdirectories, destination); r != kNormalEnding) return r;
  }
  next = position;
  if (kind != 'G' && run_.nameList.entries.empty()) {
    // Nothing is newer: the transfer step that follows is skipped.
    next = run_.steps.SkipStep(position);
    if (run_.steps.SkipStep(next) >= run_.steps.Text().size()) {
      run_.steps.Clear();
      next = 0;
      port_.command.Finish(commandMark_);
      run_.currentFile.clear();
      port_.running = false;
    }
  }
  port_.SetStatus(ZLY_STS_END);
  Notify(ZLY_COMMAND_END);
  return kNormalEnding;
}

int Session::CompareWalk(const std::string& name, char kind, bool subdirectories, std::string_view destination) {
  if (kind != 'S') return CompareName(name, kind, destination, {});
  const auto path = PcPathFor(SourceWithFolder(name), pc::Reach::Read);
  if (!path) return kNotExecuteCommand;
  const std::string pattern = pc::LastPart(*path);
  if (!pc::HasWildcard(pattern) && !subdirectories) return CompareName(*path, kind, destination, pattern);

  const std::string folder = pc::DirectoryPart(*path);
  std::deque<std::string> folders{folder};
  bool found = false;
  while (!folders.empty()) {
    const std::string current = std::move(folders.front());
    folders.pop_front();
    if (subdirectories) {
      for (const pc::Entry& e : pc::List(current + "*")) {
        if (e.IsDirectory() && !IsDots(e.name)) folders.push_back(current + e.name + "\\");
      }
    }
    for (const pc::Entry& e : pc::List(current + pattern)) {
      if (e.IsDirectory()) continue;
      const std::string full = current + e.name;
      if (Untrusted() && !TerminalPath(full, pc::Reach::Read)) continue;
      found = true;
      if (int r = CompareName(full, kind, destination, full.substr(folder.size())); r != kNormalEnding) return r;
    }
  }
  return found ? kNormalEnding : kFileNotFound;
}

int Session::CompareName(const std::string& name, char kind, std::string_view destination, std::string_view relative) {
  const std::string asked = kind == 'S' ? std::string(destination) + "\\" + std::string(relative) : name;
  const bool single = kind == 'S' || !pc::HasWildcard(name);
  for (bool next = false;; next = true) {
    if (int r = BuildFileInfoRequest(Buffer(), next, asked); r != kNormalEnding) return r;
    if (int r = SendBuilt(); r != kNormalEnding) return r;
    if (int r = ReceiveAnswer(); r != kNormalEnding) return r;
    if (run_.parsed.side != kSideReply || run_.parsed.letter != 'V') return kCommandSequenceError;
    const bool empty = run_.parsed.size == 0 && run_.parsed.date == 0 && run_.parsed.time == TimeBytes{};
    if (empty) {
      if (kind == 'S') return AddToNameList(name, std::string(relative), pc::GetFileStamp(name).size, true);
      return kNormalEnding;
    }
    if (kind == 'G') {
      port_.SetFileName(run_.parsed.text);
      if (stepsFromFile_) {
        WriteFileInfoReport(run_.parsed);
      } else {
        kiv::MutexLock lock(port_.recordsMutex);
        if (port_.fileTargets != nullptr && infoEntries_ < kFileInfoEntries) {
          ZlyFileInfo& info = port_.fileTargets[infoEntries_];
          const std::size_t n = std::min(run_.parsed.text.size(), sizeof info.name - 1);
          std::memcpy(info.name, run_.parsed.text.data(), n);
          info.name[n] = '\0';
          info.day = DateDay(run_.parsed.date);
          info.month = DateMonth(run_.parsed.date);
          info.year = DateYear(run_.parsed.date);
          info.second = run_.parsed.time[kTimeSecond];
          info.minute = run_.parsed.time[kTimeMinute];
          info.hour = run_.parsed.time[kTimeHour];
          info.size = run_.parsed.size;
        }
        ++infoEntries_;  // entries past the last are counted, not stored
      }
    } else {
      std::optional<std::string> checked = PcPathFor(name, pc::Reach::Read);
      if (kind == 'R') {
        // The listing names the file the PC will ask for: the same rules as its receipt.
        if (!pc::IsPlainTerminalName(run_.parsed.text)) return kNotExecuteCommand;
        const std::string last = pc::LastPart(run_.parsed.text);
        checked = destination.empty() ? PcPathFor(last, pc::Reach::Write) : BelowFolder(destination, last);
      }
      const FileHeader stamp = checked ? pc::GetFileStamp(*checked) : FileHeader{};
      if (IsUpdateNeeded(run_.parsed, stamp, kind)) {
        const int r = kind == 'S' ? AddToNameList(name, std::string(relative), stamp.size, true)
                                  : AddToNameList(run_.parsed.text, {}, 0, false);
        if (r != kNormalEnding) return r;
      }
    }
    if (single) return kNormalEnding;
  }
}

std::optional<std::string> Session::BelowFolder(std::string_view folder, std::string_view name) const {
  std::string full(folder);
  if (!full.empty() && full.back() != '\\' && full.back() != '/') full += '\\';
  full += name;
  if (!pc::Confinement(folder, folder).Check(full)) return std::nullopt;
  return PcPathFor(full, pc::Reach::Write);
}

std::optional<std::string> Session::ReceivedDestination(std::string_view step, std::string_view terminalName) const {
  if (!pc::IsPlainTerminalName(terminalName)) return std::nullopt;
  const auto relative = MapRelativeName(step, terminalName);
  if (relative && relative->empty()) return std::nullopt;
  const std::size_t marker = step.find("##");
  const std::string_view folder = marker == std::string_view::npos ? std::string_view{} : step.substr(marker + 2);
  return BelowFolder(folder, relative ? *relative : pc::LastPart(terminalName));
}

std::optional<std::string> Session::MapRelativeName(std::string_view step, std::string_view path) const {
  const std::string_view code = step.substr(0, step.find(' '));
  if (code.find('W') == std::string_view::npos) return std::nullopt;
  std::string_view names = StepArguments(step);
  names = names.substr(0, names.find("##"));
  const std::u16string widePath = kiv::text::ToUpper(pc::Wide(path));
  for (std::string_view pattern : Split(names, "::")) {
    const std::u16string folder = kiv::text::ToUpper(pc::Wide(pc::DirectoryPart(pattern)));
    if (folder.empty()) continue;
    const std::size_t at = widePath.find(folder);
    if (at == std::u16string::npos) continue;
    std::string relative = pc::Narrow(pc::Wide(path).substr(at + folder.size()));
    while (!relative.empty() && (relative.front() == '\\' || relative.front() == '/')) relative.erase(0, 1);
    // The terminal's name stays below the destination.
    const auto parts = pc::PathParts(relative);
    for (const std::string& part : parts) {
      if (part.empty() || IsDots(part)) return std::string();
    }
    if (parts.size() < 2) return std::nullopt;
    std::string joined;
    for (const std::string& part : parts) joined += (joined.empty() ? "" : "\\") + part;
    return joined;
  }
  return std::nullopt;
}

void Session::WriteDiskInfoReport(char drive, const ParsedFrame& info) {
  static constexpr const char* kConditions[] = {"Disk Exists (Format Finish)", "Disk Exists (Non-format)",
                                                "Disk doesn't exist"};
  pc::File file = pc::Open(WorkFile("DISKINFO.CLP"), pc::OpenFor::Append);
  if (!file.IsOpen()) return;
  char text[400];
  const int n = std::snprintf(text, sizeof text,
                              "\r\nFollowing are the details of %c Drive\r\nDisk Capacity   : %lu\r\n"
                              "Disk Free Space : %lu\r\nDisk Condition  : %s\r\n",
                              drive, static_cast<unsigned long>(info.size), static_cast<unsigned long>(info.freeSpace),
                              info.condition < 3 ? kConditions[info.condition] : "");
  file.WriteAll(text, static_cast<std::uint32_t>(n));
}

void Session::WriteFileInfoReport(const ParsedFrame& info) {
  pc::File file = pc::Open(WorkFile("FILEINFO.CLP"), pc::OpenFor::Append);
  if (!file.IsOpen()) return;
  std::string text = "\r\n Following are the details of the file  " + info.text + "\r\n";
  char rest[200];
  std::snprintf(rest, sizeof rest, "\r\n File Date is %d-%d-%d\r\n File Size %lu\r\n File Time %d:%02d:%02d\r\n",
                DateMonth(info.date), DateDay(info.date), DateYear(info.date), static_cast<unsigned long>(info.size),
                info.time[kTimeHour], info.time[kTimeMinute], info.time[kTimeSecond]);
  text += rest;
  file.WriteAll(text.data(), static_cast<std::uint32_t>(text.size()));
}

}  // namespace kiv::zly
