// Upload processing: the real KivDB program, started as its own process, applies uploaded pairs
// holding 100,000 rows (ODBC_EXEC_W into a book mapped to SQLite), asked by the real KivDBCmd;
// the time runs from KivDBCmd's start to its end, when the result file is written. Beside it, in
// the same run, the sqlite3 program's .import loads the same rows into a table of the same shape.
// Prints rows/s of both and the ratio.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

std::string Utf16(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  for (const char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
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

std::string Count(const fs::path& book) {
  const fs::path out = book.parent_path() / "count.txt";
  const std::string command = "sqlite3 '" + book.string() + "' 'SELECT count(*) FROM Orders;' > '" + out.string() + "'";
  Run({"sh", "-c", command}, {});
  std::ifstream in(out);
  std::string text;
  std::getline(in, text);
  return text;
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
  const std::string schema = "CREATE TABLE Orders (code TEXT, qty TEXT, name TEXT);";
  Run({"sqlite3", (root / "C/data/Book.sqlite").string(), schema}, {});
  Run({"sqlite3", (root / "C/data/Import.sqlite").string(), schema}, {});

  // The same rows twice: as upload pairs, and as one TAB-separated file for .import.
  std::ofstream tsv(root / "rows.tsv", std::ios::binary);
  for (int f = 0; f < kFiles; ++f) {
    const std::string name = "001_002_" + std::to_string(100 + f);
    std::ofstream(upload / (name + ".hdr"), std::ios::binary)
        << Utf16("[DATA]\r\nCMD=ODBC_EXEC_W\r\nARG1=Driver={Microsoft Excel Driver (*.xls)};dbq=C:\\data\\Book.xls;\r\n"
                 "ARG2=\r\nARG3=INSERT INTO [Orders$] (code, qty, name) VALUES ('%s','%s','%s')\r\nEND=1\r\n");
    std::ofstream data(upload / (name + ".txt"), std::ios::binary);
    for (int r = 0; r < kRows / kFiles; ++r) {
      const int n = f * (kRows / kFiles) + r;
      const std::string row = "C" + std::to_string(n) + "\t" + std::to_string(n % 100) + "\tItem number " + std::to_string(n);
      data << row << "\r\n";
      tsv << row << "\n";
    }
  }
  tsv.close();

  if (std::FILE* load = std::fopen("/proc/loadavg", "r")) {
    char text[64] = {};
    if (std::fgets(text, sizeof text, load) != nullptr) std::printf("load average: %s", text);
    std::fclose(load);
  }
  const std::vector<std::string> env = {"KIV_ROOT=" + root.string(),
                                        "LD_LIBRARY_PATH=" + kiv::process::ProgramFolder().string()};
  pid_t server = -1;
  Run({(program / "KivDB").string()}, env, &server);
  // KivDBCmd ends at once with 9002 until the server's window is up.
  int code = -1;
  for (int tries = 0; tries < 500; ++tries) {
    const auto start = Clock::now();
    code = Run({(program / "KivDBCmd").string(), "001_002"}, env);
    if (code == 0) {
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      const double ours = kRows / seconds;
      const auto importStart = Clock::now();
      Run({"sqlite3", (root / "C/data/Import.sqlite").string(), "-cmd", ".mode tabs",
           ".import '" + (root / "rows.tsv").string() + "' Orders"},
          {});
      const double importSeconds = std::chrono::duration<double>(Clock::now() - importStart).count();
      const double imported = kRows / importSeconds;
      std::printf("KivDB upload, %d rows in %d pairs: %9.0f rows/s (%s rows stored)\n", kRows, kFiles, ours,
                  Count(root / "C/data/Book.sqlite").c_str());
      std::printf("sqlite3 .import of the same rows: %9.0f rows/s (%s rows stored)\n", imported,
                  Count(root / "C/data/Import.sqlite").c_str());
      std::printf("ratio upload / .import: %.2f (target >= 0.5)\n", ours / imported);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (code != 0) std::fprintf(stderr, "KivDBCmd ended with %d\n", code);
  ::kill(server, SIGTERM);
  ::waitpid(server, nullptr, 0);
  std::error_code ec;
  if (::getenv("KIV_BENCH_KEEP") == nullptr) fs::remove_all(root, ec);
  else std::printf("kept %s\n", root.c_str());
  return code == 0 ? 0 : 1;
}
