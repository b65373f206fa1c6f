// CKivCtrl, one control of a screen definition, and CKivCtrlMan, which turns the control
// sections (IMGLABEL, IMGBTN, STATIC, LABEL, EDIT, LISTCTRL) into control windows of the
// dialog and keeps their definitions by control id.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "kivapp/control_map.h"
#include "kivapp/kiv_ini.h"
#include "kivapp/screens/kiv_bitmap_man.h"
#include "kivapp/screens/kiv_color_man.h"
#include "kivapp/screens/kiv_font_man.h"
#include "platform/ui/wnd.h"

namespace kiv::app {

namespace ctrl_kind {
inline constexpr std::uint8_t kEdit = 1;
inline constexpr std::uint8_t kImageButton = 2;
inline constexpr std::uint8_t kLabel = 3;
inline constexpr std::uint8_t kImageLabel = 4;
inline constexpr std::uint8_t kList = 7;
}  // namespace ctrl_kind

// Bits of CKivCtrl::inputLetters: what an edit takes.
namespace input_letters {
inline constexpr std::uint8_t kDigits = 1;   // "1"
inline constexpr std::uint8_t kUpperK = 2;   // "K"
inline constexpr std::uint8_t kLowerK = 4;   // "k"
inline constexpr std::uint8_t kUpper = 8;    // "A"
inline constexpr std::uint8_t kLower = 16;   // "a"
}  // namespace input_letters

inline constexpr std::uint8_t kCtrlAutoAdvance = 8;

class CKivCtrl {
 public:
  CKivCtrl() = default;
  // Destroys the window.
  virtual ~CKivCtrl();
  CKivCtrl(const CKivCtrl&) = delete;
  CKivCtrl& operator=(const CKivCtrl&) = delete;

  win::RECT rect;  // dialog client pixels
  std::uint8_t kind = 0;
  std::uint8_t flags = 0;
  std::uint8_t font = 0;
  std::uint8_t textColor = 0;
  std::uint8_t backColor = 0;
  std::uint8_t bitmap = 0;
  // An edit's text limit and auto-advance length: the whole INI value (0 to 65535), so that
  // limits above 255 work.
  std::uint16_t maxLength = 0;
  std::uint8_t inputLetters = 0;
  // Null when the control came from the dialog template or could not be created.
  std::unique_ptr<kiv::ui::CWnd> wnd;
};

class CKivCtrlMan {
 public:
  CKivCtrlMan() = default;
  virtual ~CKivCtrlMan();
  CKivCtrlMan(const CKivCtrlMan&) = delete;
  CKivCtrlMan& operator=(const CKivCtrlMan&) = delete;

  // The dialog's managers, not owned; set before the control sections are read.
  void SetResources(const CKivColorMan* colors, const CKivBitmapMan* bitmaps, const CKivFontMan* fonts);

  int ReadSpecImgLabel(CKivIni& ini, const char16_t* section, kiv::ui::CWnd* parent);
  int ReadSpecImgBtn(CKivIni& ini, const char16_t* section, kiv::ui::CWnd* parent);
  int ReadSpecStatic(CKivIni& ini, const char16_t* section, kiv::ui::CWnd* parent);
  int ReadSpecLabel(CKivIni& ini, const char16_t* section, kiv::ui::CWnd* parent);
  int ReadSpecEdit(CKivIni& ini, const char16_t* section, kiv::ui::CWnd* parent);
  int ReadSpecListCtrl(CKivIni& ini, const char16_t* section, kiv::ui::CWnd* parent);

  CKivCtrl* GetAt(win::UINT id) const;
  int IsCtrlType(win::UINT id, std::uint8_t kind) const;
  int IsEdit(win::UINT id) const { return IsCtrlType(id, ctrl_kind::kEdit); }
  const ControlMap<CKivCtrl>::Items& GetItems() const { return defs_.GetItems(); }
  // A STATIC control's colour numbers: text in the low byte, back in the next; false when the
  // id is not a STATIC control.
  bool GetStaticColors(win::UINT id, std::uint16_t& colours) const;

 private:
  struct Line;
  kiv::ui::CFont* FontOf(std::uint8_t number) const;
  win::HBITMAP BitmapOf(std::uint8_t number) const;
  void ReadLines(CKivIni& ini, const char16_t* section, const std::function<void(const Line&)>& make);

  ControlMap<CKivCtrl> defs_;
  std::vector<std::unique_ptr<kiv::ui::CWnd>> ownedWindows_;
  std::map<std::uint16_t, std::uint16_t> staticColors_;
  const CKivColorMan* colors_ = nullptr;
  const CKivBitmapMan* bitmaps_ = nullptr;
  const CKivFontMan* fonts_ = nullptr;
};

}  // namespace kiv::app
