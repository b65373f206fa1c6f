// Files between the PC and the terminal: the four transfer states of a session. A file sent
// streams its blocks without replies; a file received waits in a spool file beside its
// destination and replaces it (or is appended to it) only once every announced byte arrived.
#include <algorithm>
#include <cstring>

#include "kivzlynk/link_errors.h"
#include "kivzlynk/session.h"
#include "kivzlynk/zly_constants.h"
#include "pc_files.h"
#include "spool_files.h"
#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/clock/wait.h"
#include "platform/files/files.h"
#include "platform/named/mutexes.h"

namespace kiv::zly {
namespace {

int OpenFailureCode(win::DWORD error) {
  return error == win::ERROR_ACCESS_DENIED || error == win::ERROR_SHARING_VIOLATION ? kFileBeingAccessed : kFileNothing;
}

// The destination of a driving transfer: the step's text after marker, up to its end.
std::string StepDestination(std::string_view step, std::string_view marker) {
  const std::size_t at = step.find(marker);
  return at == std::string_view::npos ? std::string() : std::string(step.substr(at + marker.size()));
}

std::uint16_t Percent(std::uint64_t done, std::uint64_t size) {
  return size == 0 ? 100 : static_cast<std::uint16_t>(std::min<std::uint64_t>(done * 100 / size, 100));
}

// Serialises appends to one destination across threads and processes.
class AppendLock {
 public:
  explicit AppendLock(std::string_view destination) {
    std::string name(destination.substr(0, std::min<std::size_t>(destination.size(), 260)));
    std::replace(name.begin(), name.end(), '\\', '/');
    handle_ = win::CreateMutex(nullptr, win::FALSE, pc::Wide(name).c_str());
    if (handle_ != 0) win::WaitForSingleObject(handle_, win::INFINITE);
  }
  ~AppendLock() {
    if (handle_ == 0) return;
    win::ReleaseMutex(handle_);
    win::CloseHandle(handle_);
  }
  AppendLock(const AppendLock&) = delete;
  AppendLock& operator=(const AppendLock&) = delete;

