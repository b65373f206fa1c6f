// The reader against ImageMagick: ImageMagick writes each depth and header kind, and the same
// files decoded by ImageMagick are the expected pixels.
#include "platform/drawing/bmp.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& p, const Bytes& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs a program found on PATH without a shell, standard output to a file; true on exit 0.
bool RunTool(std::vector<std::string> args, const fs::path& stdoutFile = "/dev/null") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class BmpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kivbmpXXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // 37 × 23: rows of every depth need padding. A crop of the built-in rose has many colours.
    ASSERT_TRUE(RunTool({"convert", "rose:", "-crop", "37x23+10+10", "+repage", (dir_ / "src.ppm").string()}));
    ASSERT_TRUE(RunTool({"convert", (dir_ / "src.ppm").string(), "-alpha", "set", "-channel", "A", "-fx", "i/w",
                         "+channel", (dir_ / "src.png").string()}));
  }
  void TearDown() override { fs::remove_all(dir_); }

  // ImageMagick's reading of a file as RGBA bytes, top row first.
  Bytes ImageMagickPixels(const fs::path& bmp) {
    fs::path raw = dir_ / "expected.rgba";
    EXPECT_TRUE(RunTool({"convert", bmp.string(), "-depth", "8", "rgba:-"}, raw));
    return ReadAll(raw);
  }

  void ExpectSameAsImageMagick(const fs::path& bmp, std::uint16_t bits) {
    Bytes file = ReadAll(bmp);
    auto image = kiv::bmp::Decode(file);
    ASSERT_TRUE(image.has_value()) << bmp;
    EXPECT_EQ(image->bitsPerPixel, bits);
    ASSERT_EQ(image->width, 37);
    ASSERT_EQ(image->height, 23);
    Bytes expected = ImageMagickPixels(bmp);
    ASSERT_EQ(expected.size(), 37u * 23u * 4u);
    for (int y = 0; y < 23; ++y) {
      for (int x = 0; x < 37; ++x) {
        const std::uint8_t* e = &expected[(static_cast<std::size_t>(y) * 37 + x) * 4];
        std::uint32_t p = image->Pixel(x, y);
        ASSERT_EQ((p >> 16) & 0xFF, e[0]) << bmp << " red at " << x << "," << y;
        ASSERT_EQ((p >> 8) & 0xFF, e[1]) << bmp << " green at " << x << "," << y;
        ASSERT_EQ(p & 0xFF, e[2]) << bmp << " blue at " << x << "," << y;
        if (bits == 32) {
          ASSERT_EQ(p >> 24, e[3]) << bmp << " alpha at " << x << "," << y;
        }
      }
    }
  }

  fs::path dir_;
};

// The same pixels stored top-down: negative height, rows reversed.
Bytes TopDown(const Bytes& bottomUp) {
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(bottomUp[at] | bottomUp[at + 1] << 8 | bottomUp[at + 2] << 16 |
                                      bottomUp[at + 3] << 24);
  };
  const std::uint32_t offset = u32(10);
  const auto width = static_cast<std::int32_t>(u32(18));
  const auto height = static_cast<std::int32_t>(u32(22));
  const std::uint32_t bits = static_cast<std::uint32_t>(bottomUp[28] | bottomUp[29] << 8);
  const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  Bytes out = bottomUp;
  const std::uint32_t negative = static_cast<std::uint32_t>(-height);
  for (int i = 0; i < 4; ++i) out[22 + i] = static_cast<std::uint8_t>(negative >> (8 * i));
  for (int r = 0; r < height; ++r) {
    std::copy_n(bottomUp.begin() + offset + static_cast<std::ptrdiff_t>(r * stride), stride,
                out.begin() + offset + static_cast<std::ptrdiff_t>((height - 1 - r) * stride));
  }
  return out;
}

struct WrittenCase {
  const char* name;
  std::vector<std::string> options;  // between the source and the output
  const char* source;
  const char* format;  // ImageMagick's coder: BMP3 (40-byte header), BMP (124-byte), BMP2 (OS/2)
  std::uint16_t bits;
};

const std::vector<WrittenCase>& WrittenCases() {
  static const std::vector<WrittenCase> cases = {
      {"mono", {"-colors", "2", "-type", "Palette", "-compress", "none"}, "src.ppm", "BMP3", 1},
      {"sixteen", {"-colors", "16", "-type", "Palette", "-compress", "none"}, "src.ppm", "BMP3", 4},
      {"palette", {"-colors", "200", "-type", "Palette", "-compress", "none"}, "src.ppm", "BMP3", 8},
      {"truecolour", {"-type", "TrueColor"}, "src.ppm", "BMP3", 24},
      {"plain32", {"-define", "bmp3:alpha=true"}, "src.png", "BMP3", 32},
      {"bitfields32", {"-type", "TrueColorAlpha"}, "src.png", "BMP", 32},
      {"os2mono", {"-colors", "2", "-type", "Palette", "-compress", "none"}, "src.ppm", "BMP2", 1},
      {"os2truecolour", {"-type", "TrueColor"}, "src.ppm", "BMP2", 24},
  };
  return cases;
}

