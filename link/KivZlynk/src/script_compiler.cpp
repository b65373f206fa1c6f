#include "kivzlynk/script_compiler.h"

#include <cstdio>
#include <string>

#include "kivzlynk/frame_text_args.h"
#include "kivzlynk/link_errors.h"
#include "kivzlynk/script_tokens.h"
#include "kivzlynk/zly_constants.h"
#include "platform/text/text.h"

namespace kiv::zly {
namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool Has(std::string_view s, char c) { return s.find(c) != std::string_view::npos; }

class LineCompiler {
 public:
  LineCompiler(const ScriptContext& context, StepList& steps, ScriptStatus& status)
      : context_(context), steps_(steps), status_(status) {}

  // One command (text without its slash). stop is set when the rest of the line is ignored.
  int Compile(std::string_view command, bool& stop) {
    switch (Upper(command.front())) {
      case 'S':
      case 'R':
      case 'A':
      case 'D':
      case 'N': return FileCommand(command);
      case 'I': return Information(command);
      case 'X': return SetFileInformation(command);
      case 'B': return Buzzer();
      case 'P': return Display(command);
      case 'T': return DateTime(command);
      case 'C': return Child(command);
      case 'F': return Format(command);
      case 'K': return MakeDirectory(command);
      case 'Q': return TerminalFunction(command);
      case '/': return End(command, stop);
      case 'E': return Script(command);
      default: return kOptionError;
    }
  }

 private:
  int Emit(std::string_view step) { return steps_.Append(step) ? kNormalEnding : kParameterError; }

  void SetStatus(std::uint32_t function, std::uint8_t command, bool clearCounters) {
    status_.function = function;
    status_.command = command;
    status_.clearCounters = status_.clearCounters || clearCounters;
  }

  int FileCommand(std::string_view command) {
    const char letter = Upper(command.front());
    const std::size_t blank = command.find(' ');
    if (blank == std::string_view::npos) return kParameterError;
    const std::string_view flags = command.substr(1, blank - 1);
    std::size_t namesStart = blank;
    switch (letter) {
      case 'S':
      case 'R':
        if (flags.size() > 3) return kParameterError;
        if (!CheckOptionLetters(flags, letter)) return kOptionError;
        break;
      case 'A':
        if (flags.size() > 1) return kParameterError;
        if (!CheckOptionLetters(flags, letter)) return kOptionError;
        break;
      case 'D':
        if (flags.size() > 2) return kParameterError;
        [[fallthrough]];
      default:
        // Delete and move names start at whichever comes first, a quote or a blank, so that
        // no name before a quoted one is lost.
        namesStart = std::min(command.find('"'), blank);
        break;
    }
    std::string_view names = command.substr(namesStart);
    while (!names.empty() && IsNameSpace(names.front())) names.remove_prefix(1);
    if (CountQuotes(names) % 2 != 0) return kParameterError;

    std::string list;
    const int parsed = ParseNameList(names, letter, list);
    if (parsed != kNormalEnding && letter != 'D') return kParameterError;

    switch (letter) {
      case 'S': return Transfer("S", "R", Has(flags, 'R'), Has(flags, 'U'), Has(flags, 'O'), list, ZLY_FILESEND_EXEC);
      case 'R': return Transfer("R", "W", Has(flags, 'R'), Has(flags, 'U'), Has(flags, 'O'), list, ZLY_FILERECV_EXEC);
      case 'A': {
        const bool receive = Has(flags, 'R');
        SetStatus(receive ? ZLY_FILEADDRECV_EXEC : ZLY_FILEADDSEND_EXEC, ZLY_CMD_FILE_ADD, false);
        return Emit((receive ? "RA " : "A ") + FirstTwoNames(list));
      }
      case 'D': {
        std::string step = "D";
        if (Has(flags, 'R')) step += 'R';
        if (Has(flags, 'O')) step += 'O';
        SetStatus(ZLY_DELETE_EXEC, ZLY_CMD_FILE_DEL, true);
        return Emit(step + " " + list);
      }
      default:
        SetStatus(ZLY_MOVE_EXEC, ZLY_CMD_FILE_MOV, true);
        return Emit("M " + FirstTwoNames(list));
    }
  }

  // Source and destination of an append or move: the first two names of the list.
  static std::string FirstTwoNames(const std::string& list) {
    const std::size_t first = list.find("::");
    if (first == std::string::npos) return list;
    return list.substr(0, list.find("::", first + 2));
  }

