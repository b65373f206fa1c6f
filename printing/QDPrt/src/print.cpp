// QDPrt_Print: the data file, line by line with fields substituted, inside the status handshake
// of the printer's family, with the terminal's automatic power-off suspended.
#include <cstdio>
#include <string>

#include "link.h"
#include "platform/clock/clock.h"
#include "platform/clock/systemtime.h"
#include "platform/codepage/codepage.h"
#include "platform/machine/hostpath.h"
#include "printer.h"
#include "prnlib/prnlib.h"
#include "status.h"
#include "substitute.h"
#include "termsys/termsys.h"

namespace qdprt {
namespace {

constexpr char kETX = 0x03, kACK = 0x06, kCAN = 0x18;
constexpr std::string_view kCancel1{"\x1bWR\n\0", 5};

// Suspends the automatic power-off for the life of a print and restores what it changed.
class PowerOffSuspension {
 public:
  PowerOffSuspension() {
    powerOff_ = SysGetPowerOff() == 0;
    apo_ = SysGetAPO() == 0;
    if (powerOff_) SysDisablePowerOff();
    if (apo_) SysDisableAPO();
  }
  ~PowerOffSuspension() {
    if (apo_) SysEnableAPO();
    if (powerOff_) SysEnablePowerOff();
  }
  PowerOffSuspension(const PowerOffSuspension&) = delete;
  PowerOffSuspension& operator=(const PowerOffSuspension&) = delete;

 private:
  bool powerOff_ = false, apo_ = false;
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool IsReady2(char s) { return s == 'A' || s == 'B'; }
bool IsBusy2(char s) { return (s >= 'G' && s <= 'J') || (s >= 'S' && s <= 'V'); }

// One more reconnection round after a connection fault: 0 to try again, else the code that ends
// the print. Rounds are bounded per print, so a printer that keeps dropping the line or falling
// silent cannot hold the terminal for ever.
win::DWORD ReconnectRound(QdPrtPrinter& printer, int& rounds, win::DWORD fault) {
  if (++rounds > static_cast<int>(Tuning(Tune::OpenRetryCount))) return fault;
  return Reconnect(printer);
}

// Ends a job that was partly sent, so the printer does not print half a label.
void CancelJob(const QdPrtPrinter& printer) {
  if (printer.family == 1) {
    Send(kCancel1);
    return;
  }
  if (Send(std::string(1, kETX)) == 0 && Send(std::string(1, kCAN)) == 0) {
    std::string ignored;
    Receive(ignored, 1);
  }
}

win::DWORD Transmit(QdPrtPrinter& printer, std::FILE* file, const SubstitutionContext& context) {
  int linesSent = 0;
  std::string line, out;
  for (;;) {
    line.clear();
    int c = 0;
    while (line.size() <= kMaxLineIn && (c = std::fgetc(file)) != EOF) {
      line += static_cast<char>(c);
      if (c == '\n') break;
    }
    if (line.empty()) return 0;
    win::DWORD code = 0;
    if (line.size() > kMaxLineIn) {
      code = kErrLineTooLong;
    } else {
      // A CR LF, or a CR that ends the file, is the file's line end and is not sent. Every other
      // byte is the printer's command stream: a bare LF, and a CR inside a line (image data
      // holds 0x0D like any byte), which cutting there would lose while the print succeeds.
      std::string_view data(line);
      if (data.ends_with("\r\n")) data.remove_suffix(2);
      else if (data.ends_with('\r')) data.remove_suffix(1);
      code = SubstituteLine(data, context, out);
      if (code == 0 && !out.empty()) {
        if (const win::DWORD sendCode = Send(out)) return sendCode;
        ++linesSent;
      }
    }
    if (code != 0) {
      if (linesSent > 0) CancelJob(printer);
      return code;
    }
  }
}

win::DWORD EndStatusPolling(std::uint32_t count, std::uint32_t sleepMs) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const Status s = RequestStatus2();
    if (s.code) return s.code;
    const char c = s.answer[3];
    if (c == 'A' || c == 'M') return 0;
    if (!IsBusy2(c)) return s.status;
    if (LabelCount(s.answer) == 0) return 0;
    win::Sleep(sleepMs);
  }
  return 0;
}

win::DWORD Sequence2(QdPrtPrinter& printer, std::FILE* file, const SubstitutionContext& context) {
  std::uint32_t polls = 0;
  for (int rounds = 0;;) {
    Status s = RequestStatus2();
    if (IsConnectionFault(s.code)) {
      if (const win::DWORD code = ReconnectRound(printer, rounds, s.code)) return code;
      continue;
    }
    if (s.code) return s.code;
    const char c = s.answer[3];
    if (IsReady2(c)) {
      if (const win::DWORD code = Transmit(printer, file, context)) return code;
      std::string answer;
      if (const win::DWORD code = Receive(answer, 1)) return code;
      if (answer[0] == kACK) {
        win::Sleep(Tuning(Tune::AckSleep));
        return EndStatusPolling(Tuning(Tune::EndStatusRetryCount), Tuning(Tune::EndStatusRetrySleep));
      }
      const Status after = RequestStatus2();
      return after.code ? after.code : after.status;
    }
    if (!(c >= 'S' && c <= 'V')) return s.status;
    if (polls > Tuning(Tune::StartStatusRetryCount)) return s.status;
    win::Sleep(Tuning(Tune::StartStatusRetrySleep));
    ++polls;
  }
}

win::DWORD ConfirmMode(QdPrtPrinter& printer) {
  for (int query = 0; query < 10; ++query) {
    const int mode = QueryMode();
    if (mode == printer.mode) return 0;
    if (mode < 0) {
      if (const win::DWORD code = Reconnect(printer)) return code;
      continue;
    }
    win::Sleep(50);
  }
  return kErrFamily1Mode;
}

win::DWORD Sequence1(QdPrtPrinter& printer, std::FILE* file, const SubstitutionContext& context) {
  for (int rounds = 0;;) {
    win::DWORD code = Send(ModeCommand(printer.mode, printer.port == kPrnIrDA));
    if (code == 0) code = ConfirmMode(printer);
    if (IsConnectionFault(code)) {
      if (const win::DWORD again = ReconnectRound(printer, rounds, code)) return again;
      continue;
    }
    if (code) return code;
    break;
  }
  Status s = RequestStatus1(printer.mode, false);
  for (std::uint32_t polls = 0;;) {
    if (s.code) return s.code;
    if (s.status == 0x80841000) {
      if (const win::DWORD code = Transmit(printer, file, context)) return code;
      const Status after = RequestStatus1(printer.mode, true);
      if (after.code) return after.code;
      return after.status == 0x80841040 ? 0 : after.status;
    }
    if (s.status != 0x80841002 && s.status != 0x80841040) return s.status;
    if (polls > Tuning(Tune::StartStatusRetryCount)) return s.status;
    win::Sleep(Tuning(Tune::StartStatusRetrySleep));
    ++polls;
    s = RequestStatus1(printer.mode, false);
  }
}

}  // namespace
}  // namespace qdprt

