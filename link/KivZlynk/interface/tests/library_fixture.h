// The link library driven through its exports by a test window that records every link
// notification, with terminals that dial the PC over loopback TCP; on the virtual clock.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../../../../platform/tests/free_port.h"
#include "../../../../platform/tests/temp_machine.h"
#include "kivzlynk/zly_api.h"
#include "kivzlynk/zly_constants.h"
#include "library.h"
#include "platform/clock/clock.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"
#include "terminal_link.h"

namespace kiv::zly {

constexpr win::UINT kLinkMessage = win::WM_APP + 7;

struct Event {
  std::uint32_t event;
  std::int32_t port;
  bool operator==(const Event&) const = default;
};

class LinkLibrary : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    kiv::clock::UseVirtual(true);
    MakeDir("C/KIV");
    kiv::windows::WindowOptions options;
    options.title = u"link test";
    options.proc = [this](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
      if (m == kLinkMessage) events.push_back({w, l});
      return win::DefWindowProc(h, m, w, l);
    };
    window = kiv::windows::Create(options);
    params.hwnd = window;
    params.message = kLinkMessage;
    params.retcode = 62721;
    params.max_send_size = 2032;
    std::snprintf(params.path, sizeof params.path, "C:\\KIV\\");
  }

  void TearDown() override {
    if (Library::Get().initialised.load()) {
      ZLYDeInit();
      Pump([] { return !Library::Get().initialised.load() && !Library::Get().stopping.load(); });
    }
    win::DestroyWindow(window);
    kiv::clock::UseReal();
    TempMachine::TearDown();
  }

  // Dispatches the window's messages until done() or limitMs of clock time.
  bool Pump(const std::function<bool()>& done, std::uint64_t limitMs = 60000) {
    const std::uint64_t deadline = kiv::clock::DeadlineAfter(limitMs);
    while (!done()) {
      if (kiv::clock::NowMs() > deadline) return false;
      win::MSG msg;
      while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
      win::Sleep(1);
    }
    return true;
  }
  bool Seen(Event e) { return std::find(events.begin(), events.end(), e) != events.end(); }

  std::int32_t InitTcp(std::uint32_t maxIo, const ZlyIpEntry* table = nullptr, std::uint8_t type = ZLY_IF_TCPIP_NEW) {
    params.inter_face = type;
    tcpPort = kiv::testing::FreeLoopbackPort();
    return ZLYInit(&params, nullptr, maxIo, static_cast<std::uint32_t>(tcpPort), table, 0, 0, 0, 0, nullptr, 0);
  }

  // A terminal that dials the PC from the given loopback address.
  UniqueFd Dial(const char* from = "127.0.0.1") {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    EXPECT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    sockaddr_in pc{};
    pc.sin_family = AF_INET;
    pc.sin_port = htons(static_cast<std::uint16_t>(tcpPort));
    ::inet_pton(AF_INET, "127.0.0.1", &pc.sin_addr);
    EXPECT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&pc), sizeof pc), 0);
    return fd;
  }

  void SetDebugLevel(const std::u16string& level) { SetLibraryValue(u"ZLYDbgLogLvl", level); }

  // A string value of the library's registry key.
  static void SetLibraryValue(const char16_t* name, const std::u16string& value) {
    win::HKEY key = 0;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, u"Software\\NELVO\\QDSYS\\BSI", 0, nullptr, 0,
                                  win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    win::RegSetValueEx(key, name, 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(value.c_str()),
                       static_cast<win::DWORD>((value.size() + 1) * sizeof(char16_t)));
    win::RegCloseKey(key);
  }

  // The debug log of a port, in the program's folder.
  static std::string DebugLog(int port) {
    std::ifstream in(kiv::process::ProgramFolder() / ("ZLYNKLIBDebugLog_" + std::to_string(port) + ".txt"),
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  ZlyInitParams params;
  win::HWND window = 0;
  int tcpPort = 0;
  std::vector<Event> events;
};

}  // namespace kiv::zly
