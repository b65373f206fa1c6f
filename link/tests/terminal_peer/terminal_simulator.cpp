#include "terminal_simulator.h"

#include <algorithm>
#include <utility>

namespace termpeer {
namespace {

// The terminal's error bytes (detail, category) for the conditions the simulator reports.
constexpr std::uint8_t kProtocolCategory = 0x01;
constexpr std::uint8_t kUndefinedFunction = 0x00;
constexpr std::uint8_t kCheckSum = 0x03;
constexpr std::uint8_t kNotExecuted = 0x02;
constexpr std::uint8_t kCommandSequence = 0x04;
constexpr std::uint8_t kSequenceNumber = 0x05;
constexpr std::uint8_t kParameter = 0x07;
constexpr std::uint8_t kFileCategory = 0x02;
constexpr std::uint8_t kFileNotFound = 0x02;
constexpr std::uint8_t kReadOnlyCategory = 0x04;

constexpr std::uint8_t kReadOnly = 0x01;

std::vector<std::string> SplitNames(const std::string& names) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t sep = names.find("::", start);
    parts.push_back(names.substr(start, sep - start));
    if (sep == std::string::npos) break;
    start = sep + 2;
  }
  return parts;
}

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

std::uint32_t AnnouncedSize(const TerminalSimulator::OutgoingFile& f) {
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(f.content.size()) + f.sizeDelta);
}

}  // namespace

TerminalSimulator::TerminalSimulator() : TerminalSimulator(Settings{}) {}

TerminalSimulator::TerminalSimulator(Settings settings) : settings_(std::move(settings)) {}

void TerminalSimulator::Feed(std::span<const std::uint8_t> bytes) {
  if (settings_.recordWire) wire.fromPc.insert(wire.fromPc.end(), bytes.begin(), bytes.end());
  if (silent_) return;
  deframer_.Push(bytes);
  bool badCheck = false;
  while (auto frame = deframer_.Next(&badCheck)) {
    if (badCheck) {
      ++badFrames;
      Refuse(kCheckSum, kProtocolCategory);
      continue;
    }
    OnFrame(*frame);
    if (endedByPc) {
      plan_.clear();
      step_.reset();
    }
    if (step_ && StepDone()) {
      step_.reset();
      NextStep();
    }
  }
}

bool TerminalSimulator::StepDone() const {
  switch (step_->kind) {
    case PlanStep::Kind::Ask:
      if (step_->frame.cmd == 'R') return transferSeen_ && !incoming_;
      return stepAnswered_;
    case PlanStep::Kind::Files:
    case PlanStep::Kind::Append: return !outgoing_;
    case PlanStep::Kind::Last:
    case PlanStep::Kind::Pause: return false;
  }
  return false;
}

void TerminalSimulator::Arrange(Fault fault, char letter, std::uint8_t sub, std::uint32_t passes) {
  fault_ = fault;
  faultLetter_ = letter;
  faultSub_ = sub;
  faultPasses_ = passes;
}

void TerminalSimulator::PlanFrame(Frame frame) { plan_.push_back(PlanStep{PlanStep::Kind::Ask, std::move(frame), {}, false}); }

void TerminalSimulator::PlanFiles(std::vector<OutgoingFile> list, bool overwrite) {
  plan_.push_back(PlanStep{PlanStep::Kind::Files, {}, std::move(list), overwrite});
}

void TerminalSimulator::PlanAppend(OutgoingFile file) {
  plan_.push_back(PlanStep{PlanStep::Kind::Append, {}, {std::move(file)}, false});
}

void TerminalSimulator::PlanLast(Frame frame) { plan_.push_back(PlanStep{PlanStep::Kind::Last, std::move(frame), {}, false}); }

void TerminalSimulator::PlanPause(std::uint32_t ms) {
  PlanStep step;
  step.kind = PlanStep::Kind::Pause;
  step.pauseMs = ms;
  plan_.push_back(std::move(step));
}

void TerminalSimulator::Resume() {
  step_.reset();
  NextStep();
}

void TerminalSimulator::Begin() {
  if (!step_) NextStep();
}

void TerminalSimulator::NextStep() {
  if (plan_.empty()) return;
  step_ = std::move(plan_.front());
  plan_.pop_front();
  stepAnswered_ = false;
  transferSeen_ = false;
  switch (step_->kind) {
    case PlanStep::Kind::Ask:
    case PlanStep::Kind::Last: Send(step_->frame); break;
    case PlanStep::Kind::Files: SendFiles(step_->files, step_->overwrite); break;
    case PlanStep::Kind::Append: AppendFile(step_->files.front()); break;
    case PlanStep::Kind::Pause: pauseMs_ = step_->pauseMs; break;
  }
}

