/*
 * Drives the Win32 comm calls against a pseudo-terminal pair bound as COM1, with the test acting
 * as the device at the far end. Bytes travel through the pair, while modem lines, line errors and
 * the answer to an open are set and read through kiv::serial by port name. The fixture opens the
 * port before each test and closes it after; a test that needs it closed does so itself and resets
 * port_. Time-out tests switch to the virtual clock to compare durations exactly, while waits for
 * bytes or threads are bounded by the steady clock.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/clock/clock.h"
#include "platform/devices/comm.h"
#include "platform/devices/serial_ports.h"
#include "platform/files/files.h"
#include "pty_pair.h"
#include "temp_machine.h"

namespace {

using kiv::serial::PeerLine;

// Share mode 0 asks for exclusive use, and OPEN_EXISTING never creates a file for an unknown name.
// The caller closes the handle; a failed open gives INVALID_HANDLE_VALUE.
win::HANDLE OpenPort(const char16_t* name) {
  return win::CreateFile(name, win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr, win::OPEN_EXISTING, 0, 0);
}

// ClearCommError takes the pending line errors as it reads the queue counts, so each call here
// clears them. A test that cares about errors must pass a pointer on the first call after they are
// raised.
win::COMSTAT Status(win::HANDLE port, win::DWORD* errors = nullptr) {
  win::COMSTAT status;
  win::DWORD taken = 0;
  EXPECT_TRUE(win::ClearCommError(port, &taken, &status));
  if (errors != nullptr) *errors = taken;
  return status;
}

// Waits (bounded, real time) until the port's input queue holds `count` bytes: they pass
// through socat on their own time.
void AwaitInput(win::HANDLE port, win::DWORD count) {
  // The steady clock keeps this limit real even after a test has switched kiv::clock to virtual
  // time.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Status(port).cbInQue < count && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The loop ends on count or more, but the check is for equality, so surplus bytes left by an
  // earlier step fail too. A failed ASSERT returns only from this helper, and the calling test
  // goes on.
  ASSERT_EQ(Status(port).cbInQue, count);
}

class SerialPort : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    // Tests that switch to the virtual clock do not switch back, so both SetUp and TearDown
    // restore the real one.
    kiv::clock::UseReal();
    UseWithIni("[machine]\nkind=terminal\n");
    line_ = std::make_unique<kiv::testing::PtyPair>(root_, "COM1");
    ASSERT_TRUE(line_->ok());
    port_ = OpenPort(u"COM1:");
    ASSERT_NE(port_, win::INVALID_HANDLE_VALUE) << win::GetLastError();
  }
  void TearDown() override {
    kiv::clock::UseReal();
    // A test that closes the port itself must set port_ to INVALID_HANDLE_VALUE, or the handle
    // would be closed twice. The port is closed before the pty pair beneath it is released.
    if (port_ != win::INVALID_HANDLE_VALUE) win::CloseHandle(port_);
    line_.reset();
    TempMachine::TearDown();
  }

  // The arguments follow the order of COMMTIMEOUTS, with the write multiplier fixed at 0. A
  // writeConstant of 0 as well means that writes have no time-out.
  void SetTimeouts(win::DWORD interval, win::DWORD multiplier, win::DWORD constant, win::DWORD writeConstant = 0) {
    const win::COMMTIMEOUTS t{interval, multiplier, constant, 0, writeConstant};
    ASSERT_TRUE(win::SetCommTimeouts(port_, &t));
  }

  std::unique_ptr<kiv::testing::PtyPair> line_;
  win::HANDLE port_ = win::INVALID_HANDLE_VALUE;
};

TEST_F(SerialPort, EveryByteValuePassesBothWays) {
  std::string all;
  // The 256 values include NUL, CR, LF, XON and XOFF, which a terminal line not in raw mode would
  // change or swallow.
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  win::DWORD done = 0;
  ASSERT_TRUE(win::WriteFile(port_, all.data(), 256, &done, nullptr));
  EXPECT_EQ(done, 256u);
  EXPECT_EQ(line_->Receive(256), all);

  line_->Send(all);
  // With no interval time-out, a pause between chunks does not end the read; it returns at 256
  // bytes or after 10 seconds.
  SetTimeouts(0, 0, 10000);
  std::string got(256, '\0');
  ASSERT_TRUE(win::ReadFile(port_, got.data(), 256, &done, nullptr));
  EXPECT_EQ(done, 256u);
  EXPECT_EQ(got, all);
}

TEST_F(SerialPort, NamesOpenTheMappedPortOnceAtATime) {
  // The fixture already holds COM1, so a second open is denied, whereas the unmapped COM2 is not
  // found.
  EXPECT_EQ(OpenPort(u"COM1:"), win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
  EXPECT_EQ(OpenPort(u"COM2:"), win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
  // A map entry that is no device node is no port.
  MakeFile("plain");
  ASSERT_TRUE(kiv::serial::BindPort(u"COM3", root_ / "plain"));
  EXPECT_EQ(OpenPort(u"COM3:"), win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
  // The target is the same file that was accepted for COM3, so it is the path in the name that is
  // refused.
  EXPECT_FALSE(kiv::serial::BindPort(u"../COM4", root_ / "plain"));

  // The port admits one owner at a time, so the fixture's handle must go before the spellings
  // below are tried. For the same reason the loop closes each handle before the next open.
  win::CloseHandle(port_);
  port_ = win::INVALID_HANDLE_VALUE;
  UseWithIni("[machine]\nkind=PC\n");
  for (const char16_t* name : {u"\\\\.\\COM1", u"com1", u"COM1:"}) {
    const win::HANDLE h = OpenPort(name);
    EXPECT_NE(h, win::INVALID_HANDLE_VALUE) << kiv::text::Utf16ToUtf8(name);
    win::CloseHandle(h);
  }
}

// Read time-outs on the virtual clock, with the bytes already at the port.
TEST_F(SerialPort, ReadsEndAsTheirTimeOutsSay) {
  struct Case {
    const char* what;
    win::COMMTIMEOUTS timeouts;
    std::string waiting;
    win::DWORD asked;
    win::DWORD got;
    std::uint64_t tookMs;
  };
  // The total limit is the multiplier times the bytes asked for, plus the constant: 10 * 5 + 200 =
  // 250 ms in the third case. MAXDWORD with two zeros returns at once with whatever is queued. In
  // the last case the bytes are already there, so the 40 ms interval counts from the start of the
  // read. Each case reads all it sent, which leaves the queue empty for the next one.
  const std::array<Case, 6> cases{{
      {"at once, nothing there", {win::MAXDWORD, 0, 0, 0, 0}, "", 5, 0, 0},
      {"at once, what is there", {win::MAXDWORD, 0, 0, 0, 0}, "abc", 5, 3, 0},
      {"total time-out ends a short read", {0, 10, 200, 0, 0}, "ab", 5, 2, 250},
      {"whole read before the time-out", {0, 0, 1000, 0, 0}, "abcde", 5, 5, 0},
      {"first byte, nothing comes", {win::MAXDWORD, win::MAXDWORD, 300, 0, 0}, "", 5, 0, 300},
      {"interval after the last byte", {40, 0, 0, 0, 0}, "xy", 5, 2, 40},
  }};
  // Virtual time lets tookMs be compared for equality, without slack for scheduling.
  kiv::clock::UseVirtual(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(win::SetCommTimeouts(port_, &c.timeouts));
    line_->Send(c.waiting);
    AwaitInput(port_, static_cast<win::DWORD>(c.waiting.size()));
    char buffer[8] = {};
    // No case expects 99, so a read that leaves the count unwritten is caught.
    win::DWORD done = 99;
    const std::uint64_t start = kiv::clock::NowMs();
    ASSERT_TRUE(win::ReadFile(port_, buffer, c.asked, &done, nullptr));
    EXPECT_EQ(kiv::clock::NowMs() - start, c.tookMs);
    EXPECT_EQ(done, c.got);
    EXPECT_EQ(std::string(buffer, done), c.waiting.substr(0, done));
  }
}

TEST_F(SerialPort, FirstByteModeReturnsAsSoonAsBytesCome) {
  // MAXDWORD for both interval and multiplier ends the read at the first bytes to arrive; the 10
  // seconds only bound a failure.
  SetTimeouts(win::MAXDWORD, win::MAXDWORD, 10000);
  std::thread peer([&] { line_->Send("hi"); });
  char buffer[8];
  win::DWORD done = 0;
  ASSERT_TRUE(win::ReadFile(port_, buffer, sizeof buffer, &done, nullptr));
  peer.join();
  // The read may see "h" alone or both bytes, depending on how they arrive, so whatever came is
  // compared as a prefix of "hi".
  EXPECT_GE(done, 1u);
  EXPECT_EQ(std::string(buffer, done), std::string("hi").substr(0, done));
}

TEST_F(SerialPort, ModemLinesTravelOnTheSideChannel) {
  win::DWORD status = 0;
  ASSERT_TRUE(win::GetCommModemStatus(port_, &status));
  // CTS and DSR are on before the test has set any peer line; the later checks build on this
  // state.
  EXPECT_EQ(status, win::MS_CTS_ON | win::MS_DSR_ON);
  ASSERT_TRUE(win::EscapeCommFunction(port_, win::SETDTR));
  ASSERT_TRUE(win::EscapeCommFunction(port_, win::SETRTS));
  EXPECT_TRUE(kiv::serial::ReadLines(u"COM1").dtr);
  EXPECT_TRUE(kiv::serial::ReadLines(u"COM1").rts);

  ASSERT_TRUE(kiv::serial::SetPeerLine(u"COM1", PeerLine::Dsr, false));
  // The lower-case name reaches the same port: RLSD shows up in the status read below through
  // port_.
  ASSERT_TRUE(kiv::serial::SetPeerLine(u"com1", PeerLine::Rlsd, true));
  ASSERT_TRUE(win::GetCommModemStatus(port_, &status));
  EXPECT_EQ(status, win::MS_CTS_ON | win::MS_RLSD_ON);

  ASSERT_TRUE(win::EscapeCommFunction(port_, win::CLRRTS));
  ASSERT_TRUE(win::EscapeCommFunction(port_, win::SETBREAK));
  auto lines = kiv::serial::ReadLines(u"COM1");
  EXPECT_TRUE(lines.dtr);
  EXPECT_FALSE(lines.rts);
  EXPECT_TRUE(lines.breakOn);
  EXPECT_FALSE(win::EscapeCommFunction(port_, 42));

  win::DCB dcb;
  ASSERT_TRUE(win::GetCommState(port_, &dcb));
  // SetCommState moves the lines as well: DISABLE drops the DTR raised above, and HANDSHAKE raises
  // the RTS just cleared.
  dcb.fDtrControl = win::DTR_CONTROL_DISABLE;
  dcb.fRtsControl = win::RTS_CONTROL_HANDSHAKE;
  ASSERT_TRUE(win::SetCommState(port_, &dcb));
  lines = kiv::serial::ReadLines(u"COM1");
  EXPECT_FALSE(lines.dtr);
  EXPECT_TRUE(lines.rts);

  win::CloseHandle(port_);
  port_ = win::INVALID_HANDLE_VALUE;
  // Closing drops every line the owner held, including the break that was still on.
  lines = kiv::serial::ReadLines(u"COM1");
  EXPECT_FALSE(lines.dtr || lines.rts || lines.breakOn);
}

// A terminal on the line speaks as soon as it sees DTR; the owner's set-up purges the input
// queue once, after the open. The lines go up only with the set-up, so nothing the terminal
// says is purged, whichever way the owner sets its lines up.
TEST_F(SerialPort, APeerThatAnswersDtrLosesNothingToTheOwnersOpeningPurge) {
  win::CloseHandle(port_);
  port_ = win::INVALID_HANDLE_VALUE;
  ASSERT_FALSE(kiv::serial::ReadLines(u"COM1").dtr);  // closed: down
  // The hex escape ends at H, which is no hex digit, so this is five bytes: 0x05, H, T, 0 and 1.
  const std::string opening = "\x05HT01";
  enum class Raise { SetStateEnables, EscapeAfterDisabledState };
  for (const Raise raise : {Raise::SetStateEnables, Raise::EscapeAfterDisabledState}) {
    SCOPED_TRACE(static_cast<int>(raise));
    bool spoke = false;
    // The terminal looks at DTR between the owner's steps and speaks once; its bytes are in the
    // port's queue before the owner's next step.
    const auto terminal = [&](win::HANDLE port) {
      // Until DTR is up this does nothing and stays armed, so calling it after each step finds the
      // first step that raises the line.
      if (spoke || !kiv::serial::ReadLines(u"COM1").dtr) return;
      spoke = true;
      line_->Send(opening);
      AwaitInput(port, static_cast<win::DWORD>(opening.size()));
    };
    const win::HANDLE port = OpenPort(u"COM1:");
    ASSERT_NE(port, win::INVALID_HANDLE_VALUE);
    terminal(port);
    ASSERT_TRUE(win::SetupComm(port, 40960, 4096));
    terminal(port);
    ASSERT_TRUE(win::PurgeComm(port, win::PURGE_TXABORT | win::PURGE_RXABORT | win::PURGE_TXCLEAR | win::PURGE_RXCLEAR));
    terminal(port);
    const win::COMMTIMEOUTS timeouts{0, 0, 1000, 0, 1000};
    ASSERT_TRUE(win::SetCommTimeouts(port, &timeouts));
    win::DCB dcb;
    ASSERT_TRUE(win::GetCommState(port, &dcb));
    dcb.BaudRate = win::CBR_115200;
    // In the first round DTR rises here, with SetCommState. In the second it stays down until the
    // SETDTR below, so the terminal speaks one step later.
    dcb.fDtrControl = raise == Raise::SetStateEnables ? win::DTR_CONTROL_ENABLE : win::DTR_CONTROL_DISABLE;
    dcb.fRtsControl = win::RTS_CONTROL_HANDSHAKE;
    ASSERT_TRUE(win::SetCommState(port, &dcb));
    terminal(port);
    ASSERT_TRUE(win::EscapeCommFunction(port, win::SETDTR));
    terminal(port);
    ASSERT_TRUE(spoke);
    std::string got(opening.size(), '\0');
    win::DWORD done = 0;
    ASSERT_TRUE(win::ReadFile(port, got.data(), static_cast<win::DWORD>(got.size()), &done, nullptr));
    // Had the purge taken the opening bytes, the read would end after its 1000 ms with a shorter
    // text and fail here.
    EXPECT_EQ(got.substr(0, done), opening);
    win::CloseHandle(port);
    // DTR must be down again after the close, or the next round's terminal would speak before the
    // purge.
    EXPECT_FALSE(kiv::serial::ReadLines(u"COM1").dtr);
  }
}

TEST_F(SerialPort, LineErrorsAreTakenOnceWithTheQueueCounts) {
  line_->Send("1234567");
  // The wait comes before the errors are raised because it polls through Status, which would take
  // them.
  AwaitInput(port_, 7);
  ASSERT_TRUE(kiv::serial::RaiseLineErrors(u"COM1", win::CE_FRAME));
  ASSERT_TRUE(kiv::serial::RaiseLineErrors(u"COM1", win::CE_OVERRUN));
  win::DWORD errors = 0;
  const win::COMSTAT status = Status(port_, &errors);
  // Errors raised separately collect as bits until one call takes them all; the second call
  // therefore finds 0 while the seven bytes are still queued.
  EXPECT_EQ(errors, win::CE_FRAME | win::CE_OVERRUN);
  EXPECT_EQ(status.cbInQue, 7u);
  Status(port_, &errors);
  EXPECT_EQ(errors, 0u);

  ASSERT_TRUE(win::PurgeComm(port_, win::PURGE_RXCLEAR | win::PURGE_TXCLEAR));
  EXPECT_EQ(Status(port_).cbInQue, 0u);
  // 0x10 lies outside the four PURGE flags, which occupy bits 0x1 to 0x8.
  EXPECT_FALSE(win::PurgeComm(port_, 0x10));
}

TEST_F(SerialPort, CtsFlowControlHoldsWritesUntilTheTimeOut) {
  win::DCB dcb;
  ASSERT_TRUE(win::GetCommState(port_, &dcb));
  dcb.fOutxCtsFlow = 1;
  ASSERT_TRUE(win::SetCommState(port_, &dcb));
  SetTimeouts(0, 0, 0, 500);
  // With fOutxCtsFlow set, a lowered CTS holds output, so the write below can end only by its 500
  // ms time-out.
  ASSERT_TRUE(kiv::serial::SetPeerLine(u"COM1", PeerLine::Cts, false));
  kiv::clock::UseVirtual(true);
  win::DWORD done = 99;
  const std::uint64_t start = kiv::clock::NowMs();
  // A write that times out still returns TRUE; only the count of 0 tells the caller that nothing
  // was sent.
  ASSERT_TRUE(win::WriteFile(port_, "held", 4, &done, nullptr));
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(kiv::clock::NowMs() - start, 500u);
  EXPECT_TRUE(Status(port_).fCtsHold);

  ASSERT_TRUE(kiv::serial::SetPeerLine(u"COM1", PeerLine::Cts, true));
  ASSERT_TRUE(win::WriteFile(port_, "sent", 4, &done, nullptr));
  EXPECT_EQ(done, 4u);
  // Receiving "sent" first also shows that the timed-out "held" was dropped, not queued for later.
  EXPECT_EQ(line_->Receive(4), "sent");
}

TEST_F(SerialPort, EventWaitsSeeLineChangesAndEndOnANewMask) {
  ASSERT_TRUE(win::SetCommMask(port_, win::EV_DSR | win::EV_CTS));
  win::DWORD events = 0;
  std::thread waiter([&] { EXPECT_TRUE(win::WaitCommEvent(port_, &events, nullptr)); });
  // The change may come before or after the thread begins to wait. Both orders pass, because a
  // masked change is kept for the next wait.
  ASSERT_TRUE(kiv::serial::SetPeerLine(u"COM1", PeerLine::Dsr, false));
  waiter.join();
  EXPECT_EQ(events, win::EV_DSR);

  // A change while nobody waits is reported by the next wait.
  ASSERT_TRUE(kiv::serial::SetPeerLine(u"COM1", PeerLine::Cts, false));
  ASSERT_TRUE(win::WaitCommEvent(port_, &events, nullptr));
  // Only CTS is reported: the earlier wait already took the DSR change.
  EXPECT_EQ(events, win::EV_CTS);

  // A new mask ends a running wait with no events; it is set until the wait has seen one.
  std::atomic<bool> over{false};
  std::thread ended([&] {
    EXPECT_TRUE(win::WaitCommEvent(port_, &events, nullptr));
    over = true;
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!over && std::chrono::steady_clock::now() < until) {
    ASSERT_TRUE(win::SetCommMask(port_, win::EV_RXCHAR));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ended.join();
  // events still held EV_CTS from the wait before, so 0 shows that the ended wait wrote it.
  EXPECT_EQ(events, 0u);

  line_->Send("x");
  // The mask is still EV_RXCHAR from the loop above, so the arriving byte is what ends this wait.
  ASSERT_TRUE(win::WaitCommEvent(port_, &events, nullptr));
  EXPECT_EQ(events, win::EV_RXCHAR);
}

// A wait begun after the mask was cleared could never end: it fails at once, so a watcher whose
// owner cleared the mask just before the watcher began to wait still ends.
TEST_F(SerialPort, AnEventWaitWithNothingMaskedFailsAtOnce) {
  ASSERT_TRUE(win::SetCommMask(port_, 0));
  win::DWORD events = 0;
  EXPECT_FALSE(win::WaitCommEvent(port_, &events, nullptr));
  EXPECT_EQ(win::GetLastError(), static_cast<win::DWORD>(win::ERROR_INVALID_PARAMETER));
}

// A line watcher's event wait and transfers on the same port wait for line changes at the same
// time: no wait takes a change away from another, so the watcher sees every DSR change while
// reads come and go beside it.
TEST_F(SerialPort, AnEventWaitSeesEveryLineChangeWhileReadsWaitBesideIt) {
  ASSERT_TRUE(win::SetCommMask(port_, win::EV_DSR));
  win::COMMTIMEOUTS timeouts{};
  timeouts.ReadTotalTimeoutConstant = 1;  // each read waits a moment for bytes that never come
  ASSERT_TRUE(win::SetCommTimeouts(port_, &timeouts));
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  // Three readers with 1 ms time-outs keep entering and leaving their waits, so line changes fall
  // at many points of a read.
  for (int i = 0; i < 3; ++i) {
    readers.emplace_back([&] {
      char buffer[16];
      win::DWORD read = 0;
      while (!stop) win::ReadFile(port_, buffer, sizeof buffer, &read, nullptr);
    });
  }
  std::mutex mutex;
  std::condition_variable reported;
  int seen = 0;
  std::atomic<bool> watcherDone{false};
  std::thread watcher([&] {
    while (!stop) {
      win::DWORD events = 0;
      if (!win::WaitCommEvent(port_, &events, nullptr)) break;
      if (events == 0) continue;  // a new mask ended the wait
      std::lock_guard lock(mutex);
      ++seen;
      reported.notify_all();
    }
    watcherDone = true;
  });
  constexpr int kChanges = 400;
  for (int i = 1; i <= kChanges; ++i) {
    // Odd steps lower DSR and even steps raise it. The line starts on, so each call is a real
    // change, from i = 1 onwards.
    ASSERT_TRUE(kiv::serial::SetPeerLine(u"COM1", PeerLine::Dsr, i % 2 == 0));
    std::unique_lock lock(mutex);
    // Bounded only so that a lost change fails instead of hanging.
    if (!reported.wait_for(lock, std::chrono::seconds(10), [&] { return seen >= i; })) {
      ADD_FAILURE() << "the change " << i << " of DSR never woke the event wait";
      break;
    }
  }
  // A new mask ends the watcher's wait; set until the watcher has seen it.
  stop = true;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!watcherDone && std::chrono::steady_clock::now() < until) {
    EXPECT_TRUE(win::SetCommMask(port_, win::EV_DSR));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  watcher.join();
  for (std::thread& r : readers) r.join();
}

// A peer that is making its link holds opens until it answers or refuses.
TEST_F(SerialPort, OpensWaitForAPeerThatHoldsThem) {
  // The fixture's own handle must be closed first, or the opens below would meet a port already in
  // use.
  win::CloseHandle(port_);
  port_ = win::INVALID_HANDLE_VALUE;
  ASSERT_TRUE(kiv::serial::SetPeerAnswer(u"COM1", kiv::serial::PeerAnswer::Hold));
  win::HANDLE opened = win::INVALID_HANDLE_VALUE;
  std::thread opener([&] { opened = OpenPort(u"COM1:"); });
  // The answer may change before the thread reaches its open; the open succeeds in either order.
  // opened is read only after the join.
  ASSERT_TRUE(kiv::serial::SetPeerAnswer(u"COM1", kiv::serial::PeerAnswer::Open));
  opener.join();
  EXPECT_NE(opened, win::INVALID_HANDLE_VALUE);
  // The second round needs the port free, so that its failure comes from the refusal and not from
  // a port in use.
  win::CloseHandle(opened);

  ASSERT_TRUE(kiv::serial::SetPeerAnswer(u"COM1", kiv::serial::PeerAnswer::Hold));
  win::DWORD error = 0;
  std::thread refused([&] {
    opened = OpenPort(u"COM1:");
    // The last error belongs to the thread that made the call, so it must be read here and not
    // after the join.
    error = win::GetLastError();
  });
  ASSERT_TRUE(kiv::serial::SetPeerAnswer(u"COM1", kiv::serial::PeerAnswer::Refuse));
  refused.join();
  EXPECT_EQ(opened, win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(error, win::ERROR_NOT_READY);
}

TEST_F(SerialPort, LineSettingsAreCheckedAndKept) {
  struct Case {
    win::DWORD rate;
    win::BYTE size, parity, stop;
    bool ok;
  };
  // The refused cases each break one rule: a rate of 0, fewer than 5 data bits, a parity above
  // SPACEPARITY (4), 2 stop bits with 5 data bits, and 1.5 stop bits with 8.
  for (const Case& c : std::array<Case, 8>{{{115200, 8, win::NOPARITY, win::ONESTOPBIT, true},
                                            {110, 7, win::EVENPARITY, win::TWOSTOPBITS, true},
                                            {300, 5, win::MARKPARITY, win::ONE5STOPBITS, true},
                                            {0, 8, win::NOPARITY, win::ONESTOPBIT, false},
                                            {9600, 4, win::NOPARITY, win::ONESTOPBIT, false},
                                            {9600, 8, 5, win::ONESTOPBIT, false},
                                            {9600, 5, win::NOPARITY, win::TWOSTOPBITS, false},
                                            {9600, 8, win::NOPARITY, win::ONE5STOPBITS, false}}}) {
    win::DCB dcb;
    ASSERT_TRUE(win::GetCommState(port_, &dcb));
    const win::DCB before = dcb;
    dcb.BaudRate = c.rate;
    dcb.ByteSize = c.size;
    dcb.Parity = c.parity;
    dcb.StopBits = c.stop;
    EXPECT_EQ(win::SetCommState(port_, &dcb), c.ok ? win::TRUE : win::FALSE) << c.rate << ' ' << int{c.size};
    win::DCB now;
    ASSERT_TRUE(win::GetCommState(port_, &now));
    // A refused DCB must leave the earlier settings whole. From the fourth case on these are the
    // last accepted ones, 300 baud with 5 data bits.
    EXPECT_EQ(now.BaudRate, c.ok ? c.rate : before.BaudRate);
    EXPECT_EQ(now.ByteSize, c.ok ? c.size : before.ByteSize);
  }
  // An open handle to an ordinary file is no comm port, so the comm calls must reject it as an
  // invalid handle.
  win::HANDLE file = win::CreateFile(u"\\x", win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS, 0, 0);
  win::DCB dcb;
  EXPECT_FALSE(win::GetCommState(file, &dcb));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
  win::CloseHandle(file);
}

}  // namespace
