#include "kivzlynk/session.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "kivzlynk/link_errors.h"
#include "kivzlynk/zly_constants.h"
#include "pc_files.h"
#include "platform/clock/clock.h"

namespace kiv::zly {

Session::Session(const LinkSettings& settings, PortState& port) : settings_(settings), port_(port) {
  const std::string& root = settings.terminalRoot.empty() ? settings.workPath : settings.terminalRoot;
  terminalRoot_ = std::make_unique<pc::TerminalRoots>(root, settings.terminalReadRoot, settings.terminalKeepOut,
                                                       settings.workPath);
}

Session::~Session() = default;

void Session::Reset() {
  run_ = RunState{};
  dataExchangeCode_ = 0;
}

void Session::Notify(LinkEvent event, Delivery delivery) {
  if (settings_.notify) settings_.notify(event, port_.number, delivery);
}

void Session::Log(std::string_view text) {
  if (settings_.debugLevel >= 1 && settings_.debugLog) settings_.debugLog(port_.number, text, true);
}

void Session::SetProgress(std::optional<std::string_view> name, std::uint16_t direction, std::uint16_t percent,
                          std::uint16_t endCode) {
  kiv::MutexLock lock(port_.recordsMutex);
  ProgressRecord& p = port_.progress;
  p.port = static_cast<std::uint16_t>(port_.number);
  p.session = sessionNumber_.load();
  p.direction = direction;
  p.endCode = endCode;
  p.readyMark = readyMark_.load() ? 1 : 0;
  if (endCode == 0) {
    p.percent = percent;
    if (name) p.fileName = std::string(*name);
  }
}

int Session::Run(Transport& transport) {
  Reset();
  if (frame_.size() != kFrameBufferSize) {
    try {
      frame_.assign(kFrameBufferSize, 0);
    } catch (const std::bad_alloc&) {
      return kMemoryAllocationError;
    }
  }
  run_.identity.sessionNumber = sessionNumber_.load();
  transport_ = &transport;
  query_ = false;
  dataExchange_ = false;
  if (forcedState_) run_.state = *std::exchange(forcedState_, std::nullopt);

  int r = kNormalEnding;
  bool firstScriptPass = true;
  while (!run_.end) {
    switch (run_.state) {
      case kTerminalCommand: r = ServeTerminal(); break;
      case kScript:
        run_.driving = true;
        if (!firstScriptPass && run_.stepPosition < run_.steps.Text().size()) {
          run_.stepPosition = run_.steps.SkipStep(run_.stepPosition);
          if (run_.stepPosition >= run_.steps.Text().size() && !scriptFlag_.load()) {
            // The one-line command is finished: the application may queue the next.
            run_.steps.Clear();
            run_.stepPosition = 0;
            run_.currentFile.clear();
            port_.command.Finish(commandMark_);
            run_.parseFlag = false;
            port_.running = false;
            // The caller's records belong to the command that named them, and only until it ends.
            kiv::MutexLock lock(port_.recordsMutex);
            port_.diskTarget = nullptr;
            port_.fileTargets = nullptr;
          }
        }
        firstScriptPass = false;
        run_.stepPosition = RunStep(run_.stepPosition, r);
        break;
      case kSendStart: r = StartFileSend(currentStep_); break;
      case kReceiveHeader: r = ReceiveFileHeader(currentStep_); break;
      case kSendData: r = SendFileData(); break;
      case kReceiveData: r = ReceiveFileData(); break;
      default: r = kOtherProtocolError; break;
    }
    if (r != kNormalEnding) {
      run_.dataFile.reset();
      DropSpool();
      CloseScriptFile();
      DropNameList();
      run_.end = true;
      const std::uint16_t mark = r == kPcSendsEndIndication ? 3 : 0;
      SetProgress(std::nullopt, mark, mark, static_cast<std::uint16_t>(r));
    }
  }

  if (r != kEndIndicationFromHt && r != kPcSendsEndIndication) {
    {
      kiv::MutexLock lock(port_.recordsMutex);
      port_.error.side = ZLY_SIDE_PC;
    }
    ReportError(r);
    SendErrorFrame(r);
  }
  sessionNumber_.store(static_cast<std::uint16_t>((sessionNumber_.load() + 1) % 256));
  frame_.clear();
  frame_.shrink_to_fit();
  transport_ = nullptr;
  return r;
}

void Session::ReportError(int code) {
  if (code == kNormalEnding) {
    {
      kiv::MutexLock lock(port_.recordsMutex);
      if (port_.status.status == ZLY_STS_INDICATION_END) return;
      port_.status.status = ZLY_STS_END;
    }
    Notify(ZLY_COMMAND_END);
    return;
  }
  ZlyErrStatRecord record;
  {
    kiv::MutexLock lock(port_.recordsMutex);
    ZlyErrStatRecord& e = port_.error;
    if (e.side != ZLY_SIDE_HT) e.side = ZLY_SIDE_PC;
    if (code == kUnknownError) {
      e.category = lastPeerCategory_;
      e.detail = lastPeerDetail_;
    } else {
      const ErrorRow& row = ErrorTableRow(code);
      e.category = row.category;
      e.detail = row.detail;
    }
    // The error-code writer: the transport's failing call and its code.
    if (transport_ != nullptr && (code == kTimeoutError || code == kCommunicationError)) {
      const Transport::FailedCall failed = transport_->LastFailure();
      if (failed.call != nullptr) {
        std::memset(e.fName, 0, sizeof e.fName);
        std::snprintf(e.fName, sizeof e.fName, "%s", failed.call);
        e.lastErr = failed.error;
      }
    }
    port_.status.status = ZLY_STS_ERROR;
    record = e;
  }
  if (!settings_.notify) return;
  char line[160];
  std::snprintf(line, sizeof line,
                "Error ! : side=%d, command=%d, category=0x%x, deteail=0x%x, fName=%s, lastErr=0x%x\r\n", record.side,
                record.command, record.category, record.detail, record.fName, record.lastErr);
  Log(line);
  // A data exchange reports through its own result.
  if (!dataExchange_.load()) Notify(ZLY_COMMAND_ERROR);
}

int Session::MapPeerError(std::uint8_t category, std::uint8_t detail) {
  {
    kiv::MutexLock lock(port_.recordsMutex);
    port_.error.side = ZLY_SIDE_HT;
  }
  lastPeerCategory_ = category;
  lastPeerDetail_ = detail;
  const PeerError mapped = kiv::zly::MapPeerError(category, detail);
  if (mapped.normalEnd) {
    port_.SetStatus(ZLY_STS_INDICATION_END);
    if (settings_.notify) {
      Log("Close form HT !\r\n");
      Notify(ZLY_INDICATION_END, Delivery::Send);
    }
  }
  return mapped.code;
}

int Session::ReportPeerEnd() {
  ReportError(MapPeerError(run_.parsed.category, run_.parsed.detail));
  return kEndIndicationFromHt;
}

int Session::SendErrorFrame(int code) {
  std::uint8_t frame[16];
  if (BuildErrorFrame(frame, code, settings_.retcode) != kNormalEnding || transport_ == nullptr) return -1;
  return transport_->Send(std::span(frame, FrameLength(frame)));
}

int Session::SendBuilt() {
  const int sent = transport_->Send(Buffer().first(FrameLength(Buffer())));
  if (sent >= 1) return kNormalEnding;
  return sent == kTransportTimeout ? kTimeoutError : kCommunicationError;
}

int Session::Receive() {
  std::fill_n(frame_.begin(), kFrameHeaderSize, std::uint8_t{0});
  return ReceiveFrame(*transport_, Buffer());
}

int Session::ReceiveChecked() {
  if (int r = Receive(); r != kNormalEnding) return r;
  return CheckFrame(Buffer(), run_.parsed);
}

int Session::ReceiveAnswer() {
  if (int r = Receive(); r != kNormalEnding) return r;
  // An E frame ends the step whatever else it carries: the terminal has given up.
  if (frame_[kOffsetSide] == kSideCommand && frame_[kOffsetLetter] == 'E' && FrameDataLength(Buffer()) == 2) {
    run_.parsed = ParsedFrame{};
    run_.parsed.side = kSideCommand;
    run_.parsed.letter = 'E';
    run_.parsed.detail = frame_[kFrameHeaderSize];
    run_.parsed.category = frame_[kFrameHeaderSize + 1];
    return ReportPeerEnd();
  }
  return CheckFrame(Buffer(), run_.parsed);
}

int Session::GetOperationMode() {
  query_ = true;
  const int mode = readyMark_.load() ? 0 : 1;
  query_ = false;
  return mode;
}

bool Session::CloseDataFile() {
  const bool wasOpen = run_.dataFile && run_.dataFile->IsOpen();
  run_.dataFile.reset();
  return wasOpen;
}

namespace {

// The data exchange uses its own area, so the session's buffer stays the session thread's.
constexpr std::size_t kExchangeArea = 3000;

void LogHex(const LinkSettings& settings, int port, std::span<const std::uint8_t> data) {
  if (settings.debugLevel < 2 || !settings.debugLog) return;
  std::string text;
  char byte[8];
  for (std::size_t i = 0; i < data.size(); ++i) {
    std::snprintf(byte, sizeof byte, "%02X", data[i]);
    text += byte;
    text += (i % 16 == 15) ? "\r\n" : " ";
  }
  text += "\r\n\r\n";
  settings.debugLog(port, text, false);
}

}  // namespace

int Session::SendData(const DataFrameFields& fields, std::span<const std::uint8_t> data, std::uint32_t timeoutMs) {
  dataExchangeCode_ = kNormalEnding;
  dataExchange_ = true;
  struct Leave {
    Watched<bool>& flag;
    ~Leave() { flag = false; }
  } leave{dataExchange_};
  {
    kiv::MutexLock lock(port_.recordsMutex);
    port_.status.function = ZLY_DATASEND_EXEC;
    port_.status.status = ZLY_STS_RUNNING;
    port_.error.command = ZLY_CMD_DATA_SDATA;
  }
  if (settings_.debugLevel >= 1 && settings_.debugLog) {
    char line[200];
    std::snprintf(line, sizeof line, "SendData : cParam=%s, len=%d, eot=%d, pCode=%d, sCmd=0x%x, tLen=%d, pType=0x%x\r\n",
                  fields.cParam.c_str(), static_cast<int>(data.size()), fields.eot, fields.pCode, fields.sCmd,
                  static_cast<int>(fields.tLen), fields.pType);
    settings_.debugLog(port_.number, line, true);
  }
  auto finish = [this](int code, int result) {
    dataExchangeCode_ = code;
    return result;
  };

  // Wait for the PC's turn.
  const std::uint64_t deadline = timeoutMs == 0 ? kiv::clock::kNever : kiv::clock::DeadlineAfter(timeoutMs);
  port_.changed.WaitUntil(deadline, [&] { return readyMark_.load() || port_.abort.load() || !port_.connected.load(); });
  if (!readyMark_.load()) {
    if (port_.abort.load()) {
      port_.waiting = false;
      return finish(kBreakKeyInterrupt, ZLY_RET_NG);
    }
    if (!port_.connected.load()) return finish(kNormalEnding, ZLY_RET_NG);
    return finish(kTimeoutError, ZLY_RET_TOUT);
  }

  port_.running = true;
  std::vector<std::uint8_t> area(kExchangeArea);
  if (BuildDataFrame(area, fields, data) != kNormalEnding) return finish(kParameterError, ZLY_RET_NG);
  const std::uint32_t frameBytes = static_cast<std::uint32_t>(data.size() + kZParamSize);
  port_.SetCounters(frameBytes, 0, frameBytes, 0);
  LogHex(settings_, port_.number, data);

  Transport* transport = transport_;
  if (transport == nullptr) return finish(kNormalEnding, ZLY_RET_NG);
  const int sent = transport->Send(std::span(area).first(FrameLength(area)));
  if (sent < 1) {
    ReportError(sent == kTransportTimeout ? kTimeoutError : kCommunicationError);
    return finish(kEndIndicationFromHt, ZLY_RET_NG);
  }

  const std::uint64_t start = kiv::clock::NowMs();
  while (true) {
    if (port_.abort.load()) {
      port_.waiting = false;
      return finish(kBreakKeyInterrupt, ZLY_RET_NG);
    }
    if (!port_.connected.load()) return finish(kNormalEnding, ZLY_RET_NG);
    if (timeoutMs != 0 && kiv::clock::NowMs() - start >= timeoutMs) return finish(kTimeoutError, ZLY_RET_TOUT);
    const int r = ReceiveFrame(*transport, area);
    if (r == kTimeoutError) continue;
    if (r != kNormalEnding) return finish(r, ZLY_RET_NG);
    break;
  }

  ParsedFrame reply;
  if (int r = CheckFrame(area, reply); r != kNormalEnding) return finish(r, ZLY_RET_NG);
  if (reply.side == kSideCommand && reply.letter == 'E') {
    const int mapped = MapPeerError(reply.category, reply.detail);
    ReportError(mapped);
    if (mapped == kNormalEnding) {
      port_.SetCommand(ZLY_CMD_NON);
      return finish(kEndIndicationFromHt, ZLY_RET_OK);
    }
    return finish(kEndIndicationFromHt, ZLY_RET_NG);
  }
  if (reply.side == kSideReply || reply.letter == 'Z') {
    port_.AddDone(frameBytes);
    port_.SetStatus(ZLY_STS_END);
    return finish(kNormalEnding, ZLY_RET_OK);
  }
  port_.SetStatus(ZLY_STS_ERROR);
  return finish(kOtherProtocolError, ZLY_RET_NG);
}

}  // namespace kiv::zly
