// Protected setting texts for the design: the clear text never reaches the trace.
#include "common/protected_text.h"
#include "kivsub/kivsub.h"
#include "platform/clock/systemtime.h"
#include "state.h"
#include "trace.h"

using namespace kiv::kivsub;

extern "C" KivSubText KivSub_Encrypt(const char16_t* text) {
  KIVSUB_TRACE_START(kSourceKivSub, u"KivSub_Encrypt", u"void");
  std::u16string result;
  if (auto settings = kiv::cmn::ReadProtectSettings()) {
    win::SYSTEMTIME now;
    win::GetLocalTime(&now);
    result = kiv::cmn::Kiv_ProtectText(Arg(text), now.wMilliseconds, *settings);
  }
  KIVSUB_TRACE_END(kSourceKivSub, u"%s", result.c_str());
  return MakeText(result);
}
