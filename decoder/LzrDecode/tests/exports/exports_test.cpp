// The library as the laser driver loads it: the C exports over the default decoder, its entry
// reading the machine's registry at load, and the fixed 100-byte data buffer.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "../../../../platform/tests/temp_machine.h"
#include "lzrdecode/lzrdecode.h"
#include "platform/process/module.h"
#include "platform/registry/registry.h"
#include "vmx/device.h"

namespace {

class ExportsTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=terminal\ncodepage=932\n");
    kiv::vmx::Reset();
    SetRank(6);  // no grade check
    module_ = win::LoadLibrary(u"LzrDecode.dll");
    ASSERT_NE(module_, 0u);
  }
  void TearDown() override {
    if (module_ != 0) win::FreeLibrary(module_);
    TempMachine::TearDown();
  }

  static void SetRank(win::DWORD value) {
    win::HKEY key = 0;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, u"Drivers\\NELVO\\Laser", 0, nullptr, 0,
                                  win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    win::RegSetValueEx(key, u"RnkChk", 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&value), 4);
    win::RegCloseKey(key);
  }

  template <class F>
  F Export(const char* name) {
    auto f = reinterpret_cast<F>(win::GetProcAddress(module_, name));
    EXPECT_NE(f, nullptr) << name;
    return f;
  }

  win::HMODULE module_ = 0;
};

// An EAN-8 "96385074" at 10 counts a module, with quiet zones.
std::vector<std::uint32_t> Ean8Scan() {
  const char* modules = "111" "3112" "1114" "1411" "1213" "11111" "1231" "3211" "1312" "1132" "111";
  std::vector<std::uint32_t> w{120};
  for (const char* p = modules; *p; ++p) w.push_back(10u * static_cast<std::uint32_t>(*p - '0'));
  w.push_back(120);
  return w;
}

TEST_F(ExportsTest, RequestReadsThroughTheDefaultDecoder) {
  const auto setOption = Export<std::int32_t (*)(const kiv::lzr::LzrOptions*)>("Decode_SetOption");
  const auto req = Export<decltype(&Decode_Req)>("Decode_Req");
  const auto getAddress = Export<decltype(&Decode_GetAddress)>("Decode_GetAddress");
  const auto getLog = Export<decltype(&Decode_GetLogData)>("Decode_GetLogData");
  static const kiv::lzr::LzrOptions options = kiv::lzr::DefaultLzrOptions();
  ASSERT_EQ(setOption(&options), 0);

  const auto w = Ean8Scan();
  std::array<std::uint8_t, kDecodeDataCapacity> data{};
  std::uint16_t length = 0;
  ASSERT_EQ(req(w.data(), w.data() + w.size(), data.data(), &length, 0, 50, 80), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data.data()), length), "96385074");
  const std::uint32_t* start = nullptr;
  const std::uint32_t* end = nullptr;
  EXPECT_EQ(getAddress(&start, &end), 0);
  EXPECT_EQ(start, w.data() + 1);
  EXPECT_EQ(end, w.data() + 44);

  std::uint32_t last = 0;
  EXPECT_EQ(getLog(0, &last, nullptr, nullptr, nullptr), 0);
  EXPECT_GT(last, 0u);
  std::uint32_t code = 77;
  EXPECT_EQ(getLog(600, &code, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(code, 77u);
}

TEST_F(ExportsTest, StubsAndSettingCallsReturnTheirFixedValues) {
  for (const char* name : {"Decode_Init", "Decode_Deinit", "Decode_Close"})
    EXPECT_EQ(Export<std::int32_t (*)()>(name)(), 1) << name;
  for (const char* name : {"Decode_Open", "Decode_RevGet", "Decode_LogWrite", "Decode_SetDefaultCustomise", "Decode_ClearBuff"})
    EXPECT_EQ(Export<std::int32_t (*)()>(name)(), 0) << name;
  EXPECT_EQ(Export<decltype(&Decode_SetModuleInfo)>("Decode_SetModuleInfo")(0x1234), 0);
  std::uint32_t info = 0;
  EXPECT_EQ(Export<decltype(&Decode_GetModuleInfo)>("Decode_GetModuleInfo")(&info), 0);
  EXPECT_EQ(info, 0x1234u);
  EXPECT_EQ(Export<decltype(&Decode_LoadDecoder)>("Decode_LoadDecoder")(), -63741);
  EXPECT_EQ(Export<decltype(&Decode_SetOtherOption)>("Decode_SetOtherOption")(1, 2), 0);
  EXPECT_EQ(Export<decltype(&Decode_SetBarInfo)>("Decode_SetBarInfo")(1), 0);
  // Only the C exports leave the library.
  EXPECT_EQ(win::GetProcAddress(module_, "_ZN3kiv3lzr7DecoderC1Ev"), nullptr);
}

}  // namespace