using namespace qdprt;

namespace qdprt {
namespace {

// Local time of day in whole seconds.
std::int64_t SecondsOfDay() {
  win::SYSTEMTIME now;
  win::GetLocalTime(&now);
  return now.wHour * 3600 + now.wMinute * 60 + now.wSecond;
}

// Waits until the family 2 printer is ready in a phase of the alternate print (0 before the
// copies, 1 and 2 before each file of a copy).
win::DWORD WaitInPhase(QdPrtPrinter& printer, int phase) {
  std::uint32_t polls = 0;
  std::int64_t peelStart = -1;
  for (int rounds = 0;;) {
    const Status s = RequestStatus2();
    if (IsConnectionFault(s.code)) {
      if (const win::DWORD code = ReconnectRound(printer, rounds, s.code)) return code;
      continue;
    }
    if (s.code) return s.code;
    const char c = s.answer[3];
    if (IsReady2(c)) return 0;
    const bool taken = c == 'M' || c == 'N';
    if (!taken && !IsBusy2(c)) return s.status;
    if (phase == 0) {
      if (taken || polls > Tuning(Tune::StartStatusRetryCount2)) return s.status;
      win::Sleep(Tuning(Tune::StartStatusRetrySleep2));
      ++polls;
      continue;
    }
    // Peel waiting, counted in local seconds of the day across midnight.
    const std::int64_t now = SecondsOfDay();
    if (peelStart < 0) peelStart = now;
    const std::int64_t elapsed = (now - peelStart + 86400) % 86400;
    if (elapsed > printer.peelWaitTimeout) return kErrPeelWait;
    win::Sleep(20);
  }
}

struct PrintSetup {
  SubstitutionContext context;
  win::DWORD Open(QdPrtPrinter& printer, const char16_t* path, File& file) {
    const auto host = kiv::machine::ToHostPath(path);
    file.reset(host ? std::fopen(host->c_str(), "rb") : nullptr);
    if (!file) return kErrDataFile;
    printer.dataPath = kiv::codepage::Utf16ToAnsi(path);
    context.dataFolder = printer.dataPath.substr(0, printer.dataPath.rfind('\\') + 1);
    return 0;
  }
};

PrintSetup Setup(const QdPrtField* fields, const char16_t* separator) {
  PrintSetup setup;
  setup.context.fields = fields;
  setup.context.separator = separator == nullptr ? std::string() : kiv::codepage::Utf16ToAnsi(separator);
  setup.context.formatSeparator = FormatSeparator();
  setup.context.send = [](std::string_view bytes) { return Send(bytes); };
  return setup;
}

// Sends one file of the alternate print and takes the printer's answer.
win::DWORD PrintOneOfPair(QdPrtPrinter& printer, PrintSetup& setup, const char16_t* path) {
  File file;
  if (const win::DWORD code = setup.Open(printer, path, file)) return code;
  if (const win::DWORD code = Transmit(printer, file.get(), setup.context)) return code;
  std::string answer;
  if (const win::DWORD code = Receive(answer, 1)) return code;
  if (answer[0] == kACK) return 0;
  const Status after = RequestStatus2();
  return after.code ? after.code : after.status;
}

// Connects when needed, runs a sequence, and drops the connection after a failure (and after
// every print over IrDA).
template <typename Run>
win::BOOL RunPrint(QdPrtPrinter& printer, Run run) {
  printer.failed = false;
  win::DWORD code = printer.connected ? 0 : Connect(printer);
  if (code == 0) code = run();
  if (code != 0 || printer.port == kPrnIrDA) {
    printer.failed = code != 0;
    PRNClose();
    printer.connected = false;
  }
  printer.dataPath.clear();
  if (code != 0) return Fail(code);
  return 1;
}

}  // namespace
}  // namespace qdprt

