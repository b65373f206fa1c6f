#include "kivapp/kiv_exec.h"

#include <array>
#include <optional>

#include "common/exec.h"
#include "kivapp/exec_expression.h"
#include "kivapp/numbered_list.h"
#include "kivapp/runtime_log.h"
#include "kivapp/terminal_folders.h"
#include "platform/files/files.h"
#include "platform/codepage/format.h"
#include "platform/machine/machine.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"
#include "platform/windows/windows.h"
#include "termsys/termsys.h"
#include "text_items.h"

namespace kiv::app {
namespace {

// Only this much of the update file is read, behind its byte-order mark.
constexpr std::size_t kUpdateDataBytes = 8192;

constexpr win::DWORD kReleasedKeyMode = 31;
constexpr win::DWORD kRuntimeFnKeys = 0x1C7F;
// The user keys 20 to 23 send F1 to F4 while the runtime has the keys.
constexpr std::array<win::DWORD, 4> kUserKeys{20, 21, 22, 23};
constexpr win::DWORD kVirtualKeyF1 = 0x70;
constexpr std::array<win::DWORD, 3> kEditInputModes{2, 3, 4};

void ReleaseKeysToProgram() {
  SysSetUserDefineKeyState(0);
  SysSetFnKeyOperation(0);
  SysSetEnableKeyMode(kReleasedKeyMode);
  SysSetInputMode(0);
}

void RestoreRuntimeKeys() {
  for (std::size_t i = 0; i < kUserKeys.size(); ++i) {
    std::array<win::DWORD, 16> record{};
    record[0] = kVirtualKeyF1 + static_cast<win::DWORD>(i);
    SysSetNormalUserDefineKey(kUserKeys[i], record.data());
    for (const win::DWORD mode : kEditInputModes) SysSetUserDefineKey(mode, kUserKeys[i], record.data());
  }
  SysSetUserDefineKeyState(1);
  SysSetEmulateMouseState(0);
  SysSetFnKeyOperation(kRuntimeFnKeys);
  SysSetInputMode(1);
}

void ShowStatusBar(int command) {
  if (const win::HWND bar = win::FindWindow(u"NELVO_CLASS_BEZELBAR", nullptr)) win::ShowWindow(bar, command);
}

// The update file's one record, as TAB-separated fields.
std::vector<std::u16string> ReadUpdateRecord() {
  const auto host = kiv::machine::ToHostPath(UpdateDataPath());
  std::string bytes;
  if (!host || !kiv::files::ReadAll(*host, bytes)) return {};
  const std::string_view all(bytes);
  const std::size_t start = all.starts_with("\xFF\xFE") ? 2 : 0;
  std::u16string text = kiv::utf16le::FromBytes(all.substr(start, kUpdateDataBytes));
  text = text.substr(0, text.find_first_of(u"\r\n"));
  return SplitItems(text, u'\t');
}

// Where the named program lies on the terminal: a bare name in the program folder, any other
// path inside the device's file tree. A host path (starting with "/") is refused: a settings
// file must never reach a program outside the terminal.
std::optional<std::u16string> ProgramPathOf(const std::u16string& name) {
  if (name.starts_with(u'/')) return std::nullopt;
  if (!name.empty() && name.find_first_of(u"\\/:") == std::u16string::npos) return ProgramFolder() + u"\\" + name;
  return name;
}

}  // namespace

std::u16string UpdateDataPath() { return SiblingFile(u"WORK", u"_UpdateData.txt"); }

CKivExec::~CKivExec() = default;

int CKivExec::ReadSpec(CKivIni& ini, const char16_t* section) {
  if (ini.MoveSection(section) < 0) return 1;
  const std::size_t dropped = ini.DroppedKeyCount();
  ini.GetValue(u"app", u"", program_);
  ini.GetValue(u"arg", u"", argument_);
  ini.GetValue(u"bezel", std::uint8_t{1}, keepStatusBar_);
  ini.GetValue(u"disp", std::uint8_t{1}, releaseKeys_);
  std::u16string set;
  ini.GetValue(u"set", u"", set);
  // A key too long to be read would run the program without its arguments, or drop the values
  // it hands back. The screen's entries are refused for it too: an entry committed without the
  // program would miss what it hands back.
  unreadableKey_ = ini.FirstDropped(dropped, section);
  setPairs_.clear();
  if (set.empty()) return 1;
  for (const std::u16string& item : SplitItems(set)) {
    const std::size_t equals = item.find(u'=');
    SetPair pair;
    pair.fieldName = TrimSpace(std::u16string_view(item).substr(0, equals));
    if (equals != std::u16string::npos) {
      pair.updateField = static_cast<std::uint16_t>(kiv::text::ParseLong(std::u16string_view(item).substr(equals + 1)));
    }
    setPairs_.push_back(std::move(pair));
  }
  return 1;
}

std::uint32_t CKivExec::InitExec(const FieldNameMap&, KivScreen*) {
  const std::u16string path = UpdateDataPath();
  win::SetFileAttributes(path.c_str(), win::FILE_ATTRIBUTE_NORMAL);
  win::DeleteFile(path.c_str());
  return 0;
}

int CKivExec::Exec(const FieldNameMap& fieldNames, KivScreen* screen) {
  const ExpressionValue program = EvaluateExpression(program_, fieldNames, screen);
  const ExpressionValue argument = EvaluateExpression(argument_, fieldNames, screen);
  // Field values reach a program only as its arguments: what the user types or scans must
  // never choose which program runs.
  const std::optional<std::u16string> path = program.usesFieldValues ? std::nullopt : ProgramPathOf(program.text);
  if (!path) {
    KivLog(kiv::text::Format(u"exec: the program \"%s\" is not started (%s)", program_.c_str(),
                             program.usesFieldValues ? u"chosen by field values" : u"not a program of the terminal"));
    return 0;
  }
  if (releaseKeys_ == 1) ReleaseKeysToProgram();
  if (keepStatusBar_ == 0) ShowStatusBar(win::SW_HIDE);
  const int started = kiv::cmn::Kiv_ExecWait(path->c_str(), argument.text.c_str(), nullptr);
  if (keepStatusBar_ == 0) ShowStatusBar(win::SW_SHOW);
  if (releaseKeys_ == 1) RestoreRuntimeKeys();
  if (started != 1) {
    KivLog(kiv::text::Format(u"exec: the program \"%s\" could not be started", path->c_str()));
    return 0;
  }
  return 1;
}

std::uint32_t CKivExec::ExitExec(const FieldNameMap& fieldNames, KivScreen* screen) {
  const std::vector<std::u16string> fields = ReadUpdateRecord();
  for (const SetPair& pair : setPairs_) {
    const auto target = fieldNames.find(pair.fieldName);
    if (target == fieldNames.end() || pair.updateField >= fields.size() || screen == nullptr) continue;
    screen->StoreFieldValue(target->second, fields[pair.updateField]);
  }
  return 0;
}

CKivExecMan::~CKivExecMan() = default;

int CKivExecMan::ReadSpec(CKivIni& ini, const char16_t* section) {
  ReadNumberedSection(ini, section, [&](const std::u16string& value) {
    std::u16string name(ItemOf(SplitItems(value), 0));
    if (name.empty()) return;
    auto definition = std::make_unique<CKivExec>();
    definition->ReadSpec(ini, name.c_str());
    definitions_[std::move(name)] = std::move(definition);
  });
  return 1;
}

CKivExec* CKivExecMan::LookupExec(const char16_t* name, std::uint32_t controlId) const {
  // Asked on every Enter: without definitions no key needs making.
  if (definitions_.empty()) return nullptr;
  const std::u16string text = name != nullptr ? name : u"";
  const std::u16string key = controlId != 0 ? kiv::text::Format(u"%04u.%s", controlId, text.c_str()) : text;
  const auto it = definitions_.find(key);
  return it == definitions_.end() ? nullptr : it->second.get();
}

}  // namespace kiv::app
