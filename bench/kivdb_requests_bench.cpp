// The data server under load: 16 clients on loopback send ODBC_EXEC_W inserts into a book mapped
// to SQLite, each row its own commit, beside the same inserts made directly through SQLite's C
// API in the same run. Prints requests/s, p50/p99 latency and the ratio to the direct rate.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sqlite3.h>
#include <stdlib.h>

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

#include "bench_times.h"
#include "calltrace/stacklog.h"
#include "kivdb/kivdb_dlg.h"
#include "kivdb/ws_socket.h"
#include "platform/windows/messages.h"
#include "platform/text/utf16le.h"
#include "platform/machine/machine.h"
#include "platform/windows/windows.h"

namespace {

constexpr int kClients = 16;
constexpr char kInsert[] = "INSERT INTO [Orders$] (code, qty) VALUES ('%s','%s')";

struct Server {
  std::filesystem::path root;
  int port = 0;
  std::thread thread;
  std::atomic<win::HWND> window{0};

  Server() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kiv-dbbench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    std::ofstream(root / "machine.ini") << "[machine]\nkind=PC\ncodepage=932\n";
    std::filesystem::create_directories(root / "C" / "Kiv");
    std::filesystem::create_directories(root / "C" / "data");
    kiv::machine::Use(root);
    g_bStacklog = 0;
    const int probe = ws_listensocket(0, 1);
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    ws_close(probe);
    std::ofstream(root / "C" / "Kiv" / "KivDB.ini", std::ios::binary)
        << "[REALTIME]\r\nPORT=" << port << "\r\nCOUNT=64\r\n[LOG]\r\nPATH=Log\r\n[DBMAP]\r\nROOT01=C:\\data\r\n";
    for (const char* book : {"Book.sqlite", "Direct.sqlite"}) {
      sqlite3* db = nullptr;
      sqlite3_open((root / "C" / "data" / book).c_str(), &db);
      sqlite3_exec(db, "CREATE TABLE Orders (code TEXT, qty TEXT);", nullptr, nullptr, nullptr);
      sqlite3_close(db);
    }
    thread = std::thread([this] {
      kiv::db::CKivDBDlg dialog(u"C:\\Kiv\\KivDB.ini", u"C:\\Kiv");
      dialog.DoModal();
    });
    for (int waited = 0; waited < 10000; waited += 10) {
      const win::HWND found = win::FindWindow(nullptr, kiv::db::kWindowTitle);
      const int probeClient = found != 0 ? ws_clientsocket("127.0.0.1", port) : -1;
      if (probeClient >= 0) {
        ws_close(probeClient);
        window = found;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~Server() {
    if (window != 0) win::PostMessage(window, win::WM_CLOSE, 0, 0);
    if (thread.joinable()) thread.join();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

Server* g_server = nullptr;
std::mutex g_latencyLock;
std::vector<double> g_latencyUs;
std::atomic<int> g_failures{0};
std::atomic<int> g_sequence{0};

std::string Request(int n) {
  char sql[128];
  std::snprintf(sql, sizeof sql, kInsert, "%s", "%s");
  const std::string text = std::string("ODBC_EXEC_W\tDriver={Microsoft Excel Driver (*.xls)};dbq=C:\\data\\Book.xls;\t") +
                           sql + "\tC" + std::to_string(n) + "\t" + std::to_string(n % 100);
  std::u16string wide(text.begin(), text.end());
  return kiv::utf16le::ToBytes(wide) + std::string(2, '\0');
}

// One request: connect, send, read the reply until the server closes.
bool Exchange(const std::string& request) {
  const int socket = ws_opencl("127.0.0.1", g_server->port);
  if (socket < 0) return false;
  bool ok = ws_writeW(socket, request.data(), static_cast<int>(request.size())) == static_cast<int>(request.size());
  std::string reply;
  char chunk[256];
  for (int n; ok && (n = ws_readW(socket, chunk, sizeof chunk)) > 0;) reply.append(chunk, static_cast<std::size_t>(n));
  ws_close(socket);
  return ok && reply == std::string(2, '\0');
}

void BM_KivDBInserts16Clients(benchmark::State& state) {
  std::vector<double> latencies;
  for (auto _ : state) {
    const std::string request = Request(g_sequence++);
    const auto start = std::chrono::steady_clock::now();
    if (!Exchange(request)) ++g_failures;
    latencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetItemsProcessed(state.iterations());
  const std::lock_guard<std::mutex> lock(g_latencyLock);
  g_latencyUs.insert(g_latencyUs.end(), latencies.begin(), latencies.end());
}
BENCHMARK(BM_KivDBInserts16Clients)->Threads(kClients)->UseRealTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

// The floor: the same rows through SQLite's C API, one commit per row as the server makes them.
void BM_SqliteDirectInserts(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open((g_server->root / "C" / "data" / "Direct.sqlite").c_str(), &db);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO Orders (code, qty) VALUES (?, ?)", -1, &insert, nullptr);
  int n = 0;
  for (auto _ : state) {
    const std::string code = "C" + std::to_string(n);
    const std::string qty = std::to_string(n++ % 100);
    sqlite3_bind_text(insert, 1, code.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, qty.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError("insert failed");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SqliteDirectInserts)->UseRealTime()->Unit(benchmark::kMicrosecond);

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  Server server;
  g_server = &server;
  if (server.window == 0) {
    std::fprintf(stderr, "the server did not start\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  kiv::bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Real time per iteration: of all 16 clients together for the server, of one insert directly.
  const double serverUs = reporter.times["BM_KivDBInserts16Clients/iterations:200/real_time/threads:16"];
  const double directUs = reporter.times["BM_SqliteDirectInserts/real_time"];
  const double serverRate = serverUs > 0 ? 1e6 / serverUs : 0;
  const double directRate = directUs > 0 ? 1e6 / directUs : 0;
  std::printf("KivDB, %d clients: %.0f requests/s, p50 %.0f us, p99 %.0f us, %d failed\n", kClients, serverRate,
              Percentile(g_latencyUs, 0.50), Percentile(g_latencyUs, 0.99), g_failures.load());
  std::printf("SQLite C API directly: %.0f inserts/s\n", directRate);
  if (directRate > 0) std::printf("ratio KivDB / direct: %.2f (target >= 0.50)\n", serverRate / directRate);
  benchmark::Shutdown();
  g_server = nullptr;
  return 0;
}
