// CKivFontMan: the fonts of a screen's FONT section, one per numbered entry (face name, size in
// tenths of a point, style letters B bold, A antialiased, U underline, I italic). Numbers in
// the INI are 1-based; the getters take number − 1.
#pragma once

#include <memory>
#include <vector>

#include "kivapp/kiv_ini.h"
#include "platform/ui/gdi_objects.h"

namespace kiv::app {

class CKivFontMan {
 public:
  CKivFontMan() = default;
  virtual ~CKivFontMan();
  CKivFontMan(const CKivFontMan&) = delete;
  CKivFontMan& operator=(const CKivFontMan&) = delete;

  // An entry for every numbered key, also when its font could not be made (null). 1.
  int ReadSpec(CKivIni& ini, const char16_t* section);
  static void GetLogFont(const char16_t* value, win::LOGFONT* lf);
  // Null for an index out of range or a font that could not be made.
  kiv::ui::CFont* GetFont(int index) const;
  int GetCount() const { return static_cast<int>(fonts_.size()); }

 private:
  std::vector<std::unique_ptr<kiv::ui::CFont>> fonts_;
};

}  // namespace kiv::app
