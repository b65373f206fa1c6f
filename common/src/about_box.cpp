/*
 * Builds the template of a small about box in memory: an icon, one line of text and an OK button,
 * with caption, text and text id from the caller.
 */
#include "common/about_box.h"

#include "platform/controls/button.h"
#include "platform/controls/static.h"
#include "platform/windows/msgbox.h"  // IDOK

namespace kiv::cmn {
namespace {

constexpr win::DWORD kStaticIcon = 0x0003;  // SS_ICON

}  // namespace

kiv::dialogs::DialogTemplate AboutBoxTemplate(std::u16string caption, win::UINT textId, std::u16string text) {
  kiv::dialogs::DialogTemplate about;
  about.style = win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::WS_VISIBLE;
  about.title = std::move(caption);
  about.rect = win::RECT{40, 40, 330, 140};
  // The icon's text stays empty, so no text is drawn in its place.
  kiv::dialogs::ControlTemplate icon;
  icon.className = u"STATIC";
  // 0xFFFF is -1 in 16 bits, the customary id of a static control that nobody looks up.
  icon.id = 0xFFFF;
  icon.style = win::WS_CHILD | win::WS_VISIBLE | kStaticIcon;
  icon.rect = win::RECT{14, 14, 46, 46};
  kiv::dialogs::ControlTemplate line;
  line.className = u"STATIC";
  line.text = std::move(text);
  line.id = textId;
  // SS_NOPREFIX shows an ampersand in the text as it is instead of underlining the character after
  // it.
  line.style = win::WS_CHILD | win::WS_VISIBLE | win::SS_NOPREFIX;
  line.rect = win::RECT{60, 22, 280, 40};
  kiv::dialogs::ControlTemplate ok;
  ok.className = u"BUTTON";
  ok.text = u"OK";
  ok.id = win::IDOK;
  ok.style = win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP | win::BS_DEFPUSHBUTTON;
  ok.rect = win::RECT{200, 54, 276, 78};
  about.controls = {icon, line, ok};
  return about;
}

}  // namespace kiv::cmn
