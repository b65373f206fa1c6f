// The preview frame: a captioned window whose client area has the size of a terminal screen. It
// starts the PC builds of the terminal programs, lays their windows over its client area,
// keeps them there as it moves and closes them when it closes. On the classic frame its client
// area is a hole, so the terminal windows behind it show through.
#pragma once

#include <string>
#include <vector>

#include "kivprev/kivprev_settings.h"
#include "platform/ui/dialog.h"

namespace kiv::kivprev {

inline constexpr char16_t kMutexName[] = u"NELVO_KIVPREV_MUTEX";
inline constexpr char16_t kClassName[] = u"NELVO_CLASS_KIVPREV";
inline constexpr char16_t kAboutMenuText[] = u"KivPreview &About...";  // string resource 101
inline constexpr char16_t kAboutTitle[] = u"KivPreview About";
inline constexpr char16_t kAboutText[] = u"KivPreview Version 1.2";
inline constexpr win::UINT kFrameTemplateId = 102;
inline constexpr win::UINT kAboutTemplateId = 100;
inline constexpr win::UINT kAboutCommand = 0x0010;
inline constexpr win::UINT kSysCommandMask = 0xFFF0;

// The frame's and the about box's templates, and the frame's window class (a copy of the
// dialog class under its own name, so that other programs find the frame by it).
bool RegisterKivPrevClassAndTemplates();

// The frame as measured when it was made.
struct FrameMetrics {
  int captionHeight = 0;  // window top to client top
  int bottomBorder = 0;   // client bottom to window bottom
  int sideBorder = 0;     // half of window width minus client width
  int xCorrection = 0;    // the side border on newer frames (their invisible borders), else 0
};

class CKivPrevDlg : public kiv::ui::CDialog {
 public:
  // programFolder: the folder of the frame's program, without a final backslash; the settings
  // file is iniPath.
  CKivPrevDlg(std::u16string programFolder, std::u16string iniPath);

  win::BOOL OnInitDialog() override;
  win::BOOL PreTranslateMessage(win::MSG* msg) override;
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;

  const FrameMetrics& Metrics() const { return metrics_; }
  const std::vector<KivPrevMoveItem>& MoveItems() const { return moves_; }
  // Lays the move windows out for a client origin on the screen.
  void Layout(int clientX, int clientY);

 private:
  void OnClose();
  void StartPrograms();

  std::u16string programFolder_;
  std::u16string iniPath_;
  Settings settings_;
  FrameMetrics metrics_;
  std::vector<KivPrevMoveItem> moves_;
};

// The whole program: the mutex (a second start ends at once, 0), the class, the frame run
// modally, the mutex released. Returns the exit code.
int RunKivPrev(const std::u16string& programFolder, const std::u16string& iniPath);

}  // namespace kiv::kivprev
