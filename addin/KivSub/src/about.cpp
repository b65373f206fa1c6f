// The library's About box: dialog 14001 of its resources, modal and without a parent.
#include "common/about_box.h"
#include "kivsub/kivsub.h"
#include "platform/ui/dialog.h"

namespace {

constexpr win::UINT kAboutTemplateId = 14001;

class CKivAboutDlg : public kiv::ui::CDialog {
 public:
  CKivAboutDlg() : CDialog(kAboutTemplateId, nullptr) {
    static const bool registered = [] {
      kiv::dialogs::RegisterTemplate(kAboutTemplateId,
                                     kiv::cmn::AboutBoxTemplate(u"About", 0xFFFF, u"KivSub: spreadsheet add-in services"));
      return true;
    }();
    static_cast<void>(registered);
  }
};

}  // namespace

extern "C" int32_t KivSub_About(void) {
  CKivAboutDlg about;
  about.DoModal();
  return 0;
}
