// CKivColorMan: the solid brushes of a screen's COLOR section (red, green, blue per entry).
// Numbers in the INI are 1-based; the getters take number − 1.
#pragma once

#include <memory>
#include <vector>

#include "kivapp/kiv_ini.h"
#include "platform/ui/gdi_objects.h"

namespace kiv::app {

class CKivColorMan {
 public:
  CKivColorMan() = default;
  virtual ~CKivColorMan();
  CKivColorMan(const CKivColorMan&) = delete;
  CKivColorMan& operator=(const CKivColorMan&) = delete;

  int ReadSpec(CKivIni& ini, const char16_t* section);
  kiv::ui::CBrush* GetBrush(int index) const;
  win::HBRUSH GetHBrush(int index) const;
  // The brush's colour, read back from it; 0xFFFFFF for an index out of range.
  win::COLORREF GetColorRef(int index) const;
  int GetCount() const { return static_cast<int>(brushes_.size()); }

 private:
  std::vector<std::unique_ptr<kiv::ui::CBrush>> brushes_;
};

}  // namespace kiv::app
