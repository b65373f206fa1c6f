// kivmsg: finds the windows of a machine's programs and posts, sends or closes.
//
//   kivmsg [--root DIR] find [--class C] [--title T]
//   kivmsg [--root DIR] post TARGET MESSAGE [WPARAM [LPARAM]]
//   kivmsg [--root DIR] send TARGET MESSAGE [WPARAM [LPARAM]] [--timeout MS]
//   kivmsg [--root DIR] copydata TARGET DATA TEXT [--timeout MS]
//   kivmsg [--root DIR] close TARGET CODE [--wait MS]
//   kivmsg [--root DIR] register NAME
//
// TARGET is --hwnd H, or --class C and/or --title T (the window FindWindow gives). MESSAGE is a
// number, a WM_ name (WM_USER+5 too), or else a registered message name. Numbers may be hex
// (0x...). The machine is $KIV_ROOT unless --root names one.
//
// Exit codes: 0 done (find: something found; close --wait: the window went), 1 not found,
// failed or timed out, 2 usage.
#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/machine/machine.h"
#include "platform/windows/messages.h"
#include "platform/windows/registered_messages.h"
#include "platform/text/text.h"
#include "platform/windows/windows.h"

namespace {

using namespace win;

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr UINT kDefaultTimeoutMs = 5000;
constexpr int kCloseChecks = 10;

struct NamedMessage {
  std::string_view name;
  UINT number;
};

constexpr std::array<NamedMessage, 16> kMessages{{
    {"WM_NULL", WM_NULL},
    {"WM_CLOSE", WM_CLOSE},
    {"WM_QUIT", WM_QUIT},
    {"WM_WININICHANGE", WM_WININICHANGE},
    {"WM_SETTINGCHANGE", WM_SETTINGCHANGE},
    {"WM_KEYDOWN", WM_KEYDOWN},
    {"WM_KEYUP", WM_KEYUP},
    {"WM_CHAR", WM_CHAR},
    {"WM_COMMAND", WM_COMMAND},
    {"WM_SYSCOMMAND", WM_SYSCOMMAND},
    {"WM_TIMER", WM_TIMER},
    {"WM_POWERBROADCAST", WM_POWERBROADCAST},
    {"WM_HOTKEY", WM_HOTKEY},
    {"WM_USER", WM_USER},
    {"WM_APP", WM_APP},
    {"WM_COPYDATA", WM_COPYDATA},
}};

std::u16string u16(std::string_view s) { return kiv::text::Utf8ToUtf16(s); }

std::optional<std::uint32_t> number(std::string_view s) {
  std::u16string text = u16(s);
  std::size_t used = 0;
  std::uint32_t v = kiv::text::ParseULong(text, &used, 0);
  if (text.empty() || used != text.size()) return std::nullopt;
  return v;
}

std::optional<UINT> messageNumber(std::string_view s) {
  if (auto n = number(s)) return *n;
  std::string_view base = s.substr(0, s.find('+'));
  for (const auto& m : kMessages) {
    if (m.name != base) continue;
    if (base.size() == s.size()) return m.number;
    auto offset = number(s.substr(base.size() + 1));
    if (!offset) return std::nullopt;
    return m.number + *offset;
  }
  UINT registered = RegisterWindowMessage(u16(s).c_str());
  return registered ? std::optional<UINT>(registered) : std::nullopt;
}

struct Args {
  std::vector<std::string> positional;
  std::optional<std::string> hwnd, className, title, timeout, wait;
};

std::string quoted(const std::u16string& s) { return "\"" + kiv::text::Utf16ToUtf8(s) + "\""; }

int usage() {
  std::fputs(
      "usage: kivmsg [--root DIR] find [--class C] [--title T]\n"
      "       kivmsg [--root DIR] post TARGET MESSAGE [WPARAM [LPARAM]]\n"
      "       kivmsg [--root DIR] send TARGET MESSAGE [WPARAM [LPARAM]] [--timeout MS]\n"
      "       kivmsg [--root DIR] copydata TARGET DATA TEXT [--timeout MS]\n"
      "       kivmsg [--root DIR] close TARGET CODE [--wait MS]\n"
      "       kivmsg [--root DIR] register NAME\n"
      "TARGET: --hwnd H | --class C | --title T | --class C --title T\n",
      stderr);
  return kUsage;
}

int fail(const char* what) {
  std::fprintf(stderr, "kivmsg: %s (error %u)\n", what, GetLastError());
  return kFailed;
}

// The target window; 0 (with a message) when none.
HWND target(const Args& a) {
  if (a.hwnd) {
    auto h = number(*a.hwnd);
    return h ? *h : 0;
  }
  std::u16string cls = a.className ? u16(*a.className) : u"";
  std::u16string title = a.title ? u16(*a.title) : u"";
  return FindWindow(a.className ? cls.c_str() : nullptr, a.title ? title.c_str() : nullptr);
}

bool matches(const std::optional<std::string>& wanted, const std::u16string& actual) {
  return !wanted || kiv::text::EqualsNoCase(u16(*wanted), actual);
}

int find(const Args& a) {
  struct Filter {
    const Args* args;
    int printed = 0;
  } filter{&a};
  kiv::messages::PointerParam token(&filter);
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto* f = kiv::messages::ParamAs<Filter>(param);
        std::array<char16_t, 256> cls{};
        std::array<char16_t, 1024> title{};
        GetClassName(hwnd, cls.data(), static_cast<int>(cls.size()));
        GetWindowText(hwnd, title.data(), static_cast<int>(title.size()));
        if (!matches(f->args->className, cls.data()) || !matches(f->args->title, title.data())) return TRUE;
        DWORD pid = 0;
        DWORD tid = GetWindowThreadProcessId(hwnd, &pid);
        std::printf("0x%08x pid=%u tid=%u visible=%d class=%s title=%s\n", hwnd, pid, tid,
                    IsWindowVisible(hwnd) ? 1 : 0, quoted(cls.data()).c_str(), quoted(title.data()).c_str());
        ++f->printed;
        return TRUE;
      },
      token.value());
  return filter.printed > 0 ? kDone : kFailed;
}

