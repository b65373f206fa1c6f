// The message boxes and the progress window hide their LABEL controls and write the labels'
// texts on their own background instead, word-wrapped and vertically centred in each label's
// rectangle.
#pragma once

#include "kivapp/screens/kiv_color_man.h"
#include "kivapp/screens/kiv_ctrl_man.h"
#include "platform/ui/wnd.h"

namespace kiv::app {

void HideLabels(const CKivCtrlMan& ctrls);
void DrawLabelText(kiv::ui::CDC* dc, kiv::ui::CWnd* label, kiv::ui::CWnd* dialog, const CKivCtrlMan& ctrls,
                   const CKivColorMan& colors);
void DrawLabelTexts(kiv::ui::CDC* dc, kiv::ui::CWnd* dialog, const CKivCtrlMan& ctrls, const CKivColorMan& colors);

}  // namespace kiv::app
