#include "driver_fixture.h"

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/devices/device.h"
#include "platform/files/files.h"

namespace kiv::lzr::testing {

Bytes Words(std::initializer_list<std::uint32_t> words) {
  Bytes b;
  for (std::uint32_t w : words)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
  return b;
}

std::uint32_t WordAt(const Bytes& b, std::size_t at) {
  std::uint32_t w = 0;
  std::memcpy(&w, b.data() + at, 4);
  return w;
}

std::size_t ScanEnds() {
  // A scan ends with the blink off and the filters off, in that order; nothing else does both.
  const auto actions = kiv::lzrhw::Actions();
  std::size_t ends = 0;
  for (std::size_t i = 1; i < actions.size(); ++i)
    if (actions[i - 1] == "SetBlink 0" && actions[i] == "SetFilter 0") ++ends;
  return ends;
}

void LaserDriver::TearDown() {
  Close();
  LaserTerminal::TearDown();
}

bool LaserDriver::Open() {
  handle_ = win::CreateFile(kDriverDevice, win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr, win::OPEN_EXISTING, 0, 0);
  return handle_ != win::INVALID_HANDLE_VALUE;
}

void LaserDriver::Close() {
  if (handle_ != win::INVALID_HANDLE_VALUE) win::CloseHandle(handle_);
  handle_ = win::INVALID_HANDLE_VALUE;
}

Bytes LaserDriver::Request(std::uint32_t code, Bytes in, std::uint32_t outSize) {
  Bytes out(outSize, 0xEE);
  win::DWORD returned = 0;
  EXPECT_TRUE(win::DeviceIoControl(handle_, code, in.empty() ? nullptr : in.data(), static_cast<win::DWORD>(in.size()),
                                   out.empty() ? nullptr : out.data(), outSize, &returned, nullptr))
      << "code " << code << ", error " << win::GetLastError();
  return out;
}

std::int32_t LaserDriver::Result(std::uint32_t code, Bytes in) {
  return static_cast<std::int32_t>(WordAt(Request(code, std::move(in), 4), 0));
}

void LaserDriver::SetOptions(const LzrOptions& options) {
  ASSERT_EQ(Result(static_cast<std::uint32_t>(Code::SetOptions), BytesOf(options)), kOk);
}

LzrOptions LaserDriver::Options() {
  const Bytes out = Request(static_cast<std::uint32_t>(Code::GetOptions), {}, sizeof(LzrOptions) + 4);
  LzrOptions o;
  std::memcpy(&o, out.data(), sizeof o);
  return o;
}

std::int32_t LaserDriver::OpenSession(win::HWND window) {
  return Result(static_cast<std::uint32_t>(Code::OpenSession), Words({window, 0, window}));
}

std::vector<std::string> LaserDriver::TakeAll() {
  std::vector<std::string> texts;
  for (;;) {
    const Bytes out = Request(static_cast<std::uint32_t>(Code::TakeRecord), {}, sizeof(TakenRecord));
    TakenRecord taken;
    std::memcpy(&taken, out.data(), sizeof taken);
    if (taken.code == -1) return texts;
    texts.emplace_back(taken.data, taken.data + taken.length);
  }
}

void LaserDriver::AwaitScanEnds(std::size_t scans) {
  EXPECT_TRUE(WaitUntil([scans] { return ScanEnds() >= scans; })) << "the scan did not end";
  // After its end actions the scanning thread notifies and goes idle; a stop request waits for
  // that (and changes nothing when it is idle already).
  Result(static_cast<std::uint32_t>(Code::StopScan));
}

}  // namespace kiv::lzr::testing
