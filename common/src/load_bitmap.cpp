#include "common/drawing.h"

#include "platform/bitmap_file.h"
#include "platform/files.h"
#include "platform/msgbox.h"

namespace kiv::cmn {

win::HBITMAP Kiv_LoadBitmap(const char16_t* path) {
  if (win::GetFileAttributes(path) == win::INVALID_FILE_ATTRIBUTES) {
    win::MessageBox(win::GetForegroundWindow(), path, u"Bitmap File Not Exist", win::MB_OK);
  }
#if KIV_TERMINAL_BUILD
  return win::SHLoadDIBitmap(path);
#else
  return win::LoadImage(0, path, win::IMAGE_BITMAP, 0, 0, win::LR_LOADFROMFILE | win::LR_CREATEDIBSECTION);
#endif
}

}  // namespace kiv::cmn
