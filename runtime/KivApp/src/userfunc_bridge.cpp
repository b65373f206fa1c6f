/*
 * Connects the application to a user function in the program folder. Bind either starts an .exe
 * and leaves it to itself, or loads a library and finds its Kiv_Event and Kiv_GetMsg. CallEvent
 * then passes events on, showing progress in the window when the library has a text for the event.
 * Exceptions from the library are caught here and do not reach the caller.
 */
#include "kivapp/userfunc_bridge.h"

#include <array>

#include "common/exec.h"
#include "kivapp/runtime_log.h"
#include "kivapp/terminal_folders.h"
#include "platform/codepage/format.h"
#include "platform/process/module.h"
#include "platform/text/text.h"
#include "text_items.h"

namespace kiv::app {
namespace {

// A name that is a file of the program folder and nothing else.
bool IsBareFileName(std::u16string_view name) {
  // Refusing separators and the colon rules out other folders and drives; "." and ".." are
  // folders, not files.
  return !name.empty() && name != u"." && name != u".." && name.find_first_of(u"\\/:") == std::u16string_view::npos;
}

bool EndsWithExe(std::u16string_view name) {
  return name.size() >= 4 && kiv::text::EqualsNoCase(name.substr(name.size() - 4), u".exe");
}

}  // namespace

KivUserFuncBridge::~KivUserFuncBridge() {
  // Both pointers lead into the library and are invalid once it is unloaded.
  event_ = nullptr;
  message_ = nullptr;
  if (module_ != 0) win::FreeLibrary(module_);
}

std::int32_t KivUserFuncBridge::Bind(const std::u16string& fileName) {
  // The name comes from a settings file: it may only choose among the program folder's files.
  if (!IsBareFileName(fileName)) {
    KivLog(kiv::text::Format(u"user function \"%s\": not a file name of the program folder", fileName.c_str()));
    return userfunc_error::kCannotLoad;
  }
  const std::u16string path = ProgramFolder() + u"\\" + fileName;
  const std::size_t dot = fileName.rfind(u'.');
  // "calc.dll" gives _calc.ini in the INI folder. Without a dot the whole name is used, because
  // substr takes npos as the rest.
  settingsFile_ = SiblingFile(u"INI", u"_" + fileName.substr(0, dot) + u".ini");
  if (EndsWithExe(fileName)) {
    // Nothing is loaded on this path, so there is no event function to call afterwards.
    kiv::cmn::Kiv_ExecNoWait(path.c_str(), u"");
    return 0;
  }
  module_ = win::LoadLibrary(path.c_str());
  if (module_ == 0) return userfunc_error::kCannotLoad;
  event_ = reinterpret_cast<KIV_EVENT_FUNCTION>(win::GetProcAddress(module_, "Kiv_Event"));
  message_ = reinterpret_cast<KIV_GETMSG_FUNCTION>(win::GetProcAddress(module_, "Kiv_GetMsg"));
  // Kiv_Event is required, Kiv_GetMsg is not. Without the event the library is unloaded again, so
  // no half-made binding remains.
  if (event_ == nullptr) {
    message_ = nullptr;
    win::FreeLibrary(module_);
    module_ = 0;
    return userfunc_error::kNoEvent;
  }
  return 0;
}

std::int32_t KivUserFuncBridge::CallEvent(const char16_t* event, const char16_t* argument) {
  if (event_ == nullptr) return 0;
  const std::u16string text = message_ != nullptr ? MessageText(event) : std::u16string();
  // The message stored under the event's own name switches the progress window on; an event
  // without one runs silently.
  const bool progress = !text.empty() && window_ != nullptr;
  if (progress) window_->BeginProgress(MessageText(u"Title"), text);
  std::int32_t result = 0;
  try {
    result = event_(event, argument != nullptr ? argument : u"");
  } catch (...) {
    KivLog(kiv::text::Format(u"user function: an exception left the event %s", event));
    result = userfunc_error::kNoBinding;
  }
  if (progress) window_->EndProgress();
  return result;
}

std::u16string KivUserFuncBridge::MessageText(const char16_t* key) const {
  if (message_ == nullptr) return {};
  std::array<char16_t, KIV_USERFUNC_MESSAGE_SIZE> buffer{};
  try {
    message_(key, buffer.data(), static_cast<int>(buffer.size()));
  } catch (...) {
    return {};
  }
  buffer.back() = u'\0';  // a plug-in that fills the buffer to its end gets its text cut there
  return ExpandLineBreaks(buffer.data());
}

std::u16string KivUserFuncBridge::CodeText(std::int32_t code) const {
  // The code is written as unsigned, so -1 asks for the message with the key "4294967295".
  return MessageText(kiv::text::Format(u"%u", static_cast<std::uint32_t>(code)).c_str());
}

}  // namespace kiv::app