  int Transfer(std::string_view code, std::string_view recursiveLetter, bool recursive, bool update, bool overwrite,
               const std::string& list, std::uint32_t function) {
    status_.function = function;
    if (update) {
      // The comparison step picks what the transfer then moves.
      std::string compare = "V" + std::string(code);
      if (recursive) compare += 'R';
      if (int r = Emit(compare + " " + list); r != kNormalEnding) return r;
    }
    std::string step(code);
    if (recursive) step += recursiveLetter;
    if (update) step += 'U';
    if (overwrite) step += 'O';
    return Emit(step + " " + list);
  }

  int Information(std::string_view command) {
    const std::size_t blank = command.find(' ');
    std::string word;
    if (blank == std::string_view::npos || GetWord(command.substr(blank), word) != 0) return kParameterError;
    if (word.size() == 2 && word[1] == ':') {
      SetStatus(ZLY_GETDISKINFO_EXEC, ZLY_CMD_DISK_INFO_GET, true);
      return Emit("C " + word);
    }
    SetStatus(ZLY_GETFILEINFO_EXEC, ZLY_CMD_FILE_INFO_GET, true);
    return Emit("VG " + word);
  }

  int SetFileInformation(std::string_view command) {
    const std::size_t blank = command.find(' ');
    if (blank == std::string_view::npos) return kParameterError;
    const std::string_view flags = command.substr(1, blank - 1);
    if (flags.size() > 4) return kParameterError;
    if (!CheckOptionLetters(flags, 'X')) return kOptionError;
    std::string_view rest = command.substr(blank);
    std::string name;
    std::size_t used = 0;
    if (GetWord(rest, name, &used) != 0) return kParameterError;
    rest.remove_prefix(used);

    // Size, date and time keep their order; each may be left out.
    std::string size = "0", date = "FFFFFFFF", time = "FFFFFF";
    enum class Next { SizeOrLater, DateOrTime, TimeOnly, Nothing } next = Next::SizeOrLater;
    std::string arg;
    while (next != Next::Nothing && GetWord(rest, arg, &used) == 0) {
      rest.remove_prefix(used);
      const bool dash = Has(arg, '-');
      const bool colon = Has(arg, ':');
      if (next == Next::SizeOrLater && !dash && !Has(arg, '/') && !colon) {
        size = arg;
        next = Next::DateOrTime;
      } else if (next != Next::TimeOnly && dash) {
        date = arg;
        next = Next::TimeOnly;
      } else if (next != Next::TimeOnly || colon) {
        time = arg;
        next = Next::Nothing;
      } else {
        next = Next::Nothing;  // after a date only a time is read
      }
    }
    SetStatus(ZLY_SETFILEINFO_EXEC, ZLY_CMD_FILE_INFO_SET, true);
    const std::string attributes = flags.empty() ? std::string("Z") : std::string(flags);
    return Emit("U " + size + " " + date + " $ " + time + " " + attributes + " " + name);
  }

  // A folder on the terminal, made through the link (the add-in's MKDIR lines).
  int MakeDirectory(std::string_view command) {
    const std::size_t blank = command.find(' ');
    std::string word;
    if (blank == std::string_view::npos || GetWord(command.substr(blank), word) != 0 || word.empty()) {
      return kParameterError;
    }
    SetStatus(ZLY_MAKEDIR_EXEC, ZLY_CMD_MAKE_DIR, true);
    return Emit("K " + word);
  }

  // A function the terminal runs (the add-in's FUNC lines): its name and an optional argument,
  // each a word or a quoted text. The frame joins them with "::", so neither may hold it.
  int TerminalFunction(std::string_view command) {
    const std::size_t blank = command.find(' ');
    if (blank == std::string_view::npos) return kParameterError;
    const std::string_view args = command.substr(blank);
    if (CountQuotes(args) % 2 != 0) return kParameterError;
    std::string name;
    std::size_t used = 0;
    if (GetWord(args, name, &used) != 0 || name.empty() || name.find("::") != std::string::npos) return kParameterError;
    std::string step = "Q " + name;
    std::string argument;
    if (GetWord(args.substr(used), argument) == 0) {
      if (argument.empty() || argument.find("::") != std::string::npos) return kParameterError;
      step += "::" + argument;
    }
    SetStatus(ZLY_TERMFUNC_EXEC, ZLY_CMD_TERM_FUNC, true);
    return Emit(step);
  }

  int Buzzer() {
    SetStatus(ZLY_BUZZER_EXEC, ZLY_CMD_BEEP, true);
    return Emit("G ");
  }

  int Display(std::string_view command) {
    std::string text;
    GetDisplayText(command.substr(1), text);
    SetStatus(ZLY_DISPSTR_EXEC, ZLY_CMD_DISP, true);
    return Emit("P " + text);
  }

