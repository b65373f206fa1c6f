// The socket of a process with windows, spoken to byte by byte as a foreign peer would.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

#include "msg_test_support.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"

namespace {

using namespace win;

class Transport : public kivtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    kiv::windows::WindowOptions options;
    options.title = u"Target";
    // The tripled wParam proves that a request reached this procedure and that its result
    // travelled back. The counter shows whether a text message got through from outside.
    options.proc = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_USER) return static_cast<LRESULT>(w * 3);
      if (m == WM_SETTEXT) ++setTexts_;
      return DefWindowProc(h, m, w, l);
    };
    hwnd_ = kiv::windows::Create(options);
    ASSERT_NE(hwnd_, 0u);
  }

  // A connection to the socket of the slot that hwnd_ names.
  int Connect() {
    // The bits of the handle above the lowest 20 are the slot, which names the socket file: a
    // handle 0x00300005 would lead to 3.sock.
    std::string path = (root_ / "run" / "msg" / (std::to_string(hwnd_ >> 20) + ".sock")).string();
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds; the zeroed struct supplies the
    // terminator.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
    return fd;
  }

  // Builds a frame of little-endian 32-bit numbers: the type, the length of the body in bytes,
  // then the fields. Two fields give a length of 8 and a frame of 16 bytes.
  static std::vector<std::uint8_t> Frame(std::uint32_t type, std::initializer_list<std::uint32_t> fields) {
    std::vector<std::uint8_t> out;
    auto put = [&](std::uint32_t v) {
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put(type);
    put(static_cast<std::uint32_t>(fields.size() * 4));
    for (auto f : fields) put(f);
    return out;
  }

  // Reads what the peer answers while this thread handles its messages; empty at the end of
  // the stream or after 5 s.
  std::vector<std::uint8_t> Answer(int fd, std::size_t bytes) {
    std::vector<std::uint8_t> in;
    // The window belongs to this thread, so a request is handled only while messages are pumped
    // here. A blocking read would wait for an answer that this same thread has to produce, hence
    // the short poll of 1 ms per round.
    for (int round = 0; round < 5000 && in.size() < bytes; ++round) {
      MSG msg;
      while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 1) <= 0) continue;
      std::uint8_t buf[256];
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      // When the stream ends or fails, bytes that came before are dropped too, so callers see
      // either an answer or nothing.
      if (n <= 0) return {};
      in.insert(in.end(), buf, buf + n);
    }
    return in;
  }

  // Skips the 8 bytes of type and length: field 1 starts at byte 12. The checked access throws if
  // the frame is too short.
  static std::uint32_t Field(const std::vector<std::uint8_t>& frame, std::size_t index) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{frame.at(8 + 4 * index + i)} << (8 * i);
    return v;
  }

  HWND hwnd_ = 0;
  int setTexts_ = 0;
};

constexpr std::uint32_t kPost = 1, kSend = 2, kReply = 3;

TEST_F(Transport, AnswersAWellFormedSendByItsId) {
  int fd = Connect();
  // 77 is the id that the reply must repeat, and 14 is the wParam, which the procedure turns into
  // 42. The reply has three fields, id, result and error, so 8 + 12 = 20 bytes.
  auto request = Frame(kSend, {77, hwnd_, WM_USER, 14, 0, 0, 0});
  ASSERT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
  auto reply = Answer(fd, 20);
  ASSERT_EQ(reply.size(), 20u);
  EXPECT_EQ(reply[0], kReply);
  EXPECT_EQ(Field(reply, 0), 77u);
  EXPECT_EQ(Field(reply, 1), 42u);
  EXPECT_EQ(Field(reply, 2), 0u);
  ::close(fd);
}

TEST_F(Transport, RefusesPointerMessagesFromOutside) {
  int fd = Connect();
  // The lParam of WM_SETTEXT is a pointer, and 0x1000 from another process would mean nothing in
  // this one. The request must be refused before the window procedure sees it.
  auto send = Frame(kSend, {1, hwnd_, WM_SETTEXT, 0, 0x1000, 0, 0});
  auto post = Frame(kPost, {2, hwnd_, WM_SETTEXT, 0, 0x1000});
  ::send(fd, send.data(), send.size(), 0);
  ::send(fd, post.data(), post.size(), 0);
  // Both the send and the post are answered, with 20 bytes each. The second reply starts at byte
  // 20, and its id follows its 8-byte header.
  auto replies = Answer(fd, 40);
  ASSERT_EQ(replies.size(), 40u);
  EXPECT_EQ(Field(replies, 2), 87u) << "ERROR_INVALID_PARAMETER";
  EXPECT_EQ(replies[20 + 8], 2);
  EXPECT_EQ(setTexts_, 0);
  ::close(fd);
}

TEST_F(Transport, DropsPeersThatSendNonsense) {
  const std::vector<std::vector<std::uint8_t>> nonsense{
      {9, 0, 0, 0, 0, 0, 0, 0},                  // unknown frame type
      {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},      // a body of 4 GiB announced
      Frame(kSend, {1, hwnd_}),                  // a body too short for a send
      Frame(kSend, {1, hwnd_, WM_COPYDATA, 0, 0, 0, 1, 5, 1000}),  // copy data longer than the frame
  };
  // Each bad frame gets a new connection, since the one before it is expected to be closed.
  for (const auto& bytes : nonsense) {
    int fd = Connect();
    ::send(fd, bytes.data(), bytes.size(), 0);
    EXPECT_TRUE(Answer(fd, 1).empty()) << "the connection must close";
    ::close(fd);
  }
  // A valid request on a new connection shows that the bad ones cost only their own connections.
  int fd = Connect();
  auto request = Frame(kSend, {5, hwnd_, WM_USER, 1, 0, 0, 0});
  ::send(fd, request.data(), request.size(), 0);
  EXPECT_EQ(Answer(fd, 20).size(), 20u) << "the process still serves others";
  ::close(fd);
}

}  // namespace
