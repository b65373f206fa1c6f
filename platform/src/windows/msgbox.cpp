#include "platform/windows/msgbox.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/base/lasterror.h"
#include "platform/text/text.h"
#include "platform/base/unique_fd.h"

namespace {

using namespace win;

struct ButtonName {
  int id;
  std::string_view name;
};

constexpr std::array<ButtonName, 9> kButtonNames{{
    {IDOK, "OK"},
    {IDCANCEL, "CANCEL"},
    {IDABORT, "ABORT"},
    {IDRETRY, "RETRY"},
    {IDIGNORE, "IGNORE"},
    {IDYES, "YES"},
    {IDNO, "NO"},
    {IDTRYAGAIN, "TRYAGAIN"},
    {IDCONTINUE, "CONTINUE"},
}};

// The buttons of each layout (MB_OK .. MB_CANCELTRYCONTINUE), left to right; 0 ends a row.
constexpr std::array<std::array<int, 3>, 7> kLayouts{{
    {IDOK, 0, 0},
    {IDOK, IDCANCEL, 0},
    {IDABORT, IDRETRY, IDIGNORE},
    {IDYES, IDNO, IDCANCEL},
    {IDYES, IDNO, 0},
    {IDRETRY, IDCANCEL, 0},
    {IDCANCEL, IDTRYAGAIN, IDCONTINUE},
}};

constexpr std::array<std::string_view, 5> kIcons{"", "ERROR", "QUESTION", "WARNING", "INFORMATION"};

constexpr UINT kTypeMask = 0x0000000F;
constexpr UINT kIconMask = 0x000000F0;
constexpr UINT kDefaultMask = 0x00000F00;

std::string_view nameOf(int id) {
  for (const auto& b : kButtonNames)
    if (b.id == id) return b.name;
  return "?";
}

// "IDYES", "yes" or "6".
int parseAnswer(std::string_view word) {
  while (!word.empty() && word.front() == ' ') word.remove_prefix(1);
  while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
  std::string upper;
  for (char c : word) upper.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
  std::string_view u(upper);
  if (u.substr(0, 2) == "ID") u.remove_prefix(2);
  for (const auto& b : kButtonNames)
    if (b.name == u) return b.id;
  if (!u.empty() && u.find_first_not_of("0123456789") == std::string_view::npos && u.size() < 4)
    return std::atoi(upper.c_str() + (upper.size() - u.size()));
  return 0;
}

struct Script {
  std::mutex lock;
  std::string seen;  // the value the position counts in; a new value starts over
  std::size_t position = 0;
};
Script& script() {
  static Script* s = new Script;
  return *s;
}

// The next scripted answer, 0 when there is none.
int nextAnswer() {
  const char* env = std::getenv("KIV_MSGBOX_ANSWERS");
  Script& s = script();
  std::lock_guard guard(s.lock);
  std::string value = env ? env : "";
  if (value != s.seen) {
    s.seen = value;
    s.position = 0;
  }
  if (s.position >= value.size()) return 0;
  std::size_t comma = value.find(',', s.position);
  if (comma == std::string::npos) comma = value.size();
  std::string_view word(value.data() + s.position, comma - s.position);
  s.position = comma + 1;
  return word.empty() ? 0 : parseAnswer(word);
}

std::string quoted(const char16_t* text) {
  std::string utf8 = kiv::text::Utf16ToUtf8(text ? std::u16string_view(text) : std::u16string_view());
  std::string out = "\"";
  for (char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default: out.push_back(c);
    }
  }
  return out + "\"";
}

void record(const std::string& line) {
  const char* log = std::getenv("KIV_MSGBOX_LOG");
  if (log && *log) {
    kiv::UniqueFd fd(::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    // One write per line: lines of several processes do not interleave.
    if (fd && ::write(fd.get(), line.data(), line.size()) == static_cast<ssize_t>(line.size())) return;
  }
  [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
}

struct PresenterSlot {
  std::mutex lock;
  kiv::windows::MessageBoxPresenter presenter;
};
PresenterSlot& presenterSlot() {
  static PresenterSlot* p = new PresenterSlot;
  return *p;
}

kiv::windows::MessageBoxPresenter currentPresenter() {
  PresenterSlot& p = presenterSlot();
  std::lock_guard guard(p.lock);
  return p.presenter;
}

}  // namespace

namespace kiv::windows {

void SetMessageBoxPresenter(MessageBoxPresenter presenter) {
  PresenterSlot& p = presenterSlot();
  std::lock_guard guard(p.lock);
  p.presenter = std::move(presenter);
}

}  // namespace kiv::windows

namespace win {

int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  const UINT layout = type & kTypeMask;
  if (layout >= kLayouts.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto& buttons = kLayouts[layout];
  std::size_t count = 0;
  while (count < buttons.size() && buttons[count] != 0) ++count;
  std::size_t defaultIndex = (type & kDefaultMask) >> 8;
  if (defaultIndex >= count) defaultIndex = 0;
  const int defaultButton = buttons[defaultIndex];

  int answer = 0;
  bool scripted = false;
  const kiv::windows::MessageBoxPresenter presenter = currentPresenter();
  if (presenter) {
    kiv::windows::MessageBoxRequest box{owner, text ? text : u"", caption ? caption : u"Error", type,
                         std::vector<int>(buttons.begin(), buttons.begin() + static_cast<std::ptrdiff_t>(count)),
                         defaultButton};
    answer = presenter(box);
  } else {
    answer = nextAnswer();
    for (std::size_t i = 0; i < count; ++i) scripted |= buttons[i] == answer;
    if (!scripted) answer = defaultButton;
  }

  std::string line = "MessageBox caption=" + quoted(caption ? caption : u"Error") + " text=" + quoted(text) + " buttons=";
  for (std::size_t i = 0; i < count; ++i) line += (i ? "," : "") + std::string(nameOf(buttons[i]));
  std::size_t icon = (type & kIconMask) >> 4;
  if (icon > 0 && icon < kIcons.size()) line += " icon=" + std::string(kIcons[icon]);
  line += " default=" + std::string(nameOf(defaultButton));
  line += " answer=" + std::string(nameOf(answer)) + (scripted ? " (scripted)" : presenter ? " (shown)" : "") + "\n";
  record(line);
  return answer;
}

}  // namespace win
