// The example design's application on a terminal, its entries kept in the terminal's record file:
// the design of examples/ (its output mode set to the record file instead of real time) goes
// through the generator; the staged INI set, the example master file and exec program go to a
// terminal; the application screen runs in the headless driver from a script (a check's error
// box answered, a code typed and one scanned, each looked up in the master file, each total
// computed by the exec program, a PNG of each step), and the record file and its upload header
// equal golden bytes. KIV_WRITE_GOLDEN=<folder> writes them there instead, for a reviewed renewal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "generated_app.h"
#include "golden_tree.h"
#include "platform/process/process.h"
#include "platform/text/utf16le.h"
#include "terminal_fixture.h"

namespace kiv::app {
namespace {

namespace fs = std::filesystem;

class ExampleEntries : public testing::TerminalTest {
 protected:
  static fs::path Source() { return std::getenv("KIV_SOURCE_DIR"); }
  static std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(ExampleEntries, TypedAndScannedEntriesLandInTheRecordFile) {
  std::u16string design = kiv::utf16le::FromBytes(Read(Source() / "examples/design/Orders.ini").substr(2));
  const std::size_t mode = design.find(u"OUTPUT=REALTIME");
  ASSERT_NE(mode, std::u16string::npos);
  design.replace(mode, 15, u"OUTPUT=");
  ASSERT_FALSE(testing::GenerateAndInstall(root_ / "e2e-example" / "pc", "Orders", design, HostPath("INI")).empty());
  MakeDir("device/KIV/MT");
  MakeDir("device/KIV/BMP");
  fs::copy(Source() / "examples/data/MT", HostPath("MT"));
  fs::copy(Source() / "examples/system/GENEMAN/9/en/BMP", HostPath("BMP"));
  fs::copy_file(Source() / "examples/terminal/BIN/Total", HostPath("BIN/Total"));

  const fs::path shots = root_ / "e2e-example" / "shots";
  fs::create_directories(shots);
  const fs::path script = root_ / "e2e-example" / "entries.txt";
  std::ofstream(script) << "shot 01-start.png\n"
                           "key Enter\nexpect title NELVO_KIVMSGBOX\nshot 02-check-error.png\nkey F1\n"
                           "type \"1001\"\nkey Enter\nexpect focus 2002\nvalue 3001 \"Green tea\"\nvalue 3002 \"120\"\n"
                           "type \"5\"\nshot 03-looked-up.png\nkey Enter\nexpect focus 2001\nshot 04-committed.png\n"
                           "scan \"1002\"\nexpect focus 2002\nscan \"3\"\nexpect focus 2001\nshot 05-scanned.png\n";
  const fs::path bin = kiv::process::ProgramFolder();
  // The virtual clock from a fixed start: the entries' date field and the header's time are fixed.
  ASSERT_EQ(testing::RunWaiting({(bin / "kivscreen").string(), "--out", shots.string(), "--timeout", "60", "Orders.ini",
                                 script.string()},
                                {"KIV_ROOT=" + root_.string(), "LD_LIBRARY_PATH=" + bin.string(), "KIV_CLOCK=virtual",
                                 "KIV_CLOCK_START=2024-03-01T09:30:00"}),
            0);
  for (const char* shot : {"01-start.png", "02-check-error.png", "03-looked-up.png", "04-committed.png", "05-scanned.png"})
    EXPECT_TRUE(fs::is_regular_file(shots / shot)) << shot;
  testing::ExpectGoldenTree(HostPath("HTOUT"), "example_entries");
}

}  // namespace
}  // namespace kiv::app