  static std::string DateText(const win::SYSTEMTIME& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.wYear, t.wMonth, t.wDay);
    return buf;
  }
  static std::string TimeText(const win::SYSTEMTIME& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.wHour, t.wMinute, t.wSecond);
    return buf;
  }

  int DateTime(std::string_view command) {
    SetStatus(ZLY_DATETIME_EXEC, ZLY_CMD_TIME_SET, true);
    const win::SYSTEMTIME now = context_.now ? context_.now() : win::SYSTEMTIME{};
    const std::string_view args = command.substr(1);
    const bool hasDate = Has(args, '-');
    const bool hasTime = Has(args, ':');
    if (!hasDate && !hasTime) return Emit(std::string(kClockDateTimeStep) + " " + DateText(now) + "$" + TimeText(now));

    // The first argument must be followed by a blank (a second argument or a trailing blank).
    std::string first;
    std::size_t used = 0;
    if (GetWord(args, first, &used) != 0 || used >= args.size() || args[used] != ' ') return kParameterError;
    if (!hasDate) return Emit(std::string(kClockDateTimeStep) + " " + DateText(now) + "$" + TimeText(now));
    if (!hasTime) return Emit("T " + first + "$" + TimeText(now));
    std::string second;
    GetWord(args.substr(used), second);
    return Emit("T " + first + "$" + second);
  }

  int Child(std::string_view command) {
    std::size_t start = command.find(' ');
    if (start == std::string_view::npos) start = command.find('"');
    if (start == std::string_view::npos) return kParameterError;
    const std::string_view commandLine = command.substr(start + 1);
    std::string program;
    if (GetWord(commandLine, program) != 0) return kParameterError;
    SetStatus(ZLY_CHILD_EXEC, ZLY_CMD_CHILD, true);
    return Emit("B " + std::string(commandLine));
  }

  int Format(std::string_view command) {
    const std::size_t colon = command.find(':');
    if (colon == std::string_view::npos) return kParameterError;
    // Only the drives A to Z have a format category.
    const char drive = Upper(command[colon - 1]);
    if (drive < 'A' || drive > 'Z') return kParameterError;
    return Emit(std::string("EF ") + drive);
  }

  int End(std::string_view command, bool& stop) {
    status_.command = ZLY_CMD_END;
    const std::string_view after = command.substr(1);
    if (after.empty() || after.front() != ' ') return Emit("E ");
    stop = true;
    if (after.find_first_not_of(' ') == std::string_view::npos) return Emit("E ");
    std::string word;
    if (GetWord(after, word) != 0 || word.empty() || !IsDigits(word)) return kParameterError;
    const std::uint32_t value = kiv::text::ParseULong(std::u16string(word.begin(), word.end()));
    if (value > 255 || (value == 0 && word != "0")) return kParameterError;
    std::string step = "EP ";
    step += static_cast<char>(value);
    return Emit(step);
  }

  int Script(std::string_view command) {
    std::string name;
    if (GetScriptName(command.substr(1), name) != 0 || name.empty()) return kParameterError;
    std::string path(context_.workDirectory);
    if (!EndsWithSeparator(path)) path += '\\';
    return Emit("I " + path + name);
  }

  const ScriptContext& context_;
  StepList& steps_;
  ScriptStatus& status_;
};

}  // namespace

int ParseScript(std::string_view line, const ScriptContext& context, StepList& steps, ScriptStatus* status) {
  ScriptStatus ignored;
  LineCompiler compiler(context, steps, status != nullptr ? *status : ignored);
  if (line.empty() || line.front() != '/') return kParameterError;
  // No byte of a line may end a step or a text: a name holding 0x07 would split its step and
  // smuggle in a step of its own.
  if (line.find_first_of(std::string_view("\x07\0", 2)) != std::string_view::npos) return kParameterError;

  CommandToken token;
  if (line.size() > 1 && Upper(line[1]) == 'C') {
    // A first child command owns the rest of the line, slashes included, but not a final "//".
    std::string_view rest = line.substr(1);
    if (rest.ends_with("//")) rest.remove_suffix(2);
    token.text = std::string(rest);
    token.next = 1 + rest.size();
    if (token.text.size() + 1 > kMaxCommandLength) return kParameterError;
  } else if (int r = NextCommand(line, 0, token); r != kNormalEnding) {
    return r;
  }
  if (token.text.empty()) return kParameterError;

  while (true) {
    bool stop = false;
    if (int r = compiler.Compile(token.text, stop); r != kNormalEnding) return r;
    if (stop || token.next >= line.size()) return kNormalEnding;
    if (int r = NextCommand(line, token.next, token); r != kNormalEnding) return r;
    if (token.text.empty()) return kNormalEnding;
  }
}

}  // namespace kiv::zly
