// The message boxes of the terminal programs: an information, error, question or warning box,
// each an INI-built modal dialog whose look comes from its layout file (_InfoBox.ini,
// _ErrBox.ini, _QstBox.ini, _WarBox.ini in ..\INI beside the program folder, else in the
// program folder): control 1025 shows the text, 1020 the caption, buttons 1 (OK, Yes) and 2
// (Cancel, No) answer it, as do F4 (1) and F1 (2). The box beeps and vibrates as it opens.
// A number is the text of that message of _Msg.ini.
#pragma once

#include <cstdint>

#include "platform/ui/wnd.h"

namespace kiv::app {

// The dialog template the boxes are built on (the host program's, empty).
inline constexpr win::UINT kMsgBoxTemplateId = 129;
inline constexpr win::UINT kMsgBoxTextId = 1025;
inline constexpr win::UINT kMsgBoxCaptionId = 1020;

// 1 for OK or Yes, 2 for Cancel or No.
int KivInfoBox(kiv::ui::CWnd* parent, const char16_t* text, const char16_t* caption = nullptr);
int KivInfoBox(kiv::ui::CWnd* parent, std::int32_t number, const char16_t* caption = nullptr);
int KivErrBox(kiv::ui::CWnd* parent, const char16_t* text);
int KivErrBox(kiv::ui::CWnd* parent, std::int32_t number);
int KivQuestionBox(kiv::ui::CWnd* parent, const char16_t* text);
int KivQuestionBox(kiv::ui::CWnd* parent, std::int32_t number);
int KivWarBox(kiv::ui::CWnd* parent, const char16_t* text);
int KivWarBox(kiv::ui::CWnd* parent, std::int32_t number);

}  // namespace kiv::app
