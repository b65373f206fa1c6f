#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "../../tests/printer_sim/loopback_listener.h"
#include "prnlib_fixture.h"
#include "platform/base/unique_fd.h"
#include "platform/codepage/format.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"
#include "prnlib/prnlib.h"
#include "termsys/device.h"

namespace {

// A printer's listening socket on loopback; `serve` runs on the accepted connection.
class LoopbackPrinter {
 public:
  LoopbackPrinter() : listener_(printer_sim::ListenOnLoopback(&port_)) { EXPECT_TRUE(listener_); }
  ~LoopbackPrinter() { Wait(); }
  template <typename Handler>
  void Serve(Handler serve) {
    thread_ = std::thread([this, serve] {
      kiv::UniqueFd connection(::accept(listener_.get(), nullptr, nullptr));
      serve(connection.get());
    });
  }
  int port() const { return port_; }
  // Waits until `serve` has returned, so what it saw can be checked.
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  int port_ = 0;
  kiv::UniqueFd listener_;
  std::thread thread_;
};

class PrnlibWlanTest : public PrnlibTest {
 protected:
  void UsePrinterAt(int port, int receiveTimeout = 2) {
    PrnWlanSettings settings{receiveTimeout, u"127.0.0.1", port};
    ASSERT_EQ(PRNSetWLAN(&settings), 0);
    ASSERT_EQ(PRNInit(3, 2), 0);
  }
};

std::string ReadSome(int fd, std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::recv(fd, bytes.data() + done, count - done, 0);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

TEST_F(PrnlibWlanTest, SendsInPiecesAndReceivesTheAnswer) {
  LoopbackPrinter printer;
  const std::string job(10000, 'x');
  std::string seen;
  printer.Serve([&](int fd) {
    seen = ReadSome(fd, job.size());
    ::send(fd, "\x06", 1, MSG_NOSIGNAL);
  });
  UsePrinterAt(printer.port());
  ASSERT_EQ(PRNOpen(), 0);
  EXPECT_EQ(PRNOpen(), -1) << "already open";
  int sent = -1;
  EXPECT_EQ(PRNSend(reinterpret_cast<const win::BYTE*>(job.data()), static_cast<int>(job.size()), &sent), 0);
  EXPECT_EQ(sent, static_cast<int>(job.size()));
  win::BYTE answer = 0;
  int received = -1;
  EXPECT_EQ(PRNReceive(&answer, 1, &received), 0);
  EXPECT_EQ(received, 1);
  EXPECT_EQ(answer, 0x06);
  EXPECT_EQ(PRNSend(&answer, 0, &sent), 0);
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(PRNClose(), 0);
  EXPECT_EQ(PRNClose(), -4);
  EXPECT_EQ(seen, job);
}

struct FailureCase {
  const char* name;
  bool printerCloses;  // else it stays silent
  int expected;
  int receiveTimeout;  // s
};

TEST_F(PrnlibWlanTest, SilenceTimesOutAndADropFails) {
  // A short time-out for the silence, a long one where the drop must come first.
  const FailureCase cases[] = {{"silent printer", false, -6, 1}, {"dropped connection", true, -1, 30}};
  for (const FailureCase& c : cases) {
    kiv::clock::UseScaled(100);
    LoopbackPrinter printer;
    printer.Serve([&](int fd) {
      if (!c.printerCloses) ReadSome(fd, 1);  // holds the line open until the terminal closes it
    });
    UsePrinterAt(printer.port(), c.receiveTimeout);
    ASSERT_EQ(PRNOpen(), 0) << c.name;
    win::BYTE answer[4];
    int received = -1;
    EXPECT_EQ(PRNReceive(answer, 4, &received), c.expected) << c.name;
    EXPECT_EQ(received, 0) << c.name;
    PRNDeinit(0);
  }
}

TEST_F(PrnlibWlanTest, NoPrinterListening) {
  UsePrinterAt(kiv::testing::FreeLoopbackPort());
  EXPECT_EQ(PRNOpen(), -1);
  int sent = -1;
  const win::BYTE byte = 1;
  EXPECT_EQ(PRNSend(&byte, 1, &sent), -4) << "a failed open leaves no connection";
}

// A printer that stops reading: once the socket buffers are full, the send's attempts to find
// room run out and it fails with what went out so far, instead of waiting for ever.
TEST_F(PrnlibWlanTest, APrinterThatStopsReadingFailsTheSend) {
  kiv::clock::UseScaled(100);
  std::atomic<bool> finished{false};
  LoopbackPrinter printer;
  printer.Serve([&finished](int) {
    while (!finished) std::this_thread::sleep_for(std::chrono::milliseconds(5));  // reads nothing
  });
  struct Release {
    std::atomic<bool>& flag;
    ~Release() { flag = true; }  // before the printer's thread is joined, whatever failed
  } release{finished};
  UsePrinterAt(printer.port());
  ASSERT_EQ(PRNOpen(), 0);
  const std::string job(64 << 20, 'x');
  int sent = -1;
  EXPECT_EQ(PRNSend(reinterpret_cast<const win::BYTE*>(job.data()), static_cast<int>(job.size()), &sent), -1);
  EXPECT_GT(sent, 0);
  EXPECT_LT(sent, static_cast<int>(job.size()));
  PRNDeinit(0);
}

// What the terminal sends its top-level windows when it comes back from suspend; sent rather
// than posted so the flag is set when the call returns.
void BroadcastPowerEvent(win::WPARAM event) {
  const win::HWND watch = win::FindWindow(u"WatchThePowerEventWindow", u"WatchThePowerEventThread");
  ASSERT_NE(watch, 0u) << "the power watch runs while the library is initialised";
  win::SendMessage(watch, win::WM_POWERBROADCAST, event, 0);
}

TEST_F(PrnlibWlanTest, AResumeBreaksTransfersUntilTheNextOpen) {
  LoopbackPrinter printer;
  std::string seen;
  printer.Serve([&](int fd) {
    seen = ReadSome(fd, 2);  // up to the close of the first connection
  });
  UsePrinterAt(printer.port());
  ASSERT_EQ(PRNOpen(), 0);
  const win::BYTE byte = 'a';
  int sent = -1, received = -1;
  BroadcastPowerEvent(4);  // suspend: nothing breaks yet
  EXPECT_EQ(PRNSend(&byte, 1, &sent), 0);
  BroadcastPowerEvent(7);  // resume from suspend
  EXPECT_EQ(PRNSend(&byte, 1, &sent), -5);
  EXPECT_EQ(sent, 0);
  win::BYTE answer = 0;
  EXPECT_EQ(PRNReceive(&answer, 1, &received), -5);
  EXPECT_EQ(received, 0);
  EXPECT_EQ(PRNClose(), 0);
  ASSERT_EQ(PRNOpen(), 0) << "a second connection waits in the listener's backlog";
  EXPECT_EQ(PRNSend(&byte, 1, &sent), 0) << "the open cleared the flag";
  PRNDeinit(0);
  EXPECT_EQ(win::FindWindow(u"WatchThePowerEventWindow", nullptr), 0u) << "the watch ends with the library";
  printer.Wait();
  EXPECT_EQ(seen, "a");
}

}  // namespace