void TerminalSimulator::Emit(const Frame& frame) {
  if (silent_) return;
  if (frame.side == 1 && frame.cmd == 'E') endSent_ = true;
  const bool block = frame.sub == 'd' && (frame.cmd == 'S' || frame.cmd == 'A');
  const bool hit = fault_ != Fault::None && (faultLetter_ == 0 || faultLetter_ == frame.cmd) &&
                   (faultSub_ == 0 || faultSub_ == frame.sub) &&
                   (fault_ != Fault::SkipBlockNumber || block);
  if (!hit || (faultPasses_ > 0 && faultPasses_-- > 0)) {
    const Bytes b = Encode(frame);
    out_.insert(out_.end(), b.begin(), b.end());
    return;
  }
  const Fault fault = std::exchange(fault_, Fault::None);
  Bytes b;
  switch (fault) {
    case Fault::BadCheck: b = EncodeWithCheckError(frame, 1); break;
    case Fault::Truncate:
      b = Encode(frame);
      b.resize(5 + frame.data.size() / 2);
      silent_ = true;
      break;
    case Fault::SkipBlockNumber: {
      Frame skipped = frame;
      skipped.data[0] = static_cast<std::uint8_t>(skipped.data[0] + 1);
      b = Encode(skipped);
      break;
    }
    case Fault::Silence: silent_ = true; break;
    case Fault::Noise:
      // Line noise where the frame should be (no byte of it can start a frame), then nothing.
      b = {0x7F, 0x80, 0xFF, 0x55, 0xAA};
      silent_ = true;
      break;
    case Fault::None: break;
  }
  out_.insert(out_.end(), b.begin(), b.end());
}

Bytes TerminalSimulator::TakeOutput() {
  if (settings_.recordWire) wire.toPc.insert(wire.toPc.end(), out_.begin(), out_.end());
  return std::exchange(out_, {});
}

void TerminalSimulator::Send(const Frame& frame) { Emit(frame); }

void TerminalSimulator::SendRaw(const Bytes& bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }

void TerminalSimulator::Refuse(std::uint8_t detail, std::uint8_t category) {
  incoming_.reset();
  Send(EndFrame(detail, category));
}

void TerminalSimulator::FailNextCommand(std::uint8_t detail, std::uint8_t category) {
  failNext_ = EndCodes{detail, category};
}

void TerminalSimulator::SendFiles(std::vector<OutgoingFile> list, bool overwrite) {
  std::uint32_t total = 0;
  for (const auto& f : list) total += static_cast<std::uint32_t>(f.content.size());
  outgoing_ = Outgoing{'S', std::deque<OutgoingFile>(list.begin(), list.end()), Await::AnnounceReply};
  Send(SendAnnounce(static_cast<std::uint16_t>(list.size()), total, overwrite ? 1 : 0));
  if (list.empty()) outgoing_.reset();
}

void TerminalSimulator::AppendFile(OutgoingFile file) {
  outgoing_ = Outgoing{'A', std::deque<OutgoingFile>{std::move(file)}, Await::HeaderReply};
  const OutgoingFile& f = outgoing_->files.front();
  Send(FileHeaderFrame('A', FileHead{AnnouncedSize(f), f.date, f.time, f.attributes, f.name}));
}

void TerminalSimulator::OnFrame(const Frame& f) {
  if (settings_.recordFrames) received.push_back(f);
  if (f.side == 0) {
    OnReply(f);
    return;
  }
  const bool dataBlock = f.sub == 'd' && (f.cmd == 'S' || f.cmd == 'A');
  if (failNext_ && !dataBlock) {
    const EndCodes codes = *std::exchange(failNext_, std::nullopt);
    Refuse(codes.detail, codes.category);
    return;
  }
  OnCommand(f);
}

void TerminalSimulator::OnReply(const Frame& f) {
  replies.push_back(f);
  if (step_ && step_->kind == PlanStep::Kind::Ask && f.cmd == step_->frame.cmd) {
    planReplies.push_back(f);
    stepAnswered_ = true;
  }
  if (!outgoing_) return;
  Outgoing& o = *outgoing_;
  if (o.await == Await::AnnounceReply && f.cmd == 'S' && f.sub == 't') {
    SendHeaderOfFirst();
  } else if (o.await == Await::HeaderReply && f.cmd == o.cmd && f.sub == 'i') {
    SendBlocksOfFirst();
  } else if (o.await == Await::LastBlockReply && f.cmd == o.cmd && f.sub == 'd') {
    o.files.pop_front();
    if (o.files.empty()) {
      outgoing_.reset();
    } else {
      SendHeaderOfFirst();
    }
  }
}

void TerminalSimulator::SendHeaderOfFirst() {
  const OutgoingFile& f = outgoing_->files.front();
  outgoing_->await = Await::HeaderReply;
  Send(FileHeaderFrame(outgoing_->cmd, FileHead{AnnouncedSize(f), f.date, f.time, f.attributes, f.name}));
}

