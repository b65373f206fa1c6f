#include "kivzly/zly_texts.h"

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/text/text.h"

namespace kiv::kivzly {
namespace {

struct Row {
  std::int32_t value;
  std::u16string_view name;
};

constexpr std::array kEvents{Row{0, u"ZLY_COMMAND_END"},   Row{1, u"ZLY_COMMAND_ERROR"},  Row{2, u"ZLY_STATUS_CHANGE1"},
                             Row{3, u"ZLY_STATUS_CHANGE2"}, Row{4, u"ZLY_INDICATION_END"}, Row{5, u"ZLY_OPEN_END"},
                             Row{6, u"ZLY_CLOSE_END"},      Row{7, u"ZLY_OPEN_ERROR"}};
constexpr std::array kInterfaces{Row{0, u"ZLY_IF_RS232C"},     Row{2, u"ZLY_IF_TCPIP"}, Row{3, u"ZLY_IF_TCPIP_NEW"},
                                 Row{4, u"ZLY_IF_BSBB_IOBOX"}, Row{5, u"ZLY_IF_USB"},   Row{6, u"ZLY_IF_ALL"}};
constexpr std::array kReturns{Row{0, u"ZLY_RET_OK"}, Row{-1, u"ZLY_RET_NG"}, Row{-2, u"ZLY_RET_DUP"},
                              Row{-3, u"ZLY_RET_PRM"}, Row{-4, u"ZLY_RET_TOUT"}};
constexpr std::array kSides{Row{1, u"ZLY_SIDE_PC"}, Row{2, u"ZLY_SIDE_HT"}};
constexpr std::array kCommands{
    Row{1, u"ZLY_CMD_NON"},            Row{2, u"ZLY_CMD_FILE_TINFO"},     Row{3, u"ZLY_CMD_FILE_TREQ"},
    Row{4, u"ZLY_CMD_FILE_SDATA"},     Row{5, u"ZLY_CMD_FILE_RDATA"},     Row{6, u"ZLY_CMD_DATA_SDATA"},
    Row{7, u"ZLY_CMD_DATA_RDATA"},     Row{8, u"ZLY_CMD_FILE_ADD"},       Row{9, u"ZLY_CMD_FILE_DEL"},
    Row{10, u"ZLY_CMD_FILE_MOV"},      Row{11, u"ZLY_CMD_FILE_INFO_SET"}, Row{12, u"ZLY_CMD_FILE_INFO_GET"},
    Row{13, u"ZLY_CMD_FILE_INFO_SEND"}, Row{14, u"ZLY_CMD_DISK_INFO_GET"}, Row{15, u"ZLY_CMD_MAKE_DIR"},
    Row{16, u"ZLY_CMD_TIME_SET"},      Row{17, u"ZLY_CMD_TIME_SEND"},     Row{18, u"ZLY_CMD_DISP"},
    Row{19, u"ZLY_CMD_BEEP"},          Row{20, u"ZLY_CMD_CHILD"},         Row{21, u"ZLY_CMD_END"}};
constexpr std::array kStatuses{Row{1, u"ZLY_STS_RUNNING:実行中"}, Row{2, u"ZLY_STS_END:正常終了"},
                               Row{3, u"ZLY_STS_ERROR:エラー発生により中断"},
                               Row{4, u"ZLY_STS_INDICATION_END:相手局からの終了指示コマンドを受信"}};
constexpr std::array kFunctions{
    Row{0, u"ZLY_NON_EXEC: Not function"},
    Row{1, u"ZLY_FILESEND_EXEC: Send file"},
    Row{2, u"ZLY_FILERECV_EXEC: Recv file"},
    Row{3, u"ZLY_FILEADDSEND_EXEC: Append send file"},
    Row{4, u"ZLY_FILEADDRECV_EXEC: Append recv file"},
    Row{5, u"ZLY_DATASEND_EXEC: Send data"},
    Row{6, u"ZLY_DATARECV_EXEC: Recv data"},
    Row{7, u"ZLY_DELETE_EXEC: Delete file/dir"},
    Row{8, u"ZLY_DELETE_RECV: Delete file/dir(PC)"},
    Row{9, u"ZLY_MOVE_EXEC: Move file"},
    Row{10, u"ZLY_MOVE_RECV: Move file(PC)"},
    Row{11, u"ZLY_GETFILEINFO_EXEC: Get file information"},
    Row{12, u"ZLY_GETFILEINFO_RECV: Send file information(PC)"},
    Row{13, u"ZLY_SETFILEINFO_EXEC: Set file information"},
    Row{14, u"ZLY_BUZZER_EXEC: Buzzer"},
    Row{15, u"ZLY_DISPSTR_EXEC: Display string"},
    Row{16, u"ZLY_DATETIME_EXEC: Datetime setting"},
    Row{18, u"ZLY_GETDISKINFO_EXEC: Get disk information"},
    Row{19, u"ZLY_CHILD_EXEC: Child process exec"}};

template <std::size_t N>
std::u16string_view Find(const std::array<Row, N>& rows, std::int32_t value, std::u16string_view missing) {
  for (const Row& r : rows) {
    if (r.value == value) return r.name;
  }
  return missing;
}

std::u16string Format(std::u16string_view name, std::int32_t value, bool withHex) {
  char number[40];
  if (withHex) {
    std::snprintf(number, sizeof number, "(%d:0x%08x)", value, static_cast<unsigned>(value));
  } else {
    std::snprintf(number, sizeof number, "(%d)", value);
  }
  return std::u16string(name) + kiv::text::Utf8ToUtf16(number);
}

// Each function keeps its own buffer, which its next call overwrites.
template <std::size_t N>
const char16_t* Text(std::u16string& buffer, const std::array<Row, N>& rows, std::int32_t value,
                     std::u16string_view missing, bool withHex = false) {
  buffer = Format(Find(rows, value, missing), value, withHex);
  return buffer.c_str();
}

}  // namespace

const char16_t* EventText(std::uint32_t event) {
  static thread_local std::u16string buffer;
  return Text(buffer, kEvents, static_cast<std::int32_t>(event), u"non");
}

const char16_t* ReturnText(std::int32_t code) {
  static thread_local std::u16string buffer;
  return Text(buffer, kReturns, code, u"non", true);
}

const char16_t* SideText(std::uint32_t side) {
  static thread_local std::u16string buffer;
  return Text(buffer, kSides, static_cast<std::int32_t>(side), u"non");
}

const char16_t* CommandText(std::uint32_t command) {
  static thread_local std::u16string buffer;
  return Text(buffer, kCommands, static_cast<std::int32_t>(command), u"non");
}

const char16_t* StatusText(std::uint32_t status) {
  static thread_local std::u16string buffer;
  return Text(buffer, kStatuses, static_cast<std::int32_t>(status), u"non");
}

const char16_t* FunctionText(std::uint32_t function) {
  static thread_local std::u16string buffer;
  return Text(buffer, kFunctions, static_cast<std::int32_t>(function), u"No Message");
}

const char16_t* InterfaceText(std::uint32_t type) {
  static thread_local std::u16string buffer;
  return Text(buffer, kInterfaces, static_cast<std::int32_t>(type & 0xFF), u"non");
}

}  // namespace kiv::kivzly
