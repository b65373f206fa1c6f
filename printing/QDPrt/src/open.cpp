// Open, close, properties and mode of the one printer.
#include <cstring>

#include "platform/codepage/codepage.h"
#include "platform/text/text.h"
#include "printer.h"
#include "prnlib/prnlib.h"
#include "qdcmn/qdcmn.h"
#include "termsys/termsys.h"

namespace qdprt {
namespace {

std::array<std::uint32_t, kTuning.size()> tuning = [] {
  std::array<std::uint32_t, kTuning.size()> values{};
  for (std::size_t i = 0; i < kTuning.size(); ++i) values[i] = kTuning[i].defaultValue;
  return values;
}();
char formatSeparator = ':';

template <std::size_t N>
std::size_t BoundedLength(const char16_t (&text)[N]) {
  std::size_t n = 0;
  while (n < N && text[n] != 0) ++n;
  return n;
}

// Hands the port's record to the transport; 0 or the code.
win::DWORD HandOnSettings(int port, const void* params) {
  int result = 0;
  switch (port) {
    case kPrnIrDA: {
      const auto* p = static_cast<const QdPrtIrdaParams*>(params);
      const PrnIrdaSettings settings{p->openTimeout, p->receiveTimeout};
      result = PRNSetIrDA(&settings);
      break;
    }
    case kPrnBluetooth: {
      const auto* p = static_cast<const QdPrtBtParams*>(params);
      if (BoundedLength(p->address) > 17 || BoundedLength(p->passKey) > 16) return kQdPrtErrArgument;
      PrnBluetoothSettings settings{};
      std::memcpy(&settings, p, sizeof settings);
      result = PRNSetBluetooth(&settings);
      explicit_bzero(settings.passKey, sizeof settings.passKey);
      break;
    }
    case kPrnWLAN: {
      const auto* p = static_cast<const QdPrtWlanParams*>(params);
      if (BoundedLength(p->address) > 15) return kQdPrtErrArgument;
      PrnWlanSettings settings{p->receiveTimeout, {}, p->port};
      std::memcpy(settings.address, p->address, sizeof settings.address);
      result = PRNSetWLAN(&settings);
      break;
    }
    default:
      return kQdPrtErrArgument;
  }
  switch (result) {
    case 0: return 0;
    case -2: return kErrSettingsRejected;
    case -1: return kErrSettingsRefused;
    default: return kErrUnexpected;
  }
}

}  // namespace

QdPrtPrinter& Object() {
  static QdPrtPrinter printer;
  return printer;
}

std::uint32_t Tuning(Tune which) { return tuning[static_cast<std::size_t>(which)]; }
void SetTuning(Tune which, std::uint32_t value) { tuning[static_cast<std::size_t>(which)] = value; }
char FormatSeparator() { return formatSeparator; }
void SetFormatSeparator(char separator) { formatSeparator = separator; }

win::BOOL Fail(win::DWORD code) {
  QDError_SetError(code);
  return 0;
}

}  // namespace qdprt

using namespace qdprt;

extern "C" {

QdPrtPrinter* QDPrt_Open(int port, int family, const void* params) {
  QdPrtPrinter& printer = Object();
  // The one printer object belongs to whoever opened it; a second open must not take it away.
  if (printer.inUse) {
    Fail(kQdPrtErrAlreadyOpen);
    return nullptr;
  }
  printer = QdPrtPrinter{};
  printer.deinitArgument = port == kPrnWLAN && SysGetWLAN() == 0 ? 1 : (port == kPrnWLAN ? 0 : 1);
  printer.inUse = true;
  printer.port = port;
  printer.family = family;
  win::DWORD code = port >= kPrnIrDA && port <= kPrnWLAN ? 0 : kQdPrtErrArgument;
  if (code == 0 && params != nullptr) code = HandOnSettings(port, params);
  if (code == 0 && family != 1 && family != 2) code = kQdPrtErrArgument;
  if (code == 0) {
    switch (PRNInit(port, family)) {
      case 0: break;
      case -2: code = kQdPrtErrArgument; break;
      case -1: code = kErrInitFailed; break;
      default: code = kErrUnexpected; break;
    }
  }
  if (code != 0) {
    printer = QdPrtPrinter{};
    Fail(code);
    return nullptr;
  }
  return &printer;
}

win::BOOL QDPrt_Close(QdPrtPrinter* printer) {
  if (printer == nullptr) return Fail(kQdPrtErrNullPrinter);
  PRNClose();
  PRNDeinit(printer->deinitArgument);
  *printer = QdPrtPrinter{};
  return 1;
}

win::BOOL QDPrt_SetProperty(QdPrtPrinter* printer, const char16_t* key, const char16_t* value) {
  if (printer == nullptr) return Fail(kQdPrtErrNullPrinter);
  if (key == nullptr || value == nullptr) return Fail(kQdPrtErrArgument);
  const std::u16string_view name{key}, text{value};
  auto decimal = [&](std::uint32_t max, std::uint32_t* out) {
    if (text.empty() || text.size() > 10 || text.find_first_not_of(u"0123456789") != std::u16string_view::npos)
      return false;
    std::uint64_t v = 0;
    for (const char16_t c : text) v = v * 10 + static_cast<std::uint64_t>(c - u'0');
    if (v > max) return false;
    *out = static_cast<std::uint32_t>(v);
    return true;
  };
  std::uint32_t number = 0;
  if (name == u"PEELWAIT_TIMEOUT") {
    if (!decimal(65535, &number)) return Fail(kQdPrtErrArgument);
    printer->peelWaitTimeout = static_cast<win::WORD>(number);
    return 1;
  }
  if (name == u"FORMAT_SEP") {
    const std::string ansi = kiv::codepage::Utf16ToAnsi(text);
    if (text.size() != 1 || ansi.size() != 1) return Fail(kQdPrtErrArgument);
    SetFormatSeparator(ansi[0]);
    return 1;
  }
  for (std::size_t i = 0; i < kTuning.size(); ++i) {
    if (name != kTuning[i].key) continue;
    if (!decimal(UINT32_MAX, &number)) return Fail(kQdPrtErrArgument);
    SetTuning(static_cast<Tune>(i), number);
    return 1;
  }
  return Fail(kQdPrtErrArgument);
}

win::BOOL QDPrt_SetMode(QdPrtPrinter* printer, int mode) {
  if (printer == nullptr) return Fail(kQdPrtErrNullPrinter);
  if (mode != 0 && mode != 1) return Fail(kQdPrtErrArgument);
  printer->mode = mode == 0 ? 0 : 4;
  return 1;
}

int QDPrt_SaveLog() { return PRNSaveLogData(u"\\Temp\\prnlib.log"); }

}  // extern "C"
