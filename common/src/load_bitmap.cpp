#include "common/drawing.h"

#include "platform/drawing/bitmap_file.h"
#include "platform/files/files.h"
#include "platform/windows/msgbox.h"
#include "trace.h"

namespace kiv::cmn {

win::HBITMAP Kiv_LoadBitmap(const char16_t* path) {
  KIV_TRACE_START(nullptr, u"Kiv_LoadBitmap", u"%s", path);
  if (win::GetFileAttributes(path) == win::INVALID_FILE_ATTRIBUTES) {
    win::MessageBox(win::GetForegroundWindow(), path, u"Bitmap File Not Exist", win::MB_OK);
  }
#if KIV_TERMINAL_BUILD
  const win::HBITMAP bitmap = win::SHLoadDIBitmap(path);
#else
  const win::HBITMAP bitmap =
      win::LoadImage(0, path, win::IMAGE_BITMAP, 0, 0, win::LR_LOADFROMFILE | win::LR_CREATEDIBSECTION);
#endif
  KIV_TRACE_END(u"0x%08x", bitmap);
  return bitmap;
}

}  // namespace kiv::cmn
