// A terminal with the print plug-in's folders (\KIV\BIN beside SYSINI, PRT and INI), a plug-in
// state per test, and helpers for settings, templates and golden files.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "../../QDPrt/tests/qdprt_fixture.h"
#include "platform/codepage/codepage.h"
#include "platform/text/text.h"
#include "print_plugin.h"

class KivprtTest : public QdprtTest {
 protected:
  void SetUp() override {
    QdprtTest::SetUp();
    MakeDir("device/KIV/BIN");
    // Closing a Bluetooth printer waits for the radio; not what these tests look at.
    SetTuning(u"dwWaitCloseBT", 0);
    SetTuning(u"dwWaitDeinitBT", 0);
    plugin_ = std::make_unique<kivprt::PrintPlugin>(u"\\KIV\\BIN");
  }
  void TearDown() override {
    // The printer library's one printer outlives the plug-in object: closed for the next test.
    if (plugin_->printer() != nullptr) QDPrt_Close(plugin_->printer());
    plugin_.reset();
    QdprtTest::TearDown();
  }

  // A terminal text file from UTF-8 source text, stored in the system code page.
  void WriteAnsi(const std::string& relative, const std::string& utf8) {
    MakeFile("device/KIV/" + relative, kiv::codepage::Utf16ToAnsi(kiv::text::Utf8ToUtf16(utf8)));
  }
  void UseWlanPrinter(int port, int family = 2) {
    WriteAnsi("SYSINI/_System.ini", "[PRINTER]\r\nPORT=3\r\nPRINTER=" + std::to_string(family) +
                                        "\r\n[WLAN]\r\nADDR=127.0.0.1\r\nRECVTIMEOUT=30\r\nPORT=" +
                                        std::to_string(port) + "\r\n");
  }
  int Event(const char16_t* event, const std::string& argument) {
    return plugin_->Event(event, kiv::text::Utf8ToUtf16(argument));
  }

  // Compares with the golden file, or writes it when KIV_WRITE_GOLDEN names a folder.
  static void ExpectGolden(const std::string& name, const std::string& bytes) {
    if (const char* folder = std::getenv("KIV_WRITE_GOLDEN")) {
      std::ofstream(std::filesystem::path(folder) / name, std::ios::binary) << bytes;
      return;
    }
    // ctest names the source folder; a binary run on its own finds the one it was built from.
    const char* source = std::getenv("KIV_SOURCE_DIR");
    if (source == nullptr) source = KIV_SOURCE_DIR_DEFAULT;
    std::ifstream in(std::filesystem::path(source) / "printing/KivPrt/tests/golden" / name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    EXPECT_EQ(bytes, std::string(std::istreambuf_iterator<char>(in), {})) << name;
  }

  std::unique_ptr<kivprt::PrintPlugin> plugin_;
};