TEST_F(BmpTest, AgreesWithImageMagickForEveryDepthBottomUpAndTopDown) {
  for (const WrittenCase& c : WrittenCases()) {
    SCOPED_TRACE(c.name);
    fs::path bmp = dir_ / (std::string(c.name) + ".bmp");
    std::vector<std::string> args = {"convert", (dir_ / c.source).string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(std::string(c.format) + ":" + bmp.string());
    ASSERT_TRUE(RunTool(args));
    ExpectSameAsImageMagick(bmp, c.bits);

    if (std::string(c.format) == "BMP2") continue;  // OS/2 files have no top-down form
    fs::path topDown = dir_ / (std::string(c.name) + "_topdown.bmp");
    WriteAll(topDown, TopDown(ReadAll(bmp)));
    ExpectSameAsImageMagick(topDown, c.bits);
  }
}

TEST_F(BmpTest, WrittenFilesReadTheSameHereAndInImageMagick) {
  // The rose with an alpha ramp, decoded, written by us, read back by both.
  ASSERT_TRUE(RunTool({"convert", (dir_ / "src.png").string(), "-define", "bmp3:alpha=true", "BMP3:" + (dir_ / "plain32.bmp").string()}));
  const auto source = kiv::bmp::Decode(ReadAll(dir_ / "plain32.bmp"));
  ASSERT_TRUE(source.has_value());
  const Bytes written = kiv::bmp::Encode(*source);
  const fs::path ours = dir_ / "ours.bmp";
  WriteAll(ours, written);
  ExpectSameAsImageMagick(ours, 32);
  auto back = kiv::bmp::Decode(written);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->pixels, source->pixels);

  EXPECT_TRUE(kiv::bmp::Encode(kiv::bmp::Image{}).empty());
  kiv::bmp::Image inconsistent;
  inconsistent.width = 2;
  inconsistent.height = 2;
  inconsistent.pixels = {1, 2, 3};
  EXPECT_TRUE(kiv::bmp::Encode(inconsistent).empty());
}

TEST_F(BmpTest, RefusesDamagedAndUnsupportedFiles) {
  fs::path bmp = dir_ / "t.bmp";
  ASSERT_TRUE(RunTool({"convert", (dir_ / "src.ppm").string(), "-type", "TrueColor", "BMP3:" + bmp.string()}));
  const Bytes good = ReadAll(bmp);
  ASSERT_TRUE(kiv::bmp::Decode(good).has_value());

  auto patched = [&](std::size_t at, std::vector<std::uint8_t> bytes) {
    Bytes b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  struct Case {
    const char* name;
    Bytes file;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"header only", Bytes(good.begin(), good.begin() + 14)},
      {"last row cut", Bytes(good.begin(), good.end() - 1)},
      {"not BM", patched(0, {'B', 'A'})},
      {"data offset past the end", patched(10, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"zero width", patched(18, {0, 0, 0, 0})},
      {"zero height", patched(22, {0, 0, 0, 0})},
      {"negative width", patched(18, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"huge image", patched(18, {0, 0, 0, 1})},
      {"two planes", patched(26, {2, 0})},
      {"16 bits", patched(28, {16, 0})},
      {"run-length compressed", patched(30, {1, 0, 0, 0})},
      {"unknown header size", patched(14, {20, 0, 0, 0})},
  };
  for (const Case& c : cases) EXPECT_FALSE(kiv::bmp::Decode(c.file).has_value()) << c.name;
}

TEST_F(BmpTest, PaletteIndexPastTheTableDrawsBlack) {
  // 2 × 1, 8 bits, a table of one colour (red) and pixels using entries 0 and 5.
  Bytes file = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 14 + 40 + 4, 0, 0, 0, 40,   0, 0, 0, 2, 0, 0,
                0,   1,   0, 0, 0, 1, 0, 8, 0, 0, 0,           0, 0, 0, 0,    0, 0, 0, 0, 0, 0,
                0,   0,   0, 0, 1, 0, 0, 0, 0, 0, 0,           0, 0, 0, 0xFF, 0, 0, 5, 0, 0};
  auto image = kiv::bmp::Decode(file);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->Pixel(0, 0), 0xFF0000u);
  EXPECT_EQ(image->Pixel(1, 0), 0u);
}

}  // namespace