void TerminalSimulator::SendBlocksOfFirst() {
  const OutgoingFile& f = outgoing_->files.front();
  const std::size_t step = std::max<std::size_t>(settings_.maxBlock, 1);
  std::uint8_t number = 0;
  std::size_t pos = 0;
  do {
    const std::size_t k = std::min(step, f.content.size() - pos);
    const bool last = pos + k >= f.content.size();
    Send(DataBlock(outgoing_->cmd, number++, std::span(f.content).subspan(pos, k), last ? 0xF1 : 0xF0));
    pos += k;
  } while (pos < f.content.size());
  outgoing_->await = Await::LastBlockReply;
}

void TerminalSimulator::OnCommand(const Frame& f) {
  switch (f.cmd) {
    case 'S':
      if (f.sub == 't') return ReceiveAnnounce(f);
      if (f.sub == 'i') return ReceiveHeader(f, false);
      if (f.sub == 'd') return ReceiveBlock(f);
      break;
    case 'A':
      if (f.sub == 'i') return ReceiveHeader(f, true);
      if (f.sub == 'd') return ReceiveBlock(f);
      break;
    case 'C':
      if (ReadDrive(f)) return Send(DiskInfoReply(settings_.capacity, settings_.freeSpace, settings_.condition));
      return Refuse(kParameter, kProtocolCategory);
    case 'D': return Delete(f);
    case 'E':
      if (auto codes = ReadEnd(f)) {
        endedByPc = *codes;
        return;
      }
      return Refuse(kParameter, kProtocolCategory);
    case 'G':
      ++buzzes;
      return Send(ShortReply('G', 0));
    case 'K':
      if (auto head = ReadFileHead(f)) {
        files.MakeDirectory(head->name);
        madeDirectories.push_back(head->name);
        return Send(ShortReply('K', 0));
      }
      return Refuse(kParameter, kProtocolCategory);
    case 'M': return Move(f);
    case 'P':
      if (auto text = ReadText(f)) {
        displayed.push_back(*text);
        return Send(ShortReply('P', 0));
      }
      return Refuse(kParameter, kProtocolCategory);
    case 'Q': return RunFunction(f);
    case 'R':
      if (auto names = ReadText(f)) return StartSending(*names, f.sub == 'w');
      return Refuse(kParameter, kProtocolCategory);
    case 'T':
      if (auto dt = ReadDateTime(f)) {
        clockSets.push_back(*dt);
        return Send(ShortReply('T', 0));
      }
      return Refuse(kParameter, kProtocolCategory);
    case 'U': return SetInformation(f);
    case 'V': return FileInformation(f);
    case 'Z':
      if (auto z = ReadZ(f)) {
        dataFrames.push_back(*z);
        return Send(ShortReply('Z', 0));
      }
      return Refuse(kParameter, kProtocolCategory);
    default: break;
  }
  Refuse(kUndefinedFunction, kProtocolCategory);
}

// "name" or "name::argument", NUL-terminated.
void TerminalSimulator::RunFunction(const Frame& f) {
  const auto text = ReadText(f);
  if (!text || f.sub != 0) return Refuse(kParameter, kProtocolCategory);
  const std::size_t sep = text->find("::");
  const std::string name = text->substr(0, sep);
  const std::string argument = sep == std::string::npos ? std::string() : text->substr(sep + 2);
  const auto it = functions.find(name);
  if (it == functions.end()) return Refuse(kUndefinedFunction, kProtocolCategory);
  functionsRun.push_back(*text);
  if (!it->second(argument, *this)) return Refuse(kNotExecuted, kProtocolCategory);
  Send(ShortReply('Q', 0));
}

void TerminalSimulator::ReceiveAnnounce(const Frame& f) {
  const auto a = ReadAnnounce(f);
  if (!a) return Refuse(kParameter, kProtocolCategory);
  transferSeen_ = true;
  incoming_ = Incoming{};
  incoming_->filesLeft = a->files;
  incoming_->overwrite = a->overwrite == 1;
  Send(ShortReply('S', 't'));
  if (a->files == 0) incoming_.reset();
}

void TerminalSimulator::ReceiveHeader(const Frame& f, bool append) {
  const auto head = ReadFileHead(f);
  if (!head) return Refuse(kParameter, kProtocolCategory);
  if (append) {
    incoming_ = Incoming{};
    incoming_->filesLeft = 1;
    incoming_->append = true;
  } else if (!incoming_ || incoming_->haveHeader) {
    return Refuse(kCommandSequence, kProtocolCategory);
  }
  const TerminalFile* existing = files.Find(head->name);
  if (!append && existing != nullptr && (existing->attributes & kReadOnly) && !incoming_->overwrite) {
    return Refuse(0x00, kReadOnlyCategory);
  }
  incoming_->head = *head;
  incoming_->haveHeader = true;
  incoming_->content.clear();
  incoming_->nextBlock = 0;
  Send(ShortReply(f.cmd, 'i'));
}

