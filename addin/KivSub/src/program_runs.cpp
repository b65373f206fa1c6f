// Programs the add-in has run: the generator, the sort tool and any program without waiting.
#include <string>
#include <vector>

#include "common/exec.h"
#include "kivsub/kivsub.h"
#include "platform/text/commandline.h"
#include "state.h"
#include "trace.h"

using namespace kiv::kivsub;

namespace {

// Arguments are quoted one by one, so a path always arrives as one argument whatever it holds.
std::u16string ArgumentText(const std::vector<std::u16string_view>& arguments) {
  std::u16string text;
  for (std::u16string_view argument : arguments) {
    if (!text.empty()) text += u' ';
    text += kiv::process::QuoteArgument(argument);
  }
  return text;
}

// Runs program with the arguments and waits; its exit code, or notStarted.
std::int32_t RunAndWait(const std::u16string& program, const std::vector<std::u16string_view>& arguments,
                        std::int32_t notStarted) {
  std::uint32_t exitCode = 0;
  if (!kiv::cmn::Kiv_ExecWait(program.c_str(), ArgumentText(arguments).c_str(), &exitCode)) return notStarted;
  return static_cast<std::int32_t>(exitCode);
}

}  // namespace

extern "C" {

int32_t KivSub_MakeIni(const char16_t* designIni) {
  constexpr std::int32_t kNotStarted = kGeneratorNotStarted;
  KIVSUB_TRACE_START(kSourceKivSub, u"KivSub_MakeIni", u"%s", Arg(designIni).data());
  std::int32_t result = kNoLibPath;
  if (State().Ready()) {
    auto generator = JoinPath(State().system, {u"APPMAN", u"KivGene.exe"});
    // An empty path is no argument: the generator is started all the same and answers for it
    // (3001), rather than the add-in being told it could not be started.
    std::vector<std::u16string_view> arguments;
    if (!Arg(designIni).empty()) arguments.push_back(Arg(designIni));
    result = generator ? RunAndWait(*generator, arguments, kNotStarted) : kNotStarted;
  }
  KIVSUB_TRACE_END(kSourceKivSub, u"%d", result);
  return result;
}

int32_t KivSub_SortFile(const char16_t* source, const char16_t* destination) {
  constexpr std::int32_t kNotStarted = kSortNotStarted;
  KIVSUB_TRACE_START(kSourceKivSub, u"KivSub_SortFile", u"%s, %s", Arg(source).data(), Arg(destination).data());
  std::int32_t result = kNoLibPath;
  if (State().Ready()) {
    // The sort tool lies below the data root, not below the system folder.
    auto sorter = JoinPath(State().root, {u"system", u"APPMAN", u"KivSort.exe"});
    result = sorter ? RunAndWait(*sorter, {Arg(source), Arg(destination)}, kNotStarted) : kNotStarted;
  }
  KIVSUB_TRACE_END(kSourceKivSub, u"%d", result);
  return result;
}

int32_t KivSub_ExecNoWait(const char16_t* program, const char16_t* arguments) {
  KIVSUB_TRACE_START(kSourceKivSub, u"KivSub_ExecNoWait", u"%s, %s", Arg(program).data(), Arg(arguments).data());
  const int started = Arg(program).empty() ? 0 : kiv::cmn::Kiv_ExecNoWait(program, arguments);
  KIVSUB_TRACE_END(kSourceKivSub, u"%d", started);
  return started;
}

}  // extern "C"
