// A user-function plug-in for the tests, built in three forms: with both exports, without
// Kiv_GetMsg (USER_PLUG_NO_MESSAGES) and without Kiv_Event (USER_PLUG_NO_EVENT). It notes every
// event it gets; the test sets its results, its texts and an event that throws through the
// UserPlug_ functions, after loading the module itself.
#include <map>
#include <stdexcept>
#include <string>

#include "kivapp/kiv_userfunc.h"

namespace {

struct Behaviour {
  std::u16string journal;  // "event|argument" lines
  std::map<std::u16string, int> results;
  std::map<std::u16string, std::u16string> texts;
  std::u16string throwingEvent;
};

Behaviour& State() {
  static Behaviour behaviour;
  return behaviour;
}

}  // namespace

extern "C" {

#ifndef USER_PLUG_NO_EVENT
KIV_USERFUNC_EXPORT int Kiv_Event(const char16_t* event, const char16_t* argument) {
  Behaviour& state = State();
  state.journal += std::u16string(event) + u"|" + argument + u"\n";
  if (state.throwingEvent == event) throw std::runtime_error("plug-in fault");
  const auto result = state.results.find(event);
  return result == state.results.end() ? 0 : result->second;
}
#endif

#ifndef USER_PLUG_NO_MESSAGES
KIV_USERFUNC_EXPORT int Kiv_GetMsg(const char16_t* key, char16_t* buffer, int size) {
  const auto text = State().texts.find(key);
  if (text == State().texts.end() || size < 1) return 0;
  const std::u16string value = text->second.substr(0, static_cast<std::size_t>(size - 1));
  value.copy(buffer, value.size());
  buffer[value.size()] = u'\0';
  return 1;
}
#endif

KIV_USERFUNC_EXPORT void UserPlug_Reset() { State() = Behaviour{}; }
KIV_USERFUNC_EXPORT void UserPlug_SetResult(const char16_t* event, int result) { State().results[event] = result; }
KIV_USERFUNC_EXPORT void UserPlug_SetText(const char16_t* key, const char16_t* text) { State().texts[key] = text; }
KIV_USERFUNC_EXPORT void UserPlug_ThrowOn(const char16_t* event) { State().throwingEvent = event; }
KIV_USERFUNC_EXPORT const char16_t* UserPlug_Journal() { return State().journal.c_str(); }

}  // extern "C"
