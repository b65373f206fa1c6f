/*
 * Checks which settings the library accepts and how it stores them, the results of calls made in
 * the wrong state, the power calls made per model, and the CRC-16, all without a printer. The
 * table tests set a value, compare the result code and read accepted values back in their
 * normalised form. Settings can change only while the library is not initialised, so the order of
 * init, set and deinit matters. The last test starts this same binary as a second process, whose
 * init result comes back as its exit status.
 */
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "prnlib_fixture.h"
#include "platform/machine/machine.h"
#include "platform/text/text.h"
#include "prnlib/prnlib.h"
#include "termsys/device.h"

// Handed to the spawned process, so that it sees the variable set with setenv just before.
extern char** environ;

namespace {

template <std::size_t N>
void Put(char16_t (&field)[N], std::u16string_view text) {
  // Zeroing first ends a shorter text. A text of N or more characters fills the field with no
  // terminator, which lets the tests pass over-long input to the checks.
  std::memset(field, 0, sizeof field);
  text.copy(field, std::min(text.size(), N));
}

struct BtCase {
  const char* name;
  int inquiry, receive;
  const char16_t* address;
  const char16_t* passKey;
  int result;
  const char16_t* stored;
};

TEST_F(PrnlibTest, BluetoothSettingsAreCheckedAndNormalised) {
  // Rows sit on both sides of each limit: inquiry 60 and receive 30 pass while 61 and 31 fail, and
  // a pass key of 16 characters passes while 17 fails.
  const BtCase cases[] = {
      {"lower case stored in capitals", 60, 30, u"00:80:c8:12:34:56", u"1234", 0, u"00:80:C8:12:34:56"},
      {"no separators", 10, 10, u"0080C8123456", u"", -2, nullptr},
      {"separator misplaced", 10, 10, u"0:080:C8:12:34:56", u"", -2, nullptr},
      {"not hex", 10, 10, u"00:80:C8:12:34:5G", u"", -2, nullptr},
      {"18 characters", 10, 10, u"00:80:C8:12:34:56:", u"", -2, nullptr},
      {"inquiry 61", 61, 10, u"00:80:C8:12:34:56", u"", -2, nullptr},
      {"receive 31", 10, 31, u"00:80:C8:12:34:56", u"", -2, nullptr},
      {"negative time-out", -1, 10, u"00:80:C8:12:34:56", u"", -2, nullptr},
      {"pass key of 17", 10, 10, u"00:80:C8:12:34:56", u"12345678901234567", -2, nullptr},
      {"pass key of 16", 10, 10, u"00:80:C8:12:34:56", u"1234567890123456", 0, u"00:80:C8:12:34:56"},
  };
  for (const BtCase& c : cases) {
    PrnBluetoothSettings in{};
    in.inquiryTimeout = c.inquiry;
    in.receiveTimeout = c.receive;
    Put(in.address, c.address);
    Put(in.passKey, c.passKey);
    // Flags other than 0 and 1 are accepted but stored as 1, so 5 and 2 both read back as 1.
    // Encryption stays 0 from the initialiser.
    in.usePassKey = 5;
    in.authentication = 2;
    EXPECT_EQ(PRNSetBluetooth(&in), c.result) << c.name;
    // Refused rows have a null `stored`, from which no string may be built.
    if (c.result != 0) continue;
    PrnBluetoothSettings out{};
    EXPECT_EQ(PRNGetBluetooth(&out), 0);
    EXPECT_EQ(std::u16string(out.address), c.stored) << c.name;
    EXPECT_EQ(std::u16string(out.passKey), c.passKey) << c.name;
    EXPECT_EQ(out.usePassKey, 1);
    EXPECT_EQ(out.authentication, 1);
    EXPECT_EQ(out.encryption, 0);
  }
}

struct WlanCase {
  const char16_t* address;
  int port;
  int result;
  const char16_t* stored;
};

TEST_F(PrnlibTest, WlanSettingsAreCheckedAndNormalised) {
  // Octets are decimal even with leading zeros: 010 is stored as 10, not as octal 8. Three digits
  // are the most allowed, so 0001 fails although its value would fit.
  const WlanCase cases[] = {
      {u"192.168.001.010", 9100, 0, u"192.168.1.10"}, {u"0.0.0.0", 65535, 0, u"0.0.0.0"},
      {u"192.168.1.256", 1024, -2, nullptr},          {u"192.168.1", 1024, -2, nullptr},
      {u"192.168.1.1.1", 1024, -2, nullptr},          {u"192.168..1", 1024, -2, nullptr},
      {u"192.168.1.0001", 1024, -2, nullptr},         {u"192.168.1.a", 1024, -2, nullptr},
      {u"127.0.0.1", 65536, -2, nullptr},             {u"127.0.0.1", -1, -2, nullptr},
  };
  for (const WlanCase& c : cases) {
    PrnWlanSettings in{10, {}, c.port};
    Put(in.address, c.address);
    EXPECT_EQ(PRNSetWLAN(&in), c.result) << kiv::text::Utf16ToUtf8(c.address);
    if (c.result != 0) continue;
    PrnWlanSettings out{};
    PRNGetWLAN(&out);
    EXPECT_EQ(std::u16string(out.address), c.stored);
    EXPECT_EQ(out.port, c.port);
  }
  const PrnIrdaSettings irda{61, 10}, irdaOk{60, 30};
  EXPECT_EQ(PRNSetIrDA(&irda), -2);
  EXPECT_EQ(PRNSetIrDA(&irdaOk), 0);
}

TEST_F(PrnlibTest, InitialisationStatesAndSettingsWhileInitialised) {
  EXPECT_EQ(PRNOpen(), -3);
  EXPECT_EQ(PRNInit(4, 1), -2);
  EXPECT_EQ(PRNInit(1, 3), -2);
  // Succeeds only if the two refused calls above took nothing. The same call repeated then fails,
  // because the library is already initialised.
  EXPECT_EQ(PRNInit(1, 1), 0) << "a refused init leaves nothing held";
  EXPECT_EQ(PRNInit(1, 1), -1);
  const PrnIrdaSettings irda{10, 10};
  EXPECT_EQ(PRNSetIrDA(&irda), -1);
  EXPECT_EQ(PRNClose(), -4);
  int sent = 0;
  const win::BYTE byte = 0;
  EXPECT_EQ(PRNSend(&byte, 1, &sent), -4);
  // With no connection open the result would be -4, as above; -1 shows that the missing count
  // pointer is checked first.
  EXPECT_EQ(PRNSend(&byte, 1, nullptr), -1);
  EXPECT_EQ(PRNDeinit(0), 0);
  EXPECT_EQ(PRNSetIrDA(&irda), 0);
  EXPECT_EQ(PRNSaveLogData(u"\\log.bin"), -1) << "the log is not enabled";
}

TEST_F(PrnlibTest, WlanInitSwitchesWlanPowerByModel) {
  kiv::termsys::Configure([](kiv::termsys::DeviceState& s) { s.model = {4, 0, 0}; });
  ASSERT_EQ(PRNInit(3, 2), 0);
  EXPECT_EQ(PRNDeinit(1), 0);
  kiv::termsys::Configure([](kiv::termsys::DeviceState& s) { s.model = {7, 0, 0}; });
  ASSERT_EQ(PRNInit(3, 2), 0);
  EXPECT_EQ(PRNDeinit(1), 0);
  // An unknown model fails the init, and the list below has no entry for it, so no power call may
  // have been made.
  kiv::termsys::Configure([](kiv::termsys::DeviceState& s) { s.modelKnown = false; });
  EXPECT_EQ(PRNInit(3, 2), -1);
  using E = kiv::termsys::JournalEntry;
  const std::vector<E> expected{{"SysEnableCardDetect", {0}}, {"SysDisableCardDetect", {0}},
                                {"SysEnableWLAN", {}},         {"SysDisableWLAN", {}}};
  EXPECT_EQ(kiv::termsys::Journal(), expected);
}

struct CrcCase {
  const char* bytes;
  win::WORD initial, expected;
};

TEST(PrnCrc16, ArcCheckValues) {
  // Empty input returns the initial value unchanged. The last literal is split after \x02 because
  // A, B and C are hex digits and would otherwise join the escape.
  const CrcCase cases[] = {
      {"123456789", 0x0000, 0xBB3D}, {"", 0x1234, 0x1234}, {"A", 0x0000, 0x30C0}, {"\x02" "ABC\x03", 0xFFFF, 0xD998},
  };
  for (const CrcCase& c : cases) {
    const std::string bytes(c.bytes);
    const win::WORD crc =
        PRNCalcCRC16(c.initial, reinterpret_cast<const win::BYTE*>(bytes.data()), static_cast<int>(bytes.size()));
    EXPECT_EQ(crc, c.expected) << c.bytes;
  }
  // Updating piece by piece equals one pass.
  const std::string text = "123456789";
  const auto* bytes = reinterpret_cast<const win::BYTE*>(text.data());
  // The CRC of the first 4 bytes is the initial value for the other 5, so no final step may alter
  // the result between calls.
  EXPECT_EQ(PRNCalcCRC16(PRNCalcCRC16(0, bytes, 4), bytes + 4, 5), 0xBB3D);
}

}  // namespace

