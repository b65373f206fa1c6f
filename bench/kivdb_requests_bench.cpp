// The data server under load: the real KivDB program, started as its own process, answers 16
// clients (and, at the settings as shipped, 256) that send ODBC_EXEC_W inserts over loopback, first into a book mapped to SQLite, then
// into a PostgreSQL server of its own (disk syncs on, as in use). Beside each, the same rows
// go in directly through the database's C API with a commit per row, in the same run. The
// default book runs several rounds, each after its own look at the disk. Prints requests/s,
// p50/p99 latency and the ratio to the direct rate, and what the machine allows:
// the spread of the disk's sync time before each round (a durable commit waits for at least
// one sync, a commit of the default book for four or five; a request that arrives during a
// commit waits for it and then for its own), the latency
// of one commit alone, and the server's own latency on a request that touches no database.
#include <arpa/inet.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/process/process.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kClients = 16;
constexpr auto kRound = std::chrono::seconds(4);
// The default book's tail depends on the disk's sync time of the moment: several rounds.
constexpr int kSqliteRounds = 3;
constexpr char kBook[] = "Driver={Microsoft Excel Driver (*.xls)};dbq=C:\\data\\Book.xls;";

int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string Utf16Z(const std::string& ascii) {
  std::string bytes;
  for (const char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes + std::string(2, '\0');
}

// One request: connect, send, read the reply until the server closes; true when the reply is
// `expected` bytes long and, unless `anyBytes`, all zero (the empty reply of a stored row).
bool Exchange(int port, const std::string& request, std::size_t expected = 2, bool anyBytes = false) {
  const int fd = Connect(port);
  if (fd < 0) return false;
  bool ok = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
  std::string reply;
  char chunk[256];
  for (ssize_t n; ok && (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) reply.append(chunk, static_cast<std::size_t>(n));
  ::close(fd);
  return ok && reply.size() == expected && (anyBytes || reply == std::string(expected, '\0'));
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

struct Load {
  int clients = kClients;
  double rate = 0;
  double p50Ms = 0;
  double p99Ms = 0;
  int failed = 0;
};

// The clients (16 unless told), each sending its next request when the last one was answered.
// Without a prefix they ask for the time (no database).
Load RunClients(int port, const std::string& prefix, int clientCount = kClients) {
  std::mutex lock;
  std::vector<double> latencies;
  std::atomic<int> failed{0};
  std::atomic<int> sequence{0};
  const auto end = Clock::now() + kRound;
  const auto start = Clock::now();
  std::vector<std::thread> clients;
  for (int c = 0; c < clientCount; ++c) {
    clients.emplace_back([&] {
      std::vector<double> mine;
      while (Clock::now() < end) {
        const int n = sequence++;
        const bool timeOnly = prefix.empty();
        const std::string request =
            timeOnly ? Utf16Z("TIME_GET")
                     : Utf16Z(prefix + "\tINSERT INTO [Orders$] (code, qty) VALUES ('%s','%s')\tC" + std::to_string(n) +
                              "\t" + std::to_string(n % 100));
        const auto sent = Clock::now();
        if (!(timeOnly ? Exchange(port, request, 16, true) : Exchange(port, request))) ++failed;
        mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
      }
      const std::lock_guard guard(lock);
      latencies.insert(latencies.end(), mine.begin(), mine.end());
    });
  }
  for (auto& t : clients) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return Load{clientCount, static_cast<double>(latencies.size()) / seconds, Percentile(latencies, 0.5),
              Percentile(latencies, 0.99), failed.load()};
}

struct Direct {
  double rate = 0;
  double p50Ms = 0;
  double p99Ms = 0;
};

// The floor: rows through SQLite's C API, one commit per row, every commit synced in full.
// Its latency is that of one durable commit with no one else waiting.
Direct DirectSqlite(const fs::path& file, const char* journalMode = nullptr) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  if (journalMode != nullptr)
    sqlite3_exec(db, ("PRAGMA journal_mode=" + std::string(journalMode) + ";").c_str(), nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=FULL; CREATE TABLE Orders (code TEXT, qty TEXT);", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO Orders (code, qty) VALUES (?, ?)", -1, &insert, nullptr);
  int n = 0;
  std::vector<double> latencies;
  const auto start = Clock::now();
  while (Clock::now() < start + kRound) {
    const std::string code = "C" + std::to_string(n);
    const std::string qty = std::to_string(n++ % 100);
    const auto begun = Clock::now();
    sqlite3_bind_text(insert, 1, code.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, qty.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begun).count());
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  sqlite3_finalize(insert);
  sqlite3_close(db);
  return Direct{n / seconds, Percentile(latencies, 0.5), Percentile(latencies, 0.99)};
}

// The peer: rows through libpq, one commit per row.
Direct DirectPostgres(const std::string& conninfo) {
  PGconn* db = PQconnectdb(conninfo.c_str());
  if (PQstatus(db) != CONNECTION_OK) {
    PQfinish(db);
    return {};
  }
  PQclear(PQprepare(db, "ins", "INSERT INTO \"Direct\" (code, qty) VALUES ($1, $2)", 2, nullptr));
  int n = 0;
  std::vector<double> latencies;
  const auto start = Clock::now();
  while (Clock::now() < start + kRound) {
    const std::string code = "C" + std::to_string(n);
    const std::string qty = std::to_string(n++ % 100);
    const char* values[] = {code.c_str(), qty.c_str()};
    const auto begun = Clock::now();
    PQclear(PQexecPrepared(db, "ins", 2, values, nullptr, nullptr, 0));
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begun).count());
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  PQfinish(db);
  return Direct{n / seconds, Percentile(latencies, 0.5), Percentile(latencies, 0.99)};
}

// The disk's sync time now, two kinds taken in turn for 0.5 s: 4 KiB appended and synced (the
// file system's metadata goes with it, as for a file that grows or is created), and 4 KiB
// overwritten in place and synced (the data alone, as for a journal kept between commits).
void PrintSyncSpread(const fs::path& folder, const std::string& when) {
  const fs::path appendFile = folder / "sync-append.probe";
  const fs::path overwriteFile = folder / "sync-overwrite.probe";
  const int append = ::open(appendFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int overwrite = ::open(overwriteFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const std::string page(4096, 'x');
  [[maybe_unused]] ssize_t n = ::pwrite(overwrite, page.data(), page.size(), 0);
  ::fsync(overwrite);
  std::vector<double> appended;
  std::vector<double> overwritten;
  const auto start = Clock::now();
  while (Clock::now() < start + std::chrono::milliseconds(500)) {
    n = ::write(append, page.data(), page.size());
    auto begun = Clock::now();
    ::fsync(append);
    appended.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begun).count());
    n = ::pwrite(overwrite, page.data(), page.size(), 0);
    begun = Clock::now();
    ::fdatasync(overwrite);
    overwritten.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begun).count());
  }
  ::close(append);
  ::close(overwrite);
  fs::remove(appendFile);
  fs::remove(overwriteFile);
  double load = 0;
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  const auto spread = [](const std::vector<double>& syncs) {
    char text[128];
    std::snprintf(text, sizeof text, "p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f ms (%zu)", Percentile(syncs, 0.5),
                  Percentile(syncs, 0.9), Percentile(syncs, 0.99), Percentile(syncs, 1.0), syncs.size());
    return std::string(text);
  };
  std::printf("%-10s disk sync, appended: %s; in place: %s; load average %.1f\n", when.c_str(),
              spread(appended).c_str(), spread(overwritten).c_str(), load);
}

