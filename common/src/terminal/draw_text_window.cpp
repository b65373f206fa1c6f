#include "common/drawing.h"
#include "platform/windows/messages.h"

namespace kiv::cmn {

void Kiv_DrawText(Canvas& dc, std::u16string_view text, const win::RECT& rect, const char16_t* align,
                  win::COLORREF colour, win::HWND window) {
  // A copy of the window's font, made from its description, is what the canvas draws with.
  const auto windowFont = static_cast<win::HFONT>(win::SendMessage(window, win::WM_GETFONT, 0, 0));
  win::LOGFONT description;
  win::HFONT copy = 0;
  if (win::GetObject(windowFont, sizeof(description), &description) == static_cast<int>(sizeof(description))) {
    copy = win::CreateFontIndirect(&description);
  }
  const win::HFONT previous = copy != 0 ? dc.SelectObject(copy) : 0;
  Kiv_DrawText(dc, text, rect, align, colour);
  if (copy != 0) {
    dc.SelectObject(previous);
    win::DeleteObject(copy);
  }
}

}  // namespace kiv::cmn
