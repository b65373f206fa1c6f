#include "status.h"

#include <array>
#include <cstring>
#include <string_view>

#include "link.h"
#include "platform/clock/clock.h"
#include "platform/codepage/codepage.h"

namespace qdprt {
namespace {

constexpr char kSOH = 0x01, kSTX = 0x02, kENQ = 0x05;
constexpr std::string_view kFamily2Known = "0123ABCDGHIJMNOPSTUVacdfghk";

struct Mode {
  const char* name;
  char letter;
};
constexpr std::array<Mode, 5> kModes{{{"TPCL-LE", 'A'}, {"LABEL", '0'}, {"RECEIPT", '1'}, {"RECEIPT1", '2'},
                                      {"TPCL-LE1", 'B'}}};

constexpr std::array<int, 17> kFamily1Known{0, 1, 2, 6, 9, 11, 13, 15, 17, 18, 36, 37, 40, 41, 50, 51, 54};
// Status byte of the 5-byte answer → the two status digits of the 13-byte answer.
constexpr std::array<int, 17> kFamily1Short{0, 1, 6, 11, 13, 15, 17, 18, 50, 51, 36, 2, 37, 9, 54, -1, 40};

win::DWORD Family1Digits(int digits) {
  for (const int known : kFamily1Known)
    if (known == digits) return 0x80841000u + static_cast<win::DWORD>((digits / 10) << 4 | digits % 10);
  return kErrFamily1Unknown;
}

}  // namespace

std::vector<win::DWORD> StatusCodes() {
  std::vector<win::DWORD> codes;
  for (const int digits : kFamily1Known) codes.push_back(Family1Digits(digits));
  for (const char status : kFamily2Known) codes.push_back(Family2Code(status));
  return codes;
}

win::DWORD Family2Code(char status) {
  return status != 0 && kFamily2Known.find(status) != std::string_view::npos
             ? 0x80842000u + static_cast<unsigned char>(status)
             : kErrFamily2Unknown;
}

win::DWORD Family1Code(const std::string& answer) {
  const std::size_t length = std::strlen(answer.c_str());
  if (length == 13) {
    const char hi = answer[2], lo = answer[3];
    if (hi < '0' || hi > '9' || lo < '0' || lo > '9') return kErrFamily1Unknown;
    return Family1Digits((hi - '0') * 10 + (lo - '0'));
  }
  if (length == 5) {
    const unsigned v = static_cast<unsigned char>(answer[3]);
    return v < kFamily1Short.size() && kFamily1Short[v] >= 0 ? Family1Digits(kFamily1Short[v]) : kErrFamily1Unknown;
  }
  return kErrFamily1Length;
}

Status RequestStatus2() {
  Status result;
  if ((result.code = Send(std::string_view(&kENQ, 1)))) return result;
  win::Sleep(30);
  if ((result.code = ReceiveFramed(result.answer, 11, kSTX))) return result;
  result.status = Family2Code(result.answer[3]);
  return result;
}

Status RequestStatus1(int modeIndex, bool readOnly) {
  Status result;
  win::Sleep(30);
  if (!readOnly && (result.code = Send("\x1bv"))) return result;
  const bool tpcl = modeIndex == 0 || modeIndex == 4;
  if ((result.code = ReceiveFramed(result.answer, tpcl ? 13 : 5, tpcl ? kSOH : kSTX))) return result;
  result.status = Family1Code(result.answer);
  return result;
}

int LabelCount(const std::string& answer) {
  int count = 0;
  for (std::size_t i = 4; i < 10 && i < answer.size(); ++i)
    if (answer[i] >= '0' && answer[i] <= '9') count = count * 10 + (answer[i] - '0');
  return count;
}

int QueryMode() {
  if (Send(std::string_view("\x1bWX\n\0", 5)) != 0) return -1;
  std::string first, rest;
  if (Receive(first, 1) != 0) return -1;
  const bool soh = first[0] == kSOH;
  if (Receive(rest, soh ? 21 : 16) != 0) return -1;
  std::string name = rest.substr(soh ? 1 : 0);
  name = name.substr(0, name.find(' '));
  name = name.substr(0, std::strlen(name.c_str()));
  for (std::size_t i = 0; i < kModes.size(); ++i)
    if (name == kModes[i].name) return static_cast<int>(i);
  return -1;
}

std::string ModeCommand(int modeIndex, bool irda) {
  std::string command("\x1bM;?\n\0", 6);
  command[3] = static_cast<char>(kModes[static_cast<std::size_t>(modeIndex)].letter | (irda ? 0x80 : 0));
  return command;
}

}  // namespace qdprt

using namespace qdprt;

extern "C" win::DWORD QDPrt_GetStatusString(QdPrtPrinter* printer, char16_t* text, const char16_t* options) {
  if (printer == nullptr) return kQdPrtErrNullPrinter;
  Status status;
  std::string shown;
  if (printer->family == 2) {
    status = RequestStatus2();
    if (status.answer.size() >= 10) shown = status.answer.substr(1, 9);
  } else if (printer->family == 1) {
    const bool readOnly = options != nullptr && std::u16string_view(options).find(u'r') != std::u16string_view::npos;
    status = RequestStatus1(0, readOnly);
    const bool full = status.code == 0 && std::strlen(status.answer.c_str()) == 13;
    if (status.answer.size() >= (full ? 9u : 5u)) shown = status.answer.substr(full ? 2 : 1, full ? 7 : 4);
  } else {
    return kQdPrtErrArgument;
  }
  if (text != nullptr) {
    const std::u16string wide = kiv::codepage::AnsiToUtf16(shown);
    wide.copy(text, std::min<std::size_t>(wide.size(), 9));
    text[std::min<std::size_t>(wide.size(), 9)] = 0;
  }
  return status.code;
}
