// Painting windows onto a canvas. There is no screen that keeps pixels: the screen is what the
// windows paint when it is rendered, so every render paints every visible window anew (its
// background with WM_ERASEBKGND, then WM_PAINT), bottom to top, each child over its parent and
// cut to it. Invalidation therefore has nothing to track, and drawing outside a paint (a
// GetDC canvas) is measured but not kept. A framed window (windows.h) has its caption bar and
// borders drawn by the painter first.
#pragma once

#include <optional>

#include "platform/base/types.h"
#include "platform/drawing/bmp.h"
#include "platform/drawing/canvas.h"
#include "platform/drawing/region.h"

namespace win {

using HDC = HANDLE;

struct PAINTSTRUCT {
  HDC hdc = 0;
  BOOL fErase = FALSE;
  RECT rcPaint;
};

// Inside the window's WM_PAINT: the canvas being painted, with the window's client area as its
// device area. Outside a paint: a canvas that draws nowhere.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
// A canvas of the screen's kind for measuring text in the window's place; release it.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
// Accepted: the next render paints everything.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);

// The window's shape (in window coordinates): nothing outside it is painted. The window keeps
// a copy; null removes the shape. 0 for a window that is not ours.
int SetWindowRgn(HWND hwnd, const kiv::canvas::Region* region, BOOL redraw);
// SIMPLEREGION or COMPLEXREGION with a copy of the shape, ERROR_REGION when there is none.
int GetWindowRgn(HWND hwnd, kiv::canvas::Region* region);

}  // namespace win

namespace kiv::paint {

// The canvas a device-context handle names (during a paint, or from GetDC); null otherwise.
kiv::canvas::Canvas* CanvasOf(win::HDC dc);

// Paints the window and its visible children at the window's place on the screen.
void PaintWindow(win::HWND hwnd, kiv::canvas::Canvas& canvas);
// Paints every visible top-level window of this process, bottom to top.
void PaintScreen(kiv::canvas::Canvas& canvas);
// The window's picture at its own size: it paints itself (frame, background, client area,
// children), and the pixels outside its shape have alpha 0, the others 0xFF. Another process's
// top-level window paints in its own process, on its own thread (a print request,
// kiv::messages::kPrintFromAnotherProcess), which hands the picture over as a bitmap file of the
// machine's run directory. Nothing for a window that is gone or does not answer.
std::optional<kiv::bmp::Image> PrintWindow(win::HWND hwnd);
// The machine's screen inside the area: every visible top-level window of every process of the
// machine, bottom to top, each where it lies and inside its shape, with the area's top-left
// corner at the canvas's (0, 0). A window of a process that does not answer is left out.
void PaintMachineScreen(kiv::canvas::Canvas& canvas, const win::RECT& area);

}  // namespace kiv::paint
