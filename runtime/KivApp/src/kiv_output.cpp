#include "kivapp/kiv_output.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "common/paths.h"
#include "common/profile_writer.h"
#include "kivapp/kiv_msg.h"
#include "kivapp/numbered_list.h"
#include "kivapp/runtime_log.h"
#include "kivapp/sys_func.h"
#include "kivapp/terminal_folders.h"
#include "platform/codepage/codepage.h"
#include "platform/codepage/format.h"
#include "platform/files/files.h"
#include "platform/files/locked_update.h"
#include "platform/machine/machine.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"
#include "termsys/termsys.h"
#include "text_items.h"

namespace kiv::app {
namespace {

// The request is built in a buffer of this many characters, its terminator included.
constexpr std::size_t kRequestCharacters = 4096;
// The data server's reply is read with room for this many bytes.
constexpr std::size_t kReplyBytes = 8192;
// The store's code for a file it cannot open, for an output without a file to give it.
constexpr std::int32_t kCannotOpen = 11010;

// The data-server commands and how many of ARG1 to ARG4 each sends before the values.
struct CommandArguments {
  std::u16string_view command;
  std::size_t arguments;
};
static constexpr std::array<CommandArguments, 3> kCommandArguments{{
    {u"ODBC_EXEC_W", 2},
    {u"ODBC_EXEC2_W", 3},
    {u"ODBC_SELECT_EXEC_W", 4},
}};

bool HasTab(std::u16string_view text) { return text.find(u'\t') != std::u16string_view::npos; }

// "DELETE FROM <table>" with nothing after the table: a statement that empties the table.
bool IsWholeTableDelete(std::u16string_view statement) {
  statement = TrimSpace(statement);
  while (!statement.empty() && statement.back() == u';') statement = TrimSpace(statement.substr(0, statement.size() - 1));
  constexpr std::u16string_view kDelete = u"DELETE FROM ";
  if (statement.size() <= kDelete.size() || !kiv::text::EqualsNoCase(statement.substr(0, kDelete.size()), kDelete)) {
    return false;
  }
  const std::u16string_view table = TrimSpace(statement.substr(kDelete.size()));
  // A bracketed or quoted name may hold blanks; anything after the name makes a condition.
  if (!table.empty() && (table.front() == u'[' || table.front() == u'"')) {
    const char16_t closing = table.front() == u'[' ? u']' : u'"';
    const std::size_t end = table.find(closing, 1);
    return end != std::u16string_view::npos && TrimSpace(table.substr(end + 1)).empty();
  }
  return table.find_first_of(u" \t") == std::u16string_view::npos;
}

// A value that would bring a folder into a file name: a separator, a drive colon or "..".
bool LeavesItsFolder(std::u16string_view value) {
  return value.find_first_of(u"\\/:") != std::u16string_view::npos || value.find(u"..") != std::u16string_view::npos;
}

std::u16string HeaderPathOf(std::u16string path) {
  std::array<char16_t, win::MAX_PATH> buffer{};
  if (path.size() < buffer.size()) {
    std::copy(path.begin(), path.end(), buffer.begin());
    if (kiv::cmn::Kiv_PathRenameExtension(buffer.data(), u".hdr")) return buffer.data();
  }
  // No extension to replace: the header goes beside the file, never over it.
  return path + u".hdr";
}

bool Exists(const std::u16string& path) { return win::GetFileAttributes(path.c_str()) != win::INVALID_FILE_ATTRIBUTES; }

void RemoveFile(const std::u16string& path) {
  win::SetFileAttributes(path.c_str(), win::FILE_ATTRIBUTE_NORMAL);
  win::DeleteFile(path.c_str());
}

// Copies source over target (a missing source removes the target): true when done.
bool CopyOver(const std::u16string& source, const std::u16string& target) {
  if (!Exists(source)) {
    RemoveFile(target);
    return true;
  }
  win::SetFileAttributes(target.c_str(), win::FILE_ATTRIBUTE_NORMAL);
  return win::CopyFile(source.c_str(), target.c_str(), win::FALSE) != 0;
}

// The name of the folder that holds path.
std::u16string ParentFolderName(std::u16string_view path) {
  const std::size_t last = path.find_last_of(u"\\/");
  if (last == std::u16string_view::npos) return {};
  const std::u16string_view folder = path.substr(0, last);
  const std::size_t before = folder.find_last_of(u"\\/");
  return std::u16string(before == std::u16string_view::npos ? folder : folder.substr(before + 1));
}

std::u16string Joined(std::u16string folder, const std::u16string& name) {
  kiv::cmn::Kiv_PathCombine(folder, name.c_str());
  return folder;
}

std::u16string UploadHeader(const std::u16string& command, const std::u16string (&arguments)[4]) {
  std::u16string text = u"[DATA]\r\nSIZE=0000000000\r\nTYPE=TAB\r\nCMD=" + command + u"\r\n";
  for (int i = 0; i < 4; ++i) text += kiv::text::Format(u"ARG%d=", i + 1) + arguments[i] + u"\r\n";
  return text + u"END=1\r\n";
}

// Counts entries in the millisecond field, so that every entry of a thousand gets its own.
std::uint16_t NextEntryMilliseconds() {
  static std::uint16_t counter = 0;
  const std::uint16_t value = counter;
  counter = static_cast<std::uint16_t>((counter + 1) % 1000);
  return value;
}

}  // namespace

// ---- CKivOutput ---------------------------------------------------------------------------

CKivOutput::CKivOutput() = default;
CKivOutput::~CKivOutput() = default;

int CKivOutput::ReadSpec(CKivIni& ini, const char16_t* section) {
  droppedKey_.clear();
  if (ini.MoveSection(section) < 0) return 1;
  const std::size_t dropped = ini.DroppedKeyCount();
  const auto text = [&](const char16_t* key, std::u16string& value) { ini.GetValue(key, u"", value); };
  ini.GetValue(u"REALTIME", std::uint8_t{0}, realTime_);
  ini.GetValue(u"MODE", u"", mode_);
  fileMode_ = FileModeOf(mode_);
  text(u"FILENAME", fileNameTokens_);
  text(u"FIELDDEF", table_);
  text(u"SETFIELD", fieldNames_);
  text(u"WHERE", where_);
  text(u"DSTFILE", destinationTokens_);
  ini.GetValue(u"IP", u"localhost", host_);
  ini.GetValue(u"PORT", std::int32_t{0}, port_);
  text(u"CMD", command_);
  static constexpr std::array<const char16_t*, 4> kArgumentKeys{u"ARG1", u"ARG2", u"ARG3", u"ARG4"};
  for (std::size_t i = 0; i < kArgumentKeys.size(); ++i) text(kArgumentKeys[i], arguments_[i]);
  std::u16string data;
  text(u"DATA", data);
  dataTokens_ = data.empty() ? std::vector<std::u16string>() : SplitItems(data);
  dataFields_.clear();
  for (const std::u16string& token : dataTokens_) {
    // As GetVal reads it: a token without "$" is its own text.
    const bool field = token.starts_with(u'$') && IsFieldVariable(token);
    dataFields_.push_back(field ? std::optional<std::int32_t>(kiv::text::ParseLong(token.substr(1))) : std::nullopt);
  }
  // A key too long to be read is missing: the output would write blank or partial records,
  // or send them without their statements, so it refuses every entry instead.
  droppedKey_ = ini.TakeDropped(dropped, section);
  for (const char16_t* folder : {u"HTOUT", u"MT", u"SYSINI"}) win::CreateDirectory(SiblingFolder(folder).c_str(), nullptr);
  outputFolder_ = SiblingFolder(u"HTOUT");
  fixedFile_.reset();
  return 1;
}

void CKivOutput::SetEntry(const win::SYSTEMTIME& time, std::uint8_t action, std::int32_t index, CKivHTSQL* store) {
  entryTime_ = time;
  recordAction_ = action;
  recordIndex_ = index;
  store_ = store;
  storedForEntry_ = false;
}

std::u16string CKivOutput::GetVal(const std::u16string& token, KivScreen* window) const {
  if (!token.starts_with(u'$')) return token;
  const win::SYSTEMTIME& t = entryTime_;
  std::u16string value;
  if (token == u"$ENTRY_DATE") {
    value = kiv::text::Format(u"%04d%02d%02d", t.wYear, t.wMonth, t.wDay);
  } else if (token == u"$ENTRY_TIME") {
    value = kiv::text::Format(u"%02d%02d%02d", t.wHour, t.wMinute, t.wSecond);
  } else if (token == u"$ENTRY_DATE_TIME") {
    value = kiv::text::Format(u"%04d%02d%02d_%02d%02d%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  } else if (token == u"$ENTRY_DATE_TIME_MSEC") {
    value = kiv::text::Format(u"%04d%02d%02d_%02d%02d%02d_%03d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                              t.wSecond, t.wMilliseconds);
  } else {
    value = Kiv_GetSysFunc(token, window);
  }
  // The data server puts its own upload number in place of this token.
  if (value.empty() && token == u"$UPDATE_NUMBER") value = token;
  return value;
}

std::u16string_view CKivOutput::DataValue(std::size_t i, KivScreen* window, std::u16string& evaluated) const {
  if (i < dataFields_.size() && dataFields_[i]) {
    // A field's value, as GetVal gives it, read straight from the screen.
    const std::u16string* field = window != nullptr ? window->FieldValues().Find(*dataFields_[i]) : nullptr;
    return field != nullptr ? std::u16string_view(*field) : std::u16string_view();
  }
  evaluated = GetVal(dataTokens_[i], window);
  return evaluated;
}

std::vector<std::u16string> CKivOutput::EvaluatedValues(KivScreen* window) const {
  std::vector<std::u16string> values;
  values.reserve(dataTokens_.size());
  std::u16string evaluated;
  for (std::size_t i = 0; i < dataTokens_.size(); ++i) values.emplace_back(DataValue(i, window, evaluated));
  return values;
}

std::uint32_t CKivOutput::GetOutputData(KivScreen* window, std::u16string& values) const {
  // Room for a usual record at once, rather than growing with each value.
  constexpr std::size_t kUsualRecord = 64;
  values.clear();
  values.reserve(kUsualRecord);
  std::u16string evaluated;
  for (std::size_t i = 0; i < dataTokens_.size(); ++i) {
    const std::u16string_view value = DataValue(i, window, evaluated);
    // A TAB would shift every later field of the record.
    if (HasTab(value)) return static_cast<std::uint32_t>(output_error::kTabInValue);
    if (i > 0) values += u'\t';
    values += value;
  }
  return 0;
}

Where CKivOutput::MakeWhere(KivScreen* window) const {
  Where where;
  if (where_.empty()) return where;
  for (const std::u16string& pair : SplitItems(where_)) {
    const std::size_t equals = pair.find(u'=');
    const std::u16string token = equals == std::u16string::npos ? std::u16string() : pair.substr(equals + 1);
    where.push_back({pair.substr(0, equals), GetVal(token, window)});
  }
  return where;
}

std::optional<std::u16string> CKivOutput::JoinedName(KivScreen* window, const std::u16string& tokens) const {
  std::u16string name;
  for (const std::u16string& token : SplitItems(tokens)) {
    const std::u16string value = GetVal(token, window);
    // Folders come only from the definition's own text: a value names a file, never where it goes.
    if (token.starts_with(u'$') && LeavesItsFolder(value)) {
      KivLog(kiv::text::Format(u"output file name: the value \"%s\" of %s would leave the output folder; the "
                               u"output is refused",
                               value.c_str(), token.c_str()));
      return std::nullopt;
    }
    name += value;
  }
  return name;
}

CKivOutput::FileMode CKivOutput::FileModeOf(const std::u16string& mode) {
  if (mode == u"ADD") return FileMode::kAdd;
  if (mode == u"UPDATE") return FileMode::kUpdate;
  if (mode == u"DELETE") return FileMode::kDelete;
  if (mode == u"SELECT_INSERT") return FileMode::kSelectInsert;
  if (mode == u"FILE_COPY") return FileMode::kFileCopy;
  if (kiv::text::EqualsNoCase(mode, u"USERFUNC") || kiv::text::EqualsNoCase(mode, u"INI")) return FileMode::kNothing;
  return FileMode::kRecords;
}

const std::u16string* CKivOutput::FileName(KivScreen* window, std::optional<std::u16string>& made) const {
  if (fixedFile_) return &*fixedFile_;
  made = GetFullFileName(window, fileNameTokens_);
  return made ? &*made : nullptr;
}

std::optional<std::u16string> CKivOutput::GetFullFileName(KivScreen* window, const std::u16string& tokens) const {
  const bool fixed = &tokens == &fileNameTokens_ && tokens.find(u'$') == std::u16string::npos;
  if (fixed && fixedFile_) return fixedFile_;
  const std::optional<std::u16string> name = JoinedName(window, tokens);
  if (!name) return std::nullopt;
  std::u16string path = Joined(outputFolder_, *name);
  if (path.empty()) return std::nullopt;
  if (fixed) fixedFile_ = path;
  return path;
}

std::int32_t CKivOutput::OutputHeader(const char16_t* headerPath) {
  const auto host = headerPath != nullptr ? kiv::machine::ToHostPath(headerPath) : std::nullopt;
  if (!host) return output_error::kHeaderOpen;
  const std::string bytes = "\xFF\xFE" + kiv::utf16le::ToBytes(UploadHeader(command_, arguments_));
  const int error = kiv::lockedupdate::Update(*host, [&](const std::string*, std::string& next) {
    next = bytes;
    return true;
  });
  if (error == 0) return 0;
  return error == ENOENT || error == EACCES || error == ENOTDIR ? output_error::kHeaderOpen
                                                                  : output_error::kHeaderWrite;
}

std::int32_t CKivOutput::OutputFile(KivScreen* window) {
  if (store_ == nullptr) return kCannotOpen;
  std::optional<std::u16string> made;
  const std::u16string* path = FileName(window, made);
  std::u16string values;
  if (const std::uint32_t result = GetOutputData(window, values)) return static_cast<std::int32_t>(result);
  if (path == nullptr) return kCannotOpen;
  bool header = true;
  bool removed = false;
  if (!storedForEntry_) {
    if (const std::int32_t result = ChangeFile(window, *path, values, header, removed)) return result;
    storedForEntry_ = true;
  }
  if (!header || removed || command_.empty()) return 0;
  // The upload header goes beside the file changed: the output's file, or the destination.
  const bool toDestination = fileMode_ == FileMode::kSelectInsert || fileMode_ == FileMode::kFileCopy;
  const std::optional<std::u16string> changed = toDestination ? GetFullFileName(window, destinationTokens_) : *path;
  if (!changed) return output_error::kHeaderOpen;
  return OutputHeader(HeaderPathOf(*changed).c_str());
}

std::int32_t CKivOutput::ChangeFile(KivScreen* window, const std::u16string& path, const std::u16string& values,
                                    bool& header, bool& removed) {
  const Where where = MakeWhere(window);
  const char16_t* table = table_.c_str();
  const char16_t* file = path.c_str();
  const char16_t* names = fieldNames_.c_str();
  header = true;
  removed = false;
  switch (fileMode_) {
    case FileMode::kAdd:
    case FileMode::kUpdate:
      if (recordAction_ == kDeleteRecord) return store_->DeleteRecord(table, file, recordIndex_);
      if (fileMode_ == FileMode::kAdd && recordAction_ == kNewEntry) return store_->Add(table, file, where, names, values.c_str());
      return store_->Update(table, file, where, names, values.c_str());
    case FileMode::kDelete:
    case FileMode::kSelectInsert: {
      if (recordAction_ == kDeleteRecord) {
        header = false;
        return 0;
      }
      if (fileMode_ == FileMode::kDelete) return store_->Delete(table, file, where);
      const std::optional<std::u16string> target = GetFullFileName(window, destinationTokens_);
      return target ? store_->SelectInsert(table, file, where, target->c_str()) : kCannotOpen;
    }
    case FileMode::kFileCopy: {
      const std::optional<std::u16string> target = GetFullFileName(window, destinationTokens_);
      if (!target) return output_error::kCopyFailed;
      win::SetFileAttributes(target->c_str(), win::FILE_ATTRIBUTE_NORMAL);
      return win::CopyFile(file, target->c_str(), win::FALSE) ? 0 : output_error::kCopyFailed;
    }
    case FileMode::kNothing:
      header = false;
      return 0;
    case FileMode::kRecords:
      break;
  }
  if (recordAction_ == kNewEntry) {
    const std::int32_t result = store_->Insert(table, file, names, values.c_str());
    if (result == 0) countAfterRun_ = store_->AppendedRecordCount(table, file);
    return result;
  }
  if (recordAction_ == kCorrectRecord) return store_->UpdateRecord(table, file, recordIndex_, names, values.c_str());
  const std::int32_t result = store_->DeleteRecord(table, file, recordIndex_);
  std::int32_t count = 0;
  if (result == 0 && store_->GetRecordCount(table, file, count) == 0 && count == 0) {
    RemoveFile(path);
    RemoveFile(HeaderPathOf(path));
    removed = true;
  }
  return result;
}

std::int32_t CKivOutput::OutputIni(KivScreen* window) {
  const std::optional<std::u16string> name = JoinedName(window, fileNameTokens_);
  if (!name) return output_error::kIniWrite;
  const std::u16string target = Joined(ProgramFolder(), *name);
  const std::vector<std::u16string> sections = SplitItems(arguments_[0]);
  const std::vector<std::u16string> keys = SplitItems(arguments_[1]);
  for (std::size_t i = 0; i < dataTokens_.size(); ++i) {
    const std::u16string section(ItemOf(sections, i));
    const std::u16string key(ItemOf(keys, i));
    const std::u16string value = GetVal(dataTokens_[i], window);
    if (target.empty() || !kiv::cmn::WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(),
                                                                 target.c_str())) {
      KivLog(kiv::text::Format(u"%s: [%s] %s could not be written", target.c_str(), section.c_str(), key.c_str()));
      return output_error::kIniWrite;
    }
  }
  return 0;
}

std::optional<std::u16string> CKivOutput::RealTimeRequest(const std::vector<std::u16string>& values) const {
  std::u16string request = command_;
  std::size_t arguments = 0;
  for (const CommandArguments& entry : kCommandArguments) {
    if (entry.command == command_) arguments = entry.arguments;
  }
  for (std::size_t i = 0; i < arguments; ++i) {
    std::u16string argument = arguments_[i];
    // The first statement runs before the template on every entry: one that empties the table
    // (written for uploads that replace it) would leave only the last entry.
    if (i == 1 && arguments >= 3 && IsWholeTableDelete(argument)) {
      KivLog(kiv::text::Format(u"real-time output: the first statement \"%s\" would empty the table on every entry; "
                               u"it is not sent",
                               argument.c_str()));
      argument.clear();
    }
    request += u'\t' + argument;
  }
  // The TAB behind the arguments goes out also when no value follows.
  request += u'\t';
  for (std::size_t i = 0; i < values.size(); ++i) request += (i > 0 ? u"\t" : u"") + values[i];
  if (request.size() >= kRequestCharacters) return std::nullopt;
  return request;
}

std::int32_t CKivOutput::OutputRealTime(std::u16string& message, KivScreen* window) {
  const std::vector<std::u16string> values = EvaluatedValues(window);
  // A TAB in a value would make the server fill the statement with other fields.
  if (std::any_of(values.begin(), values.end(), [](const std::u16string& value) { return HasTab(value); })) {
    return output_error::kTabInValue;
  }
  const std::optional<std::u16string> request = RealTimeRequest(values);
  if (!request) {
    KivLog(kiv::text::Format(u"real-time output %s: the request is longer than %d characters; it is not sent",
                             command_.c_str(), static_cast<int>(kRequestCharacters) - 1));
    return output_error::kSendFailed;
  }
  std::u16string reply;
  switch (RealtimeExchange(kiv::codepage::Utf16ToAnsi(host_), port_, *request, reply, kReplyBytes, timeouts_)) {
    case RealtimeResult::ConnectFailed: return output_error::kConnectFailed;
    case RealtimeResult::SendFailed: return output_error::kSendFailed;
    case RealtimeResult::NoReply: return output_error::kNoReply;
    case RealtimeResult::Ok: break;
  }
  // The server answers an empty text when it ran the statements, else why it did not.
  if (!reply.empty()) {
    message = reply;
    return output_error::kNoReply;
  }
  return 0;
}

std::uint32_t CKivOutput::Open(KivScreen* window, std::u16string& message) {
  if (command_ != u"USERFUNC") return 0;
  if (!binding_) {
    auto binding = std::make_unique<KivUserFuncBridge>();
    binding->SetWindow(window);
    if (const std::int32_t result = binding->Bind(fileNameTokens_)) {
      message = KivMsg_GetMsg(result);
      return static_cast<std::uint32_t>(result);
    }
    binding_ = std::move(binding);
  }
  binding_->SetWindow(window);
  binding_->CallEvent(u"SetFieldDef", table_.c_str());
  const std::int32_t result = binding_->CallEvent(u"Open", arguments_[1].c_str());
  if (result != 0) message = binding_->CodeText(result);
  return static_cast<std::uint32_t>(result);
}

std::uint32_t CKivOutput::Close() {
  if (command_ != u"USERFUNC" || !binding_) return 0;
  return static_cast<std::uint32_t>(binding_->CallEvent(u"Close", arguments_[1].c_str()));
}

std::int32_t CKivOutput::OutputUserFunc(std::u16string& message, KivScreen* window) {
  std::u16string values;
  if (const std::uint32_t result = GetOutputData(window, values)) {
    message = KivMsg_GetMsg(static_cast<std::int32_t>(result));
    return static_cast<std::int32_t>(result);
  }
  // Without a binding the entry would go nowhere: the plug-in is bound now (a first entry
  // without an opening, or a module put in place meanwhile), else the entry is refused.
  if (!binding_) {
    const std::uint32_t opened = Open(window, message);
    if (!binding_) return static_cast<std::int32_t>(opened != 0 ? opened : userfunc_error::kNoBinding);
    if (opened != 0) return static_cast<std::int32_t>(opened);
  }
  binding_->CallEvent(u"SetField", fieldNames_.c_str());
  const std::int32_t result = binding_->CallEvent(u"Output", values.c_str());
  if (result != 0) message = binding_->CodeText(result);
  return result;
}

int CKivOutput::Output(std::u16string& message, KivScreen* window) {
  message.clear();
  countAfterRun_.reset();
  std::int32_t result = 0;
  if (!droppedKey_.empty()) {
    KivLog(kiv::text::Format(u"output: %s could not be read whole; the entry is not output", droppedKey_.c_str()));
    message = KivMsg_Unreadable(droppedKey_);
    return kOutputFailed;
  }
  // A user-function output goes to its plug-in even when it is marked real-time (the generator
  // marks it so when the design's output mode is real-time): no data server runs a user
  // function, so the request would get no answer and the entry would never reach the plug-in.
  if (command_ == u"USERFUNC") {
    result = OutputUserFunc(message, window);
  } else if (realTime_ == 1) {
    result = OutputRealTime(message, window);
  } else if (command_ == u"INI") {
    result = OutputIni(window);
  } else {
    result = OutputFile(window);
  }
  if (result == 0) return kOutputDone;
  if (message.empty()) message = KivMsg_GetMsg(result);
  return kOutputFailed;
}

std::int32_t CKivOutput::GetRecordCount(KivScreen* window) {
  if (store_ == nullptr || command_ == u"INI") return 0;
  const std::optional<std::u16string> path = GetFullFileName(window, fileNameTokens_);
  std::int32_t count = 0;
  if (path) store_->GetRecordCount(table_.c_str(), path->c_str(), count);
  return count;
}

int CKivOutput::FlashCopy(KivScreen* window) {
  if (realTime_ == 1) return 1;
  const std::u16string backup = FlashBackupFolder();
  win::CreateDirectory(backup.c_str(), nullptr);
  const std::optional<std::u16string> name =
      JoinedName(window, destinationTokens_.empty() ? fileNameTokens_ : destinationTokens_);
  if (!name) return 0;
  if (command_ == u"INI") {
    const std::u16string source = Joined(ProgramFolder(), *name);
    if (source.size() >= backup.size() && kiv::text::EqualsNoCase(std::u16string_view(source).substr(0, backup.size()), backup)) {
      return 1;
    }
    const std::u16string folder = Joined(backup, ParentFolderName(source));
    win::CreateDirectory(folder.c_str(), nullptr);
    return CopyOver(source, Joined(folder, std::u16string(kiv::cmn::Kiv_PathFindFileName(source.c_str())))) ? 1 : 0;
  }
  const std::u16string source = Joined(outputFolder_, *name);
  const std::u16string folder = Joined(backup, ParentFolderName(source));
  win::CreateDirectory(folder.c_str(), nullptr);
  const std::u16string target = Joined(folder, std::u16string(kiv::cmn::Kiv_PathFindFileName(source.c_str())));
  if (!CopyOver(source, target)) return 0;
  return CopyOver(HeaderPathOf(source), HeaderPathOf(target)) ? 1 : 0;
}

// ---- CKivOutputMan ------------------------------------------------------------------------

// The entry whose outputs stopped at a failure, to go on with when it is committed again.
struct CKivOutputMan::Pending {
  std::size_t next = 0;
  bool nextStored = false;  // the output at next changed its file: only its header is left
  win::SYSTEMTIME time{};
  std::uint8_t action = kNewEntry;
  std::int32_t index = -1;
  std::vector<std::pair<std::u16string, std::u16string>> values;
};

namespace {

std::vector<std::pair<std::u16string, std::u16string>> ValuesOf(const KivScreen* window) {
  std::vector<std::pair<std::u16string, std::u16string>> values;
  if (window == nullptr) return values;
  const kiv::cmn::CMapLongToString& map = window->FieldValues();
  for (auto position = map.GetStartPosition(); position;) {
    std::u16string key, value;
    map.GetNextAssoc(position, key, value);
    values.emplace_back(std::move(key), std::move(value));
  }
  return values;
}

}  // namespace

CKivOutputMan::CKivOutputMan() {
  const std::u16string definitions = SiblingFile(u"INI", u"_DBDef.ini");
  // Without it no table has fields: every record output is refused (11070) and says so.
  if (store_.Connect(definitions.c_str()) != 0) KivLog(definitions + u": missing; no table has a layout");
}

CKivOutputMan::~CKivOutputMan() { store_.Disconnect(); }

int CKivOutputMan::ReadSpec(CKivIni& ini, const char16_t* section) {
  const std::size_t dropped = ini.DroppedKeyCount();
  ReadNumberedSection(ini, section, [&](const std::u16string& value) {
    const std::u16string name(ItemOf(SplitItems(value), 0));
    if (name.empty()) return;
    auto output = std::make_unique<CKivOutput>();
    output->ReadSpec(ini, name.c_str());
    outputs_.push_back(std::move(output));
  });
  if (lostOutput_.empty() && section != nullptr) lostOutput_ = ini.TakeDropped(dropped, section);
  return 1;
}

std::optional<std::uint8_t> CKivOutputMan::ActionFor(CKivOutput& output, std::uint8_t action) {
  if (action == kNewEntry) return action;
  // A real-time output has no record to delete (it would send an empty insert); a corrected
  // record goes to the server as an entry does.
  if (output.RealTime() == 1) return action == kDeleteRecord ? std::nullopt : std::optional<std::uint8_t>(kNewEntry);
  // The row index is a row of the first output's file: other files (a master file) are changed
  // by their keys as with an entry, and a delete leaves them alone.
  const CKivOutput& first = *outputs_.front();
  const std::optional<std::u16string> firstFile = first.GetFullFileName(window_, first.fileNameTokens_);
  const std::optional<std::u16string> file = output.GetFullFileName(window_, output.fileNameTokens_);
  const bool sameFile = &output == &first || (firstFile && file && kiv::text::EqualsNoCase(*firstFile, *file));
  if (sameFile) return action;
  if (action == kDeleteRecord) return std::nullopt;
  return kNewEntry;
}

void CKivOutputMan::SetRecordAction(std::uint8_t action, std::int32_t index) {
  recordAction_ = action;
  recordIndex_ = index;
}

void CKivOutputMan::SetRealtimeTimeouts(const RealtimeTimeouts& timeouts) {
  for (const auto& output : outputs_) output->timeouts_ = timeouts;
}

int CKivOutputMan::Output(std::u16string& message) {
  message.clear();
  if (!lostOutput_.empty()) {
    KivLog(kiv::text::Format(u"outputs: %s could not be read whole; the entry is not output", lostOutput_.c_str()));
    message = KivMsg_Unreadable(lostOutput_);
    return kOutputFailed;
  }
  Pending entry;
  entry.action = recordAction_;
  entry.index = recordIndex_;
  // The values are kept only for an entry that stops at a failure, to know it again.
  bool valuesTaken = false;
  if (pending_) {
    entry.values = ValuesOf(window_);
    valuesTaken = true;
  }
  bool resumed = false;
  if (pending_ && pending_->action == entry.action && pending_->index == entry.index &&
      pending_->values == entry.values) {
    entry.next = pending_->next;
    entry.time = pending_->time;
    resumed = pending_->nextStored;
  } else {
    win::GetLocalTime(&entry.time);
    entry.time.wMilliseconds = NextEntryMilliseconds();
  }
  pending_.reset();
  for (const auto& output : outputs_) output->countAfterRun_.reset();
  for (std::size_t i = entry.next; i < outputs_.size(); ++i) {
    CKivOutput& output = *outputs_[i];
    const std::optional<std::uint8_t> action = ActionFor(output, entry.action);
    if (!action) continue;
    output.SetEntry(entry.time, *action, entry.index, &store_);
    if (resumed && i == entry.next) output.ResumeAfterStore();
    if (output.Output(message, window_) != kOutputDone) {
      if (!valuesTaken) entry.values = ValuesOf(window_);
      entry.next = i;
      entry.nextStored = output.StoredForEntry();
      pending_ = std::make_unique<Pending>(std::move(entry));
      return kOutputFailed;
    }
  }
  return kOutputDone;
}

std::uint32_t CKivOutputMan::Open(std::u16string& message) {
  std::uint32_t last = 0;
  for (const auto& output : outputs_) {
    std::u16string text;
    if (const std::uint32_t result = output->Open(window_, text)) {
      last = result;
      message = text;
    }
  }
  return last;
}

std::uint32_t CKivOutputMan::Close() {
  std::uint32_t last = 0;
  for (const auto& output : outputs_) {
    if (const std::uint32_t result = output->Close()) last = result;
  }
  store_.Disconnect();
  return last;
}

std::int32_t CKivOutputMan::GetRecordCount(int outputIndex) {
  if (outputIndex < 0 || static_cast<std::size_t>(outputIndex) >= outputs_.size()) return 0;
  CKivOutput& output = *outputs_[static_cast<std::size_t>(outputIndex)];
  output.store_ = &store_;
  return output.GetRecordCount(window_);
}

std::int32_t CKivOutputMan::GetRecordCountAfterOutput() {
  if (outputs_.size() == 1) {
    if (const std::optional<std::int32_t> count = outputs_.front()->RecordCountAfterRun()) return *count;
  }
  return GetRecordCount(0);
}

int CKivOutputMan::FlashCopy() {
  for (const auto& output : outputs_) {
    if (const int result = output->FlashCopy(window_); result != 1) return result;
  }
  return 1;
}

std::u16string FlashBackupFolder() {
  std::array<char16_t, win::MAX_PATH> flash{};
  SysGetSystemName(1, flash.data());
  const std::u16string folder = flash[0] != u'\0' ? std::u16string(flash.data()) : std::u16string(u"\\FlashDisk");
  return folder + u"\\KIVML";
}

}  // namespace kiv::app
