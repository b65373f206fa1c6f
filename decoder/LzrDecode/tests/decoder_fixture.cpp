#include "decoder_fixture.h"

#include "platform/registry/registry.h"
#include "registry_values.h"

namespace kiv::lzr::testing {
namespace {

void SetValue(const char16_t* name, win::DWORD type, const void* data, win::DWORD size) {
  win::HKEY key = 0;
  ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, kLaserKey, 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key,
                                nullptr),
            0);
  ASSERT_EQ(win::RegSetValueEx(key, name, 0, type, static_cast<const win::BYTE*>(data), size), 0);
  win::RegCloseKey(key);
}

}  // namespace

void DecoderTest::SetLaserValue(const char16_t* name, std::uint32_t value) {
  SetValue(name, win::REG_DWORD, &value, sizeof value);
}

void DecoderTest::SetLaserString(const char16_t* name, const std::u16string& value) {
  SetValue(name, win::REG_SZ, value.c_str(), static_cast<win::DWORD>((value.size() + 1) * 2));
}

Read DecoderTest::Decode(const Widths& w, std::uint16_t filterSwitch, std::uint16_t marginCount,
                         std::uint16_t filterWidth) {
  return Collect(w, [&](const ReadBuffer& out) {
    return d().Request(w.data(), w.data() + w.size(), out, filterSwitch, marginCount, filterWidth);
  });
}

Read DecoderTest::DecodeHw(const Widths& w) {
  return Collect(w, [&](const ReadBuffer& out) { return d().RequestHwMargin(w.data(), w.data() + w.size(), out); });
}

Read DecoderTest::Collect(const Widths& w, const std::function<std::int32_t(const ReadBuffer&)>& request) {
  data_.fill(0);
  length_ = 0;
  Read r;
  r.code = request({data_.data(), data_.size(), &length_});
  r.text.assign(reinterpret_cast<const char*>(data_.data()), length_);
  const Element* start = nullptr;
  const Element* end = nullptr;
  d().GetAddress(&start, &end);
  if (start) r.start = start - w.data();
  if (end) r.end = end - w.data();
  return r;
}

void DecoderTest::ForOwnCodesAndEveryCode(const std::function<void()>& body) {
  const std::uint32_t own = options_.readCode;
  const std::uint32_t learning = options_.learning;
  for (std::uint32_t codes : {own, DefaultLzrOptions().readCode}) {
    SCOPED_TRACE(::testing::Message() << "codes 0x" << std::hex << codes);
    options_.learning = learning;
    UseCodes(codes);
    body();
  }
  options_.learning = learning;
  UseCodes(own);
}

void DecoderTest::ExpectCheckCases(Symbology s, const std::vector<CheckCase>& cases,
                                   const std::function<Widths(const std::string&)>& scan) {
  ForOwnCodesAndEveryCode([&] {
    for (const CheckCase& c : cases) {
      SCOPED_TRACE(c.printed + " chkd " + std::to_string(c.chkd) + " chkch " + std::to_string(c.chkch));
      options_.Code(s).chkd = c.chkd;
      options_.Code(s).chkch = c.chkch;
      const Widths w = scan(c.printed);
      for (bool reversed : {false, true}) {
        const Read r = Decode(reversed ? Reversed(w) : w);
        EXPECT_EQ(r.code, c.code) << (reversed ? "reversed" : "forward");
        EXPECT_EQ(r.text, c.text) << (reversed ? "reversed" : "forward");
      }
    }
  });
}

void DecoderTest::ExpectReadByBothSets(const Widths& w, std::int32_t code, const std::string& text) {
  ForOwnCodesAndEveryCode([&] {
    for (bool secondSet : {false, true}) {
      if (secondSet) SecondSetOnly();
      for (bool reversed : {false, true}) {
        d().learning = Learning();
        const Read r = Decode(reversed ? Reversed(w) : w);
        const char* where = secondSet ? (reversed ? "second set, reversed" : "second set, forward")
                                      : (reversed ? "plain pass, reversed" : "plain pass, forward");
        EXPECT_EQ(r.code, code) << where;
        EXPECT_EQ(r.text, text) << where;
      }
    }
  });
}

}  // namespace kiv::lzr::testing
