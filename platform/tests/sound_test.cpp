// PlaySound answers whether its file is there at each call, though it keeps what it resolved.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "platform/sound/sound.h"
#include "temp_machine.h"

namespace {

namespace fs = std::filesystem;

class Sound : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=terminal\n");
    kiv::sound::Forget();
  }
  void TearDown() override {
    kiv::sound::Forget();
    TempMachine::TearDown();
  }
  static bool Play() { return win::PlaySound(u"\\KIV\\BIN\\BMP\\Kiv.wav", 0, win::SND_ASYNC) != win::FALSE; }
  fs::path Wave() const { return root_ / "device/KIV/BIN/BMP/Kiv.wav"; }
};

// Each step changes the file or a folder on its way between calls with the same text; the
// answer follows the file.
TEST_F(Sound, EachCallAnswersForTheFileAsItIsThen) {
  struct Step {
    const char* what;
    void (*change)(const fs::path& wave, const fs::path& root);
    bool plays;
  };
  const Step steps[] = {
      {"there", [](const fs::path& wave, const fs::path&) { std::ofstream(wave) << "RIFF"; }, true},
      {"removed", [](const fs::path& wave, const fs::path&) { fs::remove(wave); }, false},
      {"back in another case",
       [](const fs::path& wave, const fs::path&) { std::ofstream(wave.parent_path() / "KIV.WAV") << "RIFF"; }, true},
      {"a folder now",
       [](const fs::path& wave, const fs::path&) {
         fs::remove(wave.parent_path() / "KIV.WAV");
         fs::create_directory(wave);
       },
       false},
      {"a link out of the device",
       [](const fs::path& wave, const fs::path& root) {
         fs::remove(wave);
         std::ofstream(root / "outside.wav") << "RIFF";
         fs::create_symlink(root / "outside.wav", wave);
       },
       false},
      {"its folder replaced by one without it",
       [](const fs::path& wave, const fs::path&) {
         fs::rename(wave.parent_path(), wave.parent_path().parent_path() / "OLD");
         fs::create_directory(wave.parent_path());
       },
       false},
      {"back, its folder a link to a folder elsewhere on the device",
       [](const fs::path& wave, const fs::path& root) {
         fs::remove(wave.parent_path());
         fs::create_directories(root / "device/ELSE/DEEP/BMP");
         std::ofstream(root / "device/ELSE/DEEP/BMP/Kiv.wav") << "RIFF";
         fs::create_directory_symlink("../../ELSE/DEEP/BMP", wave.parent_path());
       },
       true},
      {"the folder that link leads through renamed",
       [](const fs::path&, const fs::path& root) { fs::rename(root / "device/ELSE/DEEP", root / "device/ELSE/GONE"); },
       false},
      {"back in a folder of its own",
       [](const fs::path& wave, const fs::path&) {
         fs::remove(wave.parent_path());
         fs::create_directory(wave.parent_path());
         std::ofstream(wave) << "RIFF";
       },
       true},
      {"the device folder renamed and made anew without it",
       [](const fs::path& wave, const fs::path& root) {
         fs::rename(root / "device", root / "device-old");
         fs::create_directories(wave.parent_path());
       },
       false},
  };
  fs::create_directories(Wave().parent_path());
  std::size_t played = 0;
  for (const Step& step : steps) {
    step.change(Wave(), root_);
    // Asked several times: the answers after the first come from what was kept.
    for (int ask = 0; ask < 8; ++ask) EXPECT_EQ(Play(), step.plays) << step.what << ", asked " << ask + 1 << " times";
    if (step.plays) played += 8;
  }
  const auto journal = kiv::sound::PlayedSounds();
  ASSERT_EQ(journal.size(), played);
  EXPECT_EQ(journal.front().path, u"\\KIV\\BIN\\BMP\\Kiv.wav");
  EXPECT_EQ(journal.front().flags, win::SND_ASYNC);
}

// The file kept since a few plays is asked for again whoever changes it: another process, or a
// thread after the one that played it first has ended.
TEST_F(Sound, AChangeByAnotherProcessOrAfterThePlayingThreadEndedIsSeen) {
  MakeFile("device/KIV/BIN/BMP/Kiv.wav", "RIFF");
  const auto playOften = [] {
    bool all = true;
    for (int i = 0; i < 8; ++i) all = Play() && all;
    return all;
  };
  // A thread plays the sound often enough to watch it, and ends.
  bool played = false;
  std::thread([&] { played = playOften(); }).join();
  ASSERT_TRUE(played);
  fs::remove(Wave());
  EXPECT_FALSE(Play()) << "removed after the watching thread ended";

  MakeFile("device/KIV/BIN/BMP/Kiv.wav", "RIFF");
  ASSERT_TRUE(playOften());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::unlink(Wave().c_str());
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_FALSE(Play()) << "removed by another process";
  MakeFile("device/KIV/BIN/BMP/Kiv.wav", "RIFF");
  EXPECT_TRUE(playOften());
}

// The same text on another machine names that machine's file.
TEST_F(Sound, TheSameTextOnAnotherMachineIsThatMachinesFile) {
  MakeFile("device/KIV/BIN/BMP/Kiv.wav", "RIFF");
  EXPECT_TRUE(Play());
  const fs::path first = root_;
  std::string other = (fs::temp_directory_path() / "kiv-sound-XXXXXX").string();
  ASSERT_NE(::mkdtemp(other.data()), nullptr);
  std::ofstream(fs::path(other) / "machine.ini") << "[machine]\nkind=terminal\n";
  kiv::machine::Use(other);
  EXPECT_FALSE(Play());
  kiv::machine::Use(first);
  EXPECT_TRUE(Play());
  fs::remove_all(other);
}

}  // namespace