namespace {

// The other process of the single-instance test: initialises the library on the machine it is
// given and exits with the result (as a byte). Run only when that test starts it.
TEST_F(PrnlibTest, DISABLED_InitInAnotherProcess) {
  const char* root = std::getenv("KIV_PRNLIB_OTHER_ROOT");
  if (root == nullptr) GTEST_SKIP();
  // Replaces the machine SetUp made for this process with the parent's, so both compete for the
  // same library.
  kiv::machine::Use(root);
  // Leaves at once, without TearDown or the test runner's own exit code. A result of -1 becomes
  // 255.
  std::_Exit(static_cast<unsigned char>(PRNInit(1, 2)));
}

// The other process's PRNInit result while this one holds the library, and after it let go.
int InitInAnotherProcess(const std::filesystem::path& root) {
  ::setenv("KIV_PRNLIB_OTHER_ROOT", root.c_str(), 1);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=PrnlibTest.DISABLED_InitInAnotherProcess";
  std::string disabled = "--gtest_also_run_disabled_tests";
  // The strings are named variables because argv needs writable pointers that stay valid through
  // the spawn.
  char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ);
  ::unsetenv("KIV_PRNLIB_OTHER_ROOT");
  int status = 0;
  // 999 lies outside the range of a signed byte, so a failed start or an abnormal end cannot pass
  // for a PRNInit result.
  if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 999;
  // Undoes the cast to a byte in the other process: 255 becomes -1 again.
  return static_cast<signed char>(WEXITSTATUS(status));
}

TEST_F(PrnlibTest, OneProcessAtATimeHoldsTheLibrary) {
  ASSERT_EQ(PRNInit(1, 2), 0);
  EXPECT_EQ(InitInAnotherProcess(root_), -1);
  ASSERT_EQ(PRNDeinit(0), 0);
  EXPECT_EQ(InitInAnotherProcess(root_), 0) << "the mutex went with the deinit";
}

}  // namespace