int Run(const std::vector<std::string>& argv, std::vector<std::string> env, pid_t* running = nullptr) {
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) return -1;
  if (running != nullptr) {
    *running = pid;
    return 0;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The data server on a PC machine of its own.
class Server {
 public:
  explicit Server(const fs::path& root) : root_(root), port_(FreePort()) {}
  ~Server() { Stop(); }

  // realtime: lines of [REALTIME] besides the port; the default has a listen queue of 64, an
  // empty text runs the settings as shipped (no COUNT: 3).
  bool Start(const std::string& dbmap, const std::string& realtime = "COUNT=64\r\n") {
    const fs::path folder = root_ / "C/Kiv/VUVUDUZ";
    fs::create_directories(folder);
    if (!fs::exists(folder / "KivDB")) fs::copy_file(kiv::process::ProgramFolder() / "KivDB", folder / "KivDB");
    std::ofstream(folder / "KivDB.ini", std::ios::binary)
        << "[REALTIME]\r\nPORT=" << port_ << "\r\n" << realtime << "[LOG]\r\nPATH=Log\r\n[DBMAP]\r\nROOT01=C:\\data\r\n"
        << dbmap;
    if (Run({(folder / "KivDB").string()},
            {"KIV_ROOT=" + root_.string(), "LD_LIBRARY_PATH=" + kiv::process::ProgramFolder().string()}, &pid_) != 0)
      return false;
    for (int waited = 0; waited < 10000; waited += 20) {
      if (const int fd = Connect(port_); fd >= 0) {
        ::close(fd);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  int Port() const { return port_; }

 private:
  fs::path root_;
  int port_;
  pid_t pid_ = -1;
};

void PrintLoad(const std::string& name, const Load& load) {
  std::printf("%-10s KivDB, %d clients: %8.0f requests/s, p50 %6.2f ms, p99 %6.2f ms, %d failed\n", name.c_str(),
              load.clients, load.rate, load.p50Ms, load.p99Ms, load.failed);
}

void PrintDirect(const std::string& name, const Direct& direct) {
  std::printf("%-10s C API, commit per row: %8.0f rows/s, one commit p50 %6.2f ms, p99 %6.2f ms\n", name.c_str(),
              direct.rate, direct.p50Ms, direct.p99Ms);
}

void Print(const std::string& name, const Load& load, const Direct& direct, double target, double p99TargetMs = 0) {
  PrintLoad(name, load);
  if (direct.rate > 0)
    std::printf("%-10s ratio KivDB / direct: %.2f (target >= %.1f)\n", name.c_str(), load.rate / direct.rate, target);
  if (p99TargetMs > 0) std::printf("%-10s p99 %.2f ms (target <= %.0f ms)\n", name.c_str(), load.p99Ms, p99TargetMs);
}

// Rounds of one server, each after the disk's sync time of the moment, and their spread.
void RunRounds(const std::string& name, int port, const fs::path& folder, const Direct& direct, int rounds) {
  std::vector<Load> loads;
  for (int round = 1; round <= rounds; ++round) {
    const std::string label = name + " #" + std::to_string(round);
    PrintSyncSpread(folder, label);
    loads.push_back(RunClients(port, std::string("ODBC_EXEC_W\t") + kBook));
    Print(label, loads.back(), direct, 2.0, 5);
  }
  const auto [slowest, fastest] = std::minmax_element(loads.begin(), loads.end(), [](const Load& a, const Load& b) {
    return a.rate < b.rate;
  });
  const auto [bestTail, worstTail] = std::minmax_element(loads.begin(), loads.end(), [](const Load& a, const Load& b) {
    return a.p99Ms < b.p99Ms;
  });
  std::printf("%-10s %d rounds: %.0f-%.0f requests/s (%.2f-%.2f x direct), p99 %.2f-%.2f ms\n", name.c_str(), rounds,
              slowest->rate, fastest->rate, slowest->rate / direct.rate, fastest->rate / direct.rate, bestTail->p99Ms,
              worstTail->p99Ms);
}

}  // namespace

int main() {
  std::string pattern = (fs::temp_directory_path() / "kiv-dbbench-XXXXXX").string();
  const fs::path root = ::mkdtemp(pattern.data());
  // The PostgreSQL server's own user must reach its folder below.
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  std::ofstream(root / "machine.ini") << "[machine]\nkind=PC\ncodepage=932\n";
  fs::create_directories(root / "C/data");

  {
    // The server's own share of a request's latency: the same clients asking for the time.
    PrintSyncSpread(root, "no database");
    Server server(root);
    if (!server.Start("")) {
      std::fprintf(stderr, "the server did not start\n");
      return 1;
    }
    const Load load = RunClients(server.Port(), "");
    server.Stop();
    PrintLoad("TIME_GET", load);
  }
  {
    sqlite3* db = nullptr;
    sqlite3_open((root / "C/data/Book.sqlite").c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE Orders (code TEXT, qty TEXT);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // The floor: one durable commit in the default journal mode (the rate the server is held
    // to), and in the mode the server's own connection runs (its journal kept between commits).
    PrintSyncSpread(root, "SQLite");
    const Direct direct = DirectSqlite(root / "C/data/Direct.sqlite");
    PrintDirect("SQLite", direct);
    PrintDirect("SQLite, journal kept", DirectSqlite(root / "C/data/DirectPersist.sqlite", "PERSIST"));
    Server server(root);
    if (!server.Start("")) {
      std::fprintf(stderr, "the server did not start\n");
      return 1;
    }
    RunRounds("SQLite", server.Port(), root, direct, kSqliteRounds);
    server.Stop();
    // The settings as shipped (no COUNT line): 16 clients at once must not wait on a full
    // listen queue.
    PrintSyncSpread(root, "SQLite, default settings");
    Server shipped(root);
    if (shipped.Start("", "")) {
      const Load shippedLoad = RunClients(shipped.Port(), std::string("ODBC_EXEC_W\t") + kBook);
      Print("SQLite, no COUNT", shippedLoad, direct, 2.0, 10);
      // Many terminals at once: every request is answered, and how long the slowest wait.
      PrintSyncSpread(root, "SQLite, 256 clients");
      PrintLoad("SQLite, 256 clients", RunClients(shipped.Port(), std::string("ODBC_EXEC_W\t") + kBook, 256));
      shipped.Stop();
    }
    // The books' write-ahead log (a setting): one disk sync per commit instead of several. The
    // ratio is to the default's direct rate, the floor above.
    PrintSyncSpread(root, "SQLite WAL");
    Server wal(root);
    if (wal.Start("WAL=1\r\n")) {
      const Load walLoad = RunClients(wal.Port(), std::string("ODBC_EXEC_W\t") + kBook);
      wal.Stop();
      PrintDirect("SQLite WAL", DirectSqlite(root / "C/data/DirectWal.sqlite", "WAL"));
      Print("SQLite WAL", walLoad, direct, 2.0, 5);
    }
  }

  const fs::path script = fs::path(KIV_SOURCE_DIR) / "scripts/pg-test-server.sh";
  const fs::path pgDir = root / "pg";
  const int pgPort = FreePort();
  if (Run({script.string(), "start", pgDir.string(), std::to_string(pgPort), "durable"}, {}) != 0) {
    std::printf("PostgreSQL: the private server did not start; no figures\n");
  } else {
    const std::string conninfo = "host=127.0.0.1 port=" + std::to_string(pgPort) + " user=kiv dbname=postgres";
    PGconn* admin = PQconnectdb(conninfo.c_str());
    PQclear(PQexec(admin, "CREATE TABLE \"Orders\" (code TEXT, qty TEXT); CREATE TABLE \"Direct\" (code TEXT, qty TEXT);"));
    PQfinish(admin);
    PrintSyncSpread(root, "PostgreSQL");
    Server server(root);
    const std::string target = "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=" + std::to_string(pgPort) +
                               ";Database=postgres;UID=kiv;";
    if (server.Start("SOURCE01=C:\\data\\Book.xls\r\nTARGET01=" + target + "\r\n")) {
      const Load load = RunClients(server.Port(), std::string("ODBC_EXEC_W\t") + kBook);
      server.Stop();
      const Direct direct = DirectPostgres(conninfo);
      PrintDirect("PostgreSQL", direct);
      Print("PostgreSQL", load, direct, 1.0);
    }
    Run({script.string(), "stop", pgDir.string()}, {});
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