// MESSAGE [WPARAM [LPARAM]] from the positional arguments at first.
struct Request {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

std::optional<Request> request(const std::vector<std::string>& p, std::size_t first) {
  if (p.size() <= first || p.size() > first + 3) return std::nullopt;
  Request r;
  auto message = messageNumber(p[first]);
  if (!message) return std::nullopt;
  r.message = *message;
  if (p.size() > first + 1) {
    auto w = number(p[first + 1]);
    if (!w) return std::nullopt;
    r.wParam = *w;
  }
  if (p.size() > first + 2) {
    auto l = number(p[first + 2]);
    if (!l) return std::nullopt;
    r.lParam = static_cast<LPARAM>(*l);
  }
  return r;
}

UINT timeoutOf(const Args& a) {
  auto t = a.timeout ? number(*a.timeout) : std::nullopt;
  return t ? *t : kDefaultTimeoutMs;
}

int send(HWND hwnd, const Request& r, UINT timeoutMs) {
  DWORD result = 0;
  if (!SendMessageTimeout(hwnd, r.message, r.wParam, r.lParam, SMTO_NORMAL, timeoutMs, &result))
    return fail(GetLastError() == ERROR_TIMEOUT ? "no answer in time" : "cannot send");
  std::printf("%d\n", static_cast<LRESULT>(result));
  return kDone;
}

// Posts WM_CLOSE with the code as lParam; with a wait, looks kCloseChecks times whether the
// window has gone.
int close(HWND hwnd, LPARAM code, const Args& a) {
  if (!PostMessage(hwnd, WM_CLOSE, 0, code)) return fail("cannot post");
  if (!a.wait) return kDone;
  auto waitMs = number(*a.wait);
  for (int i = 0; i < kCloseChecks; ++i) {
    if (!IsWindow(hwnd)) return kDone;
    std::this_thread::sleep_for(std::chrono::milliseconds(*waitMs / kCloseChecks));
  }
  if (!IsWindow(hwnd)) return kDone;
  std::fputs("kivmsg: the window is still there\n", stderr);
  return kFailed;
}

int run(const Args& a) {
  const auto& p = a.positional;
  const std::string& command = p[0];
  if (command == "find") return p.size() == 1 ? find(a) : usage();
  if (command == "register") {
    if (p.size() != 2) return usage();
    UINT number = RegisterWindowMessage(u16(p[1]).c_str());
    if (!number) return fail("cannot register");
    std::printf("0x%04x\n", number);
    return kDone;
  }
  if (!a.hwnd && !a.className && !a.title) return usage();
  // The arguments are checked before the window is looked for: wrong use is never "not found".
  std::optional<Request> r;
  std::u16string text;
  if (command == "post" || command == "send") {
    r = request(p, 1);
  } else if (command == "copydata" && p.size() == 3) {
    if (auto data = number(p[1])) r = Request{WM_COPYDATA, *data, 0};
    text = u16(p[2]);
  } else if (command == "close" && p.size() == 2) {
    if (auto code = number(p[1])) r = Request{WM_CLOSE, 0, static_cast<LPARAM>(*code)};
  }
  if (!r || (a.hwnd && !number(*a.hwnd)) || (a.timeout && !number(*a.timeout)) || (a.wait && !number(*a.wait)))
    return usage();
  HWND hwnd = target(a);
  if (!hwnd) {
    std::fputs("kivmsg: no such window\n", stderr);
    return kFailed;
  }
  if (command == "send") return send(hwnd, *r, timeoutOf(a));
  if (command == "post") return PostMessage(hwnd, r->message, r->wParam, r->lParam) ? kDone : fail("cannot post");
  if (command == "close") return close(hwnd, r->lParam, a);
  // WM_COPYDATA: the data value came in wParam's place; the text goes with its terminator.
  COPYDATASTRUCT cds{r->wParam, static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)), text.c_str()};
  kiv::messages::PointerParam param(&cds);
  return send(hwnd, Request{WM_COPYDATA, 0, param.value()}, timeoutOf(a));
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&](std::optional<std::string>& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    bool ok = true;
    if (arg == "--root") {
      std::optional<std::string> root;
      ok = value(root);
      if (ok) kiv::machine::Use(*root);
    } else if (arg == "--hwnd") {
      ok = value(a.hwnd);
    } else if (arg == "--class") {
      ok = value(a.className);
    } else if (arg == "--title") {
      ok = value(a.title);
    } else if (arg == "--timeout") {
      ok = value(a.timeout);
    } else if (arg == "--wait") {
      ok = value(a.wait);
    } else if (arg.size() > 2 && arg.substr(0, 2) == "--") {
      ok = false;
    } else {
      a.positional.emplace_back(arg);
    }
    if (!ok) return usage();
  }
  if (a.positional.empty()) return usage();
  return run(a);
}
