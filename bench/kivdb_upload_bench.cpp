// Upload processing: the real KivDB program, started as its own process, applies uploaded pairs
// holding 100,000 rows (ODBC_EXEC_W into a book mapped to SQLite), asked by the real KivDBCmd;
// the time runs from KivDBCmd's start to its end, when the result file is written. Beside it, in
// the same run, the sqlite3 program's .import loads the same rows into a table of the same shape.
// Rounds of both alternate (the machine is shared); prints rows/s of each round and the ratio of
// the medians.
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/process/process.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 100000;
constexpr int kFiles = 10;
constexpr int kRounds = 5;

std::string Utf16(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  for (const char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// CPU seconds of processes waited for by Run.
double g_childCpu = 0;

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// CPU seconds a running process has used so far.
double CpuOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long user = 0;
  unsigned long long system = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) user = std::stoull(field);
    if (i == 15) system = std::stoull(field);
  }
  return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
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
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  g_childCpu += Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Count(const fs::path& book) {
  const fs::path out = book.parent_path() / "count.txt";
  const std::string command = "sqlite3 '" + book.string() + "' 'SELECT count(*) FROM Orders;' > '" + out.string() + "'";
  Run({"sh", "-c", command}, {});
  std::ifstream in(out);
  std::string text;
  std::getline(in, text);
  return text;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The upload pairs of the rows into the book (the upload deletes them), and the same rows as one
// TAB-separated file for .import.
void WritePairs(const fs::path& upload, const std::string& book, const fs::path* tsvPath) {
  std::ofstream tsv;
  if (tsvPath != nullptr) tsv.open(*tsvPath, std::ios::binary);
  for (int f = 0; f < kFiles; ++f) {
    const std::string name = "001_002_" + std::to_string(100 + f);
    std::ofstream(upload / (name + ".hdr"), std::ios::binary)
        << Utf16("[DATA]\r\nCMD=ODBC_EXEC_W\r\nARG1=Driver={Microsoft Excel Driver (*.xls)};dbq=C:\\data\\" + book +
                 ".xls;\r\nARG2=\r\nARG3=INSERT INTO [Orders$] (code, qty, name) VALUES ('%s','%s','%s')\r\nEND=1\r\n");
    std::ofstream data(upload / (name + ".txt"), std::ios::binary);
    for (int r = 0; r < kRows / kFiles; ++r) {
      const int n = f * (kRows / kFiles) + r;
      const std::string row = "C" + std::to_string(n) + "\t" + std::to_string(n % 100) + "\tItem number " + std::to_string(n);
      data << row << "\r\n";
      if (tsvPath != nullptr) tsv << row << "\n";
    }
  }
}

void MakeTable(const fs::path& database) {
  Run({"sqlite3", database.string(), "CREATE TABLE Orders (code TEXT, qty TEXT, name TEXT);"}, {});
}

}  // namespace

int main() {
  std::string pattern = (fs::temp_directory_path() / "kiv-uploadbench-XXXXXX").string();
  const fs::path root = ::mkdtemp(pattern.data());
  std::ofstream(root / "machine.ini") << "[machine]\nkind=PC\ncodepage=932\n";
  const fs::path program = root / "C/Kiv/VUVUDUZ";
  const fs::path upload = root / "C/WORK/PCOUT";
  fs::create_directories(program);
  fs::create_directories(upload);
  fs::create_directories(root / "C/data");
  for (const char* name : {"KivDB", "KivDBCmd"}) fs::copy_file(kiv::process::ProgramFolder() / name, program / name);
  std::ofstream(program / "KivDB.ini", std::ios::binary)
      << "[SERVER]\r\nREALTIME=0\r\n[LOG]\r\nPATH=Log\r\n[DBMAP]\r\nROOT01=C:\\data\r\n";
  const fs::path tsv = root / "rows.tsv";
  WritePairs(upload, "Book1", &tsv);

  if (std::FILE* load = std::fopen("/proc/loadavg", "r")) {
    char text[64] = {};
    if (std::fgets(text, sizeof text, load) != nullptr) std::printf("load average: %s", text);
    std::fclose(load);
  }
  const std::vector<std::string> env = {"KIV_ROOT=" + root.string(),
                                        "LD_LIBRARY_PATH=" + kiv::process::ProgramFolder().string()};
  pid_t server = -1;
  Run({(program / "KivDB").string()}, env, &server);
  // KivDBCmd ends at once with 9002 until the server's window is up (the exit status holds its
  // low byte).
  int code = -1;
  for (int tries = 0; tries < 500 && code != 0; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    code = Run({(program / "KivDBCmd").string(), "001_000"}, env);
  }
  std::vector<double> ours;
  std::vector<double> theirs;
  for (int round = 0; round < kRounds && code == 0; ++round) {
    // Each round fills a book of its own (the server keeps its books open between uploads).
    const std::string name = "Book" + std::to_string(round + 1);
    const fs::path book = root / "C/data" / (name + ".sqlite");
    const fs::path imported = root / "C/data" / ("Import" + std::to_string(round + 1) + ".sqlite");
    MakeTable(book);
    if (round > 0) WritePairs(upload, name, nullptr);
    const double serverCpu = CpuOf(server);
    g_childCpu = 0;
    const auto start = Clock::now();
    code = Run({(program / "KivDBCmd").string(), "001_002"}, env);
    if (code != 0) break;
    ours.push_back(kRows / std::chrono::duration<double>(Clock::now() - start).count());
    const double serverUsed = CpuOf(server) - serverCpu;
    const double triggerUsed = g_childCpu;
    const std::string stored = Count(book);

    MakeTable(imported);
    g_childCpu = 0;
    const auto importStart = Clock::now();
    Run({"sqlite3", imported.string(), "-cmd", ".mode tabs", ".import '" + tsv.string() + "' Orders"}, {});
    theirs.push_back(kRows / std::chrono::duration<double>(Clock::now() - importStart).count());
    const double theirCpu = g_childCpu;
    std::printf("round %d: KivDB upload %7.0f rows/s, CPU %.2f s + KivDBCmd %.2f s (%s rows stored); sqlite3 .import "
                "%7.0f rows/s, CPU %.2f s (%s rows stored)\n",
                round + 1, ours.back(), serverUsed, triggerUsed, stored.c_str(), theirs.back(), theirCpu,
                Count(imported).c_str());
  }
  if (code == 0) {
    std::printf("KivDB upload, %d rows in %d pairs: %9.0f rows/s (median of %d)\n", kRows, kFiles, Median(ours), kRounds);
    std::printf("sqlite3 .import of the same rows: %9.0f rows/s (median of %d)\n", Median(theirs), kRounds);
    std::printf("ratio upload / .import: %.2f (target >= 0.5)\n", Median(ours) / Median(theirs));
  } else {
    std::fprintf(stderr, "KivDBCmd ended with %d\n", code);
  }
  ::kill(server, SIGTERM);
  ::waitpid(server, nullptr, 0);
  std::error_code ec;
  if (::getenv("KIV_BENCH_KEEP") == nullptr) fs::remove_all(root, ec);
  else std::printf("kept %s\n", root.c_str());
  return code == 0 ? 0 : 1;
}
