// CKivBitmapMan: the bitmaps of a screen's BITMAP section, loaded from the BMP folder beside
// the program folder (or the program folder itself). An entry with an empty file name adds
// nothing, so the entries behind it move down by one. Numbers in the INI are 1-based; the
// getter takes number − 1.
#pragma once

#include <vector>

#include "kivapp/kiv_ini.h"
#include "platform/drawing/gdi.h"

namespace kiv::app {

class CKivBitmapMan {
 public:
  CKivBitmapMan() = default;
  virtual ~CKivBitmapMan();
  CKivBitmapMan(const CKivBitmapMan&) = delete;
  CKivBitmapMan& operator=(const CKivBitmapMan&) = delete;

  // A missing file shows the bitmap box once for its entry, which stays null. 1.
  int ReadSpec(CKivIni& ini, const char16_t* section);
  win::HBITMAP GetHBITMAP(int index) const;
  int GetCount() const { return static_cast<int>(bitmaps_.size()); }

 private:
  std::vector<win::HBITMAP> bitmaps_;
};

}  // namespace kiv::app