void TerminalSimulator::ReceiveBlock(const Frame& f) {
  if (!incoming_ || !incoming_->haveHeader) return Refuse(kCommandSequence, kProtocolCategory);
  // Read in place: a block is number, bytes, end flag.
  const bool wellFormed = f.data.size() >= 2 && (f.data.back() == 0xF0 || f.data.back() == 0xF1);
  if (!wellFormed) return Refuse(kParameter, kProtocolCategory);
  if (f.data.front() != incoming_->nextBlock) return Refuse(kSequenceNumber, kProtocolCategory);
  incoming_->nextBlock = static_cast<std::uint8_t>(incoming_->nextBlock + 1);
  incoming_->content.insert(incoming_->content.end(), f.data.begin() + 1, f.data.end() - 1);
  if (f.data.back() != 0xF1) return;

  Incoming& in = *incoming_;
  TerminalFile* target = files.Find(in.head.name);
  if (in.append && target != nullptr) {
    target->content.insert(target->content.end(), in.content.begin(), in.content.end());
  } else {
    files.Put(in.head.name, std::move(in.content), in.head.date, in.head.time);
    files.Find(in.head.name)->attributes = in.head.attributes;
  }
  Send(ShortReply(f.cmd, 'd'));
  if (--in.filesLeft <= 0) {
    incoming_.reset();
  } else {
    in.haveHeader = false;
  }
}

void TerminalSimulator::Delete(const Frame& f) {
  const auto request = ReadDelete(f);
  if (!request) return Refuse(kParameter, kProtocolCategory);
  const bool overrideReadOnly = (request->mode & 0x01) != 0;
  const bool withSubdirectories = (request->mode & 0x02) != 0;
  for (const std::string& name : SplitNames(request->names)) {
    for (const std::string& path : files.Match(name, withSubdirectories)) {
      const TerminalFile* file = files.Find(path);
      if ((file->attributes & kReadOnly) && !overrideReadOnly) return Refuse(0x00, kReadOnlyCategory);
      files.Remove(path);
    }
  }
  Send(ShortReply('D', f.sub));
}

void TerminalSimulator::Move(const Frame& f) {
  const auto text = ReadText(f);
  const std::size_t sep = text ? text->find("::") : std::string::npos;
  if (sep == std::string::npos) return Refuse(kParameter, kProtocolCategory);
  if (!files.Rename(text->substr(0, sep), text->substr(sep + 2))) return Refuse(kFileNotFound, kFileCategory);
  Send(ShortReply('M', 0));
}

void TerminalSimulator::SetInformation(const Frame& f) {
  const auto head = ReadFileHead(f);
  if (!head) return Refuse(kParameter, kProtocolCategory);
  TerminalFile* file = files.Find(head->name);
  if (file == nullptr) return Refuse(kFileNotFound, kFileCategory);
  if (!head->unsetDate) file->date = head->date;
  if (!head->unsetTime) file->time = head->time;
  file->attributes = head->attributes;
  Send(ShortReply('U', 0));
}

void TerminalSimulator::FileInformation(const Frame& f) {
  if (f.sub == 'f') {
    const auto name = ReadText(f);
    if (!name) return Refuse(kParameter, kProtocolCategory);
    enumeration_ = HasWildcard(*name) ? files.Match(*name, false) : std::vector<std::string>{};
    if (!HasWildcard(*name) && files.Find(*name) != nullptr) enumeration_.push_back(*name);
    enumerationNext_ = 0;
  }
  FileHead head;  // all zero with an empty name when nothing (more) matches
  if (enumerationNext_ < enumeration_.size()) {
    const std::string& path = enumeration_[enumerationNext_++];
    const TerminalFile* file = files.Find(path);
    head = FileHead{static_cast<std::uint32_t>(file->content.size()), file->date, file->time, file->attributes, path};
  }
  Send(FileInfoReply(f.sub, head));
}

void TerminalSimulator::StartSending(const std::string& names, bool withSubdirectories) {
  std::vector<OutgoingFile> list;
  for (const std::string& pattern : SplitNames(names)) {
    for (const std::string& path : files.Match(pattern, withSubdirectories)) {
      const TerminalFile* file = files.Find(path);
      list.push_back(OutgoingFile{path, file->content, file->date, file->time, 0, file->attributes});
    }
  }
  if (list.empty()) return Refuse(kFileNotFound, kFileCategory);
  SendFiles(std::move(list), false);
}

}  // namespace termpeer