using namespace qdprt;

extern "C" win::BOOL QDPrt_Print(QdPrtPrinter* printer, const char16_t* path, const QdPrtField* fields,
                                 const char16_t* separator) {
  if (printer == nullptr) return Fail(kQdPrtErrNullPrinter);
  if (path == nullptr || path[0] == 0) return Fail(kQdPrtErrArgument);
  if (separator != nullptr && std::u16string_view(separator).size() > 2) return Fail(kQdPrtErrArgument);
  PowerOffSuspension suspension;
  PrintSetup setup = Setup(fields, separator);
  File file;
  if (const win::DWORD code = setup.Open(*printer, path, file)) return Fail(code);
  return RunPrint(*printer, [&]() -> win::DWORD {
    if (printer->family == 1) return Sequence1(*printer, file.get(), setup.context);
    if (printer->family == 2) return Sequence2(*printer, file.get(), setup.context);
    return kQdPrtErrArgument;
  });
}

extern "C" win::BOOL QDPrt_Print2(QdPrtPrinter* printer, const char16_t* path1, const char16_t* path2, int count,
                                  const QdPrtField* fields, const char16_t* separator) {
  if (printer == nullptr) return Fail(kQdPrtErrNullPrinter);
  if (path1 == nullptr && path2 == nullptr) return Fail(kQdPrtErrArgument);
  if (separator != nullptr && std::u16string_view(separator).size() > 2) return Fail(kQdPrtErrArgument);
  if (printer->family == 1 || path2 == nullptr) return QDPrt_Print(printer, path1, fields, separator);
  if (path1 == nullptr) return QDPrt_Print(printer, path2, fields, separator);
  PowerOffSuspension suspension;
  PrintSetup setup = Setup(fields, separator);
  return RunPrint(*printer, [&]() -> win::DWORD {
    if (const win::DWORD code = WaitInPhase(*printer, 0)) return code;
    for (int copy = 0; copy < count; ++copy) {
      if (const win::DWORD code = WaitInPhase(*printer, 1)) return code;
      if (const win::DWORD code = PrintOneOfPair(*printer, setup, path1)) return code;
      if (const win::DWORD code = WaitInPhase(*printer, 2)) return code;
      if (const win::DWORD code = PrintOneOfPair(*printer, setup, path2)) return code;
    }
    win::Sleep(Tuning(Tune::AckSleep));
    win::Sleep(300);
    return EndStatusPolling(Tuning(Tune::EndStatusRetryCount2), Tuning(Tune::EndStatusRetrySleep2));
  });
}
