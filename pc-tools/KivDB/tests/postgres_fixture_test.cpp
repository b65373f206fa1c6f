// The private PostgreSQL server of the tests leaves nothing running behind a test process that
// was killed (a time-out's kill -9), and what such a process left on disk goes at a later start.
#include <gtest/gtest.h>

#include "../../../platform/tests/temp_machine.h"
#include "db_fixture.h"

namespace kiv::db::testing {
namespace {

class PostgresFixture : public kiv::testing::TempMachine {
 protected:
  static bool AwaitGone(pid_t pid) {
    for (int waited = 0; waited < 1200 && !PostgresServer::ProcessGone(pid); ++waited) ::usleep(50000);
    return PostgresServer::ProcessGone(pid);
  }
};

TEST_F(PostgresFixture, ServerEndsWithTheKilledTestProcessAndItsFolderGoesAtTheNextStart) {
  // The child is forked (not started anew), so that it writes into this test's folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::filesystem::path note = root_ / "server.txt";
  EXPECT_EXIT(
      {
        PostgresServer server;
        if (server.Start()) std::ofstream(note) << server.ServerPid() << ' ' << server.Folder().string() << '\n';
        ::kill(::getpid(), SIGKILL);
      },
      ::testing::KilledBySignal(SIGKILL), "");
  pid_t pid = 0;
  std::string folder;
  std::ifstream(note) >> pid >> folder;
  ASSERT_GT(pid, 0) << "the server did not start";
  EXPECT_TRUE(AwaitGone(pid));
  // Another test process's start may have removed it already.
  PostgresServer::RemoveStaleFolders();
  EXPECT_FALSE(std::filesystem::exists(folder));
}

// A server that outlived its owner (started apart from it, as older fixtures did) is stopped
// before its folder is removed; a folder of a living owner stays. (The folders lie in the
// test's own folder, which no other test process sweeps.)
TEST_F(PostgresFixture, StaleFolderOfAGoneOwnerLosesItsServerAndALivingOwnersFolderStays) {
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  // The server's own user must reach the folder.
  std::filesystem::permissions(root_, std::filesystem::perms::others_exec | std::filesystem::perms::group_exec,
                               std::filesystem::perm_options::add);
  const auto stale = MakeDir("kiv-pg-" + std::to_string(gone) + ".1-dead");
  const auto living = MakeDir(PostgresServer::FolderName(::getpid()) + "-alive");
  RunAndCapture({PostgresServer::Script(), "start", stale.string(), std::to_string(kiv::testing::FreeLoopbackPort())});
  pid_t server = 0;
  std::ifstream(stale / "data/postmaster.pid") >> server;
  ASSERT_GT(server, 0) << "the server did not start";
  ASSERT_FALSE(PostgresServer::ProcessGone(server));

  PostgresServer::RemoveStaleFolders(root_);
  EXPECT_TRUE(AwaitGone(server));
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(living));
}

}  // namespace
}  // namespace kiv::db::testing
