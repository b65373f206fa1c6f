#include "tree_listing.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "platform/text/text.h"
#include "platform/text/utf16le.h"

namespace kiv::setup::testing {

namespace fs = std::filesystem;

std::string ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

namespace {

std::string Sha256(const std::string& bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
  return text;
}

}  // namespace

std::string DeviceListing(const fs::path& root) {
  const fs::path device = root / "device";
  std::set<std::string> lines;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(device, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& path = it->path();
    const std::string relative = fs::relative(path, device).generic_string();
    if (it->is_symlink()) {
      lines.insert(relative + "\t-> " + fs::read_symlink(path).string());
    } else if (it->is_directory()) {
      lines.insert(relative + "/");
    } else {
      // Read-only is the absence of the owner's write bit (the platform's rule).
      struct stat st {};
      ::stat(path.c_str(), &st);
      const std::string bytes = ReadHostFile(path);
      lines.insert(relative + "\t" + std::to_string(bytes.size()) + "\t" + Sha256(bytes) + "\t" +
                   ((st.st_mode & S_IWUSR) != 0 ? "rw" : "ro"));
    }
  }
  std::string listing;
  for (const auto& line : lines) listing += line + "\n";
  return listing;
}

std::string MaskTimes(std::string_view text) {
  static const std::regex kTime("\\b\\d\\d:\\d\\d:\\d\\d\\b");
  std::string plain(text);
  // A UTF-16LE log is compared as its UTF-8 text (its byte-order mark is for the caller to check).
  if (plain.starts_with("\xFF\xFE")) plain = kiv::text::Utf16ToUtf8(kiv::utf16le::FromBytes(plain.substr(2)));
  return std::regex_replace(plain, kTime, "hh:mm:ss");
}

void ExpectGolden(const std::string& made, const std::string& name) {
  if (const char* write = std::getenv("KIV_WRITE_GOLDEN")) {
    const fs::path target = fs::path(write) / name;
    fs::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary) << made;
    return;
  }
  const char* source = std::getenv("KIV_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "KIV_SOURCE_DIR is not set (run the test through ctest)";
  const fs::path golden = fs::path(source) / "setup/tests/golden" / name;
  ASSERT_TRUE(fs::exists(golden)) << golden << " is missing";
  EXPECT_EQ(made, ReadHostFile(golden)) << "differs from " << golden;
}

}  // namespace kiv::setup::testing

namespace kiv::setup::testing {

int RunOnMachine(const std::filesystem::path& root, const std::filesystem::path& program,
                 const std::string& environment, const std::string& arguments) {
  const std::string command = "LD_LIBRARY_PATH='" + program.parent_path().string() + "' KIV_ROOT='" + root.string() +
                              "' " + environment + " '" + program.string() + "' " + arguments;
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kiv::setup::testing

namespace kiv::setup::testing {

bool ProcessRunning(int pid) {
  if (pid <= 0 || ::kill(pid, 0) != 0) return false;
  const std::string stat = ReadHostFile("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  return close != std::string::npos && stat.compare(close + 2, 1, "Z") != 0;
}

}  // namespace kiv::setup::testing
