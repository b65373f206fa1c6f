// KivUserFuncBridge: the runtime's binding to one user-function plug-in (kivapp/kiv_userfunc.h),
// owned by its output. The module is loaded by a bare file name from the program folder and
// stays loaded until the binding goes; events are called one at a time, with a progress window
// over the screen while one runs when the plug-in gives a text for it.
#pragma once

#include <cstdint>
#include <string>

#include "kivapp/kiv_screen.h"
#include "kivapp/kiv_userfunc.h"
#include "kivapp/message_numbers.h"
#include "platform/base/types.h"

namespace kiv::app {

namespace userfunc_error {
inline constexpr std::int32_t kNoBinding = 11180;   // the binding could not be made or used
inline constexpr std::int32_t kCannotLoad = 11181;  // no module of that name in the program folder
inline constexpr std::int32_t kNoEvent = 11182;     // the module has no Kiv_Event
static_assert(message_numbers::AllShown(kNoBinding, kCannotLoad, kNoEvent));
}  // namespace userfunc_error

class KivUserFuncBridge {
 public:
  KivUserFuncBridge() = default;
  virtual ~KivUserFuncBridge();
  KivUserFuncBridge(const KivUserFuncBridge&) = delete;
  KivUserFuncBridge& operator=(const KivUserFuncBridge&) = delete;

  // The screen the progress window belongs to.
  void SetWindow(KivScreen* window) { window_ = window; }

  // fileName: a bare file name from the program folder (a path of any kind is refused, 11181).
  // A name ending in ".exe" is a program: it is started, without waiting, and no event reaches
  // it. 0, 11181 or 11182.
  std::int32_t Bind(const std::u16string& fileName);
  // The event's result; 0 without a bound module. A plug-in that lets an exception out fails
  // the event with 11180.
  std::int32_t CallEvent(const char16_t* event, const char16_t* argument);
  // The plug-in's text for key (\r\n written as four characters becomes a line break); empty
  // without Kiv_GetMsg.
  std::u16string MessageText(const char16_t* key) const;
  // The plug-in's text for the decimal text of code.
  std::u16string CodeText(std::int32_t code) const;

  // ..\INI\_<module name>.ini, the plug-in's own settings and messages.
  const std::u16string& SettingsFile() const { return settingsFile_; }
  bool IsBound() const { return event_ != nullptr; }

 private:
  KivScreen* window_ = nullptr;
  std::u16string settingsFile_;
  win::HMODULE module_ = 0;
  KIV_EVENT_FUNCTION event_ = nullptr;
  KIV_GETMSG_FUNCTION message_ = nullptr;
};

}  // namespace kiv::app