 private:
  win::HANDLE handle_ = 0;
};

}  // namespace

void Session::FinishState() { run_.state = run_.driving ? kScript : kTerminalCommand; }

int Session::StartFileSend(std::string_view step) {
  port_.SetCommand(ZLY_CMD_FILE_TINFO);
  run_.state = kSendData;
  if (int r = ReceiveAnswer(); r != kNormalEnding) return r;
  if (port_.abort.load()) return kBreakKeyInterrupt;
  if (run_.parsed.side != kSideReply || run_.parsed.letter != 'S' || (run_.parsed.subLetter != 't' && run_.parsed.subLetter != 'd')) {
    return kCommandSequenceError;
  }

  NameEntry entry;
  if (!ReadListName(entry)) DropNameList();
  const std::string& name = entry.name;
  run_.currentFile = name;
  port_.SetFileName(name);
  win::DWORD error = 0;
  run_.dataFile = std::make_unique<pc::File>(pc::Open(name, pc::OpenFor::Read, &error));
  if (!run_.dataFile->IsOpen()) return OpenFailureCode(error);

  std::string destination = name;
  if (run_.driving) {
    destination = StepDestination(step, "##");
    destination += '\\';
    const bool subPath = step.size() > 1 && step.substr(0, step.find(' ')).find('R') != std::string_view::npos &&
                         entry.relative.find('\\') != std::string::npos;
    destination += subPath ? entry.relative : pc::LastPart(name);
  }
  FileHeader header = pc::GetFileStamp(name);
  // The size announced is the size of the file as it is open now, which the blocks follow.
  const auto size = run_.dataFile->Size();
  if (!size) return kSeekError;
  if (*size > kMaxAnnouncedSize) return kFileSizeError;
  header.size = static_cast<std::uint32_t>(*size);
  header.name = destination;
  port_.SetFileCounters(header.size, 0);
  if (int r = BuildFileHeader(Buffer(), 'S', header); r != kNormalEnding) return r;
  return SendBuilt() == kNormalEnding ? kNormalEnding : kCommunicationError;
}

int Session::SendFileData() {
  port_.SetCommand(ZLY_CMD_FILE_SDATA);
  if (int r = ReceiveAnswer(); r != kNormalEnding) return r;
  if (run_.parsed.side != kSideReply || (run_.parsed.letter != 'S' && run_.parsed.letter != 'A') || run_.parsed.subLetter != 'i') {
    return kCommandSequenceError;
  }
  const char letter = static_cast<char>(run_.parsed.letter);
  port_.SetStatus(ZLY_STS_RUNNING);
  Notify(ZLY_STATUS_CHANGE1);

  int r = SendFileBlocks();
  run_.dataFile.reset();
  if (r != kNormalEnding) return r;

  if (--run_.remaining == 0) {
    DropNameList();
    FinishState();
    // The terminal's reply to the last block closes the transfer.
    if (r = ReceiveAnswer(); r != kNormalEnding) return r;
    if (run_.parsed.side != kSideReply || run_.parsed.letter != letter || run_.parsed.subLetter != 'd') return kCommandSequenceError;
  } else {
    run_.state = kSendStart;
  }
  port_.SetStatus(ZLY_STS_END);
  Notify(ZLY_COMMAND_END);
  return kNormalEnding;
}

int Session::SendFileBlocks() {
  const auto size = run_.dataFile->Size();
  if (!size || !run_.dataFile->Rewind()) return kSeekError;
  if (*size > kMaxAnnouncedSize) return kFileSizeError;
  port_.SetFileCounters(static_cast<std::uint32_t>(*size), 0);
  if (port_.abort.load()) return kBreakKeyInterrupt;
  lastPercent_ = 0;
  SetProgress(run_.currentFile, 1, 0, 0);

  const char letter = static_cast<char>(run_.parsed.letter);
  const std::uint32_t blockSize = std::clamp<std::uint32_t>(settings_.maxSendSize, 1, 2032);
  // The file is read in large pieces; the blocks are cut from them.
  std::vector<std::uint8_t> piece(64 * 1024);
  std::size_t pieceStart = 0;
  std::size_t pieceEnd = 0;
  std::uint64_t position = 0;
  std::uint8_t number = 0;
  while (true) {
    const std::uint64_t rest = *size - position;
    const bool last = rest <= blockSize;
    const auto k = static_cast<std::uint32_t>(last ? rest : blockSize);
    std::uint8_t* data = frame_.data() + kFrameHeaderSize;
    data[0] = number++;
    for (std::uint32_t copied = 0; copied < k;) {
      if (pieceStart == pieceEnd) {
        const long n = run_.dataFile->Read(piece.data(), static_cast<std::uint32_t>(piece.size()));
        // A source that shrinks while it is sent cannot deliver what its header announced.
        if (n <= 0) return kReadError;
        pieceStart = 0;
        pieceEnd = static_cast<std::size_t>(n);
      }
      const std::size_t n = std::min<std::size_t>(k - copied, pieceEnd - pieceStart);
      std::memcpy(data + 1 + copied, piece.data() + pieceStart, n);
      pieceStart += n;
      copied += static_cast<std::uint32_t>(n);
    }
    data[1 + k] = last ? kBlockLast : kBlockMore;
    SealFrame(Buffer(), kSideCommand, static_cast<std::uint8_t>(letter), 'd', static_cast<std::uint16_t>(k + 2));
    if (SendBuilt() != kNormalEnding) return kCommunicationError;

    // The terminal answers no block but the last; an E frame in between ends the transfer.
    std::uint8_t look[kFrameHeaderSize];
    const int seen = transport_->Peek(look);
    if (seen < 0) return kCommunicationError;
    if (seen >= 2 && look[kOffsetSide] == kSideCommand && look[kOffsetLetter] == 'E') {
      const int r = ReceiveAnswer();
      return r == kNormalEnding ? kCommandSequenceError : r;
    }

    position += k;
    port_.AddDone(k);
    Notify(ZLY_STATUS_CHANGE2);
    if (port_.abort.load()) return kBreakKeyInterrupt;
    const std::uint16_t percent = Percent(position, *size);
    if (percent > lastPercent_) {
      lastPercent_ = percent;
      SetProgress(std::nullopt, 1, percent, 0);
    }
    if (last) return kNormalEnding;
  }
}

int Session::ReceiveFileHeader(std::string_view step) {
  port_.SetCommand(ZLY_CMD_FILE_TREQ);
  run_.state = kReceiveData;
  if (int r = ReceiveAnswer(); r != kNormalEnding) return r;
  if (port_.abort.load()) return kBreakKeyInterrupt;
  if (run_.parsed.side != kSideCommand || run_.parsed.letter != 'S' || run_.parsed.subLetter != 'i') return kCommandSequenceError;
  announced_ = run_.parsed.size;

  std::string destination;
  if (!run_.driving) {
    const auto confined = TerminalPath(run_.parsed.text, pc::Reach::Write);
    if (!confined) return kNotExecuteCommand;
    destination = *confined;
  } else if (step.starts_with("RA")) {
    const auto confined = PcPathFor(StepDestination(step, "::"), pc::Reach::Write);
    if (!confined) return kNotExecuteCommand;
    destination = *confined;
  } else {
    const auto below = ReceivedDestination(step, run_.parsed.text);
    if (!below) return kNotExecuteCommand;
    destination = *below;
  }

  const win::DWORD attributes = pc::Attributes(destination);
  if (attributes != win::INVALID_FILE_ATTRIBUTES) {
    if ((attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0) return kFileNothing;
    if ((attributes & win::FILE_ATTRIBUTE_READONLY) != 0 && !run_.overwrite) return kReadOnlyFileAccessError;
  } else {
    pc::MakeDirTree(pc::DirectoryPart(destination));
  }
  run_.currentFile = destination;
  run_.append = step.starts_with("RA") && run_.driving;
  savedHeader_ = FileHeader{run_.parsed.size, run_.parsed.date, run_.parsed.time, run_.parsed.attributes, run_.parsed.text};
  if (int r = BuildReply(Buffer(), kReplyFileHeader, run_.parsed.letter, run_.parsed.subLetter, {}); r != kNormalEnding) {
    return r;
  }
  return SendBuilt() == kNormalEnding ? kNormalEnding : kCommunicationError;
}

int Session::ReceiveFileData() {
  port_.SetCommand(ZLY_CMD_FILE_RDATA);
  port_.SetStatus(ZLY_STS_RUNNING);
  Notify(ZLY_STATUS_CHANGE1);
  const int r = ReceiveFileBlocks();
  DropSpool();
  if (r != kNormalEnding) return r;
  if (run_.append) {
    run_.append = false;
  } else {
    pc::SetFileStamp(run_.currentFile, savedHeader_);
  }
  const std::uint8_t letter = run_.parsed.letter;
  const std::uint8_t sub = run_.parsed.subLetter;
  if (int b = BuildReply(Buffer(), kReplyLastBlock, letter, sub, {}); b != kNormalEnding) return b;
  if (SendBuilt() != kNormalEnding) return kCommunicationError;
  if (--run_.remaining == 0) {
    DropNameList();
    FinishState();
    run_.overwrite = false;
  } else {
    run_.state = kReceiveHeader;
  }
  port_.SetStatus(ZLY_STS_END);
  Notify(ZLY_COMMAND_END);
  return kNormalEnding;
}

void Session::DropSpool() {
  if (spoolPath_.empty()) return;
  win::DeleteFile(pc::Wide(spoolPath_).c_str());
  spoolPath_.clear();
}

int Session::ReceiveFileBlocks() {
  port_.SetFileName(run_.currentFile);
  port_.SetFileCounters(announced_, 0);

  const auto spool = pc::MakeSpool(pc::DirectoryPart(run_.currentFile));
  if (!spool) return kFileNothing;
  spoolPath_ = *spool;
  win::DWORD error = 0;
  pc::File file = pc::Open(spoolPath_, pc::OpenFor::Write, &error);
  if (!file.IsOpen()) return kFileNothing;
  if (port_.abort.load()) return kBreakKeyInterrupt;
  lastPercent_ = 0;
  SetProgress(run_.currentFile, 2, 0, 0);

  std::uint64_t received = 0;
  std::uint8_t expected = 0;
  while (true) {
    if (int r = ReceiveAnswer(); r != kNormalEnding) {
      return r;
    }
    if ((run_.parsed.letter != 'S' && run_.parsed.letter != 'A') || run_.parsed.subLetter != 'd') return kCommandSequenceError;
    if (run_.parsed.blockNumber != expected) return kSequenceNumberError;
    expected = static_cast<std::uint8_t>(expected + 1);
    const auto k = static_cast<std::uint32_t>(run_.parsed.payload.size());
    // More bytes than the header announced: the file is not what the terminal described.
    if (received + k > announced_) return kFileSizeError;
    if (k > 0 && !file.WriteAll(run_.parsed.payload.data(), k)) return kWriteError;
    received += k;
    port_.AddDone(k);
    Notify(ZLY_STATUS_CHANGE2);
    if (port_.abort.load()) return kBreakKeyInterrupt;
    const std::uint16_t percent = Percent(received, announced_);
    if (percent > lastPercent_) {
      lastPercent_ = percent;
      SetProgress(std::nullopt, 2, percent, 0);
    }
    if (run_.parsed.endFlag == kBlockLast) break;
  }
  if (received != announced_) return kFileSizeError;

  if (run_.append) {
    if (!file.Rewind()) return kSeekError;
    AppendLock lock(run_.currentFile);
    pc::File target = pc::Open(run_.currentFile, pc::OpenFor::Append, &error);
    if (!target.IsOpen()) return OpenFailureCode(error);
    std::vector<std::uint8_t> piece(32767);
    while (true) {
      const long n = file.Read(piece.data(), static_cast<std::uint32_t>(piece.size()));
      if (n < 0) return kReadError;
      if (n == 0) break;
      if (!target.WriteAll(piece.data(), static_cast<std::uint32_t>(n))) return kWriteError;
    }
    return kNormalEnding;
  }

  // The new file replaces the old one whole, in one rename.
  file.Close();
  const std::u16string destination = pc::Wide(run_.currentFile);
  const win::DWORD attributes = win::GetFileAttributes(destination.c_str());
  if (attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_READONLY) != 0) {
    win::SetFileAttributes(destination.c_str(), attributes & ~win::FILE_ATTRIBUTE_READONLY);
  }
  if (!win::MoveFileEx(pc::Wide(spoolPath_).c_str(), destination.c_str(), win::MOVEFILE_REPLACE_EXISTING)) {
    const win::DWORD e = win::GetLastError();
    if (attributes != win::INVALID_FILE_ATTRIBUTES) win::SetFileAttributes(destination.c_str(), attributes);
    return OpenFailureCode(e);
  }
  spoolPath_.clear();
  return kNormalEnding;
}

}  // namespace kiv::zly
