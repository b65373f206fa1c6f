// Entries through the application screen beside the same records written directly through the
// record store. The screen runs modally as the menu runs it; every entry is typed key by key
// into three fields, each confirmed with Enter (check, assist, focus move), the last Enter
// commits the entry through the screen's output into the data file. The floor appends the same
// records with CKivHTSQL::Insert. The two take turns in rounds of 100 entries within one run
// of the screen (a round of the store runs while the screen waits for its next key), so that a
// change of load weighs on both; each side's figure is the median of its rounds. The entries'
// texts are made before either side is timed: making them is neither side's work.
// The ratio is for information: a person types a key at most every 50 ms, so an entry under 1 ms
// is far below what anyone feels.
//   app_entry_bench [entries]   (default 10000)
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kivapp/kiv_htsql.h"
#include "kivapp/screens/kiv_app_dlg.h"
#include "kivapp/terminal_folders.h"
#include "platform/clock/clock.h"
#include "platform/machine/machine.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"
#include "platform/windows/keys.h"
#include "platform/windows/messages.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr char16_t kApp[] =
    u"[DIALOG]\r\nRECT=0,0,240,300\r\n"
    u"[IMGBTN]\r\n01=1011,0,276,60,24,0,0,0,C,Exit\r\n02=1014,180,276,60,24,0,0,0,C,Entry\r\n"
    u"[EDIT]\r\n01=2001,70,42,80,26,0,0,0,6,0,1,Code\r\n02=2002,70,74,80,26,0,0,0,10,0,1,Name\r\n"
    u"03=2003,70,106,80,26,0,0,0,3,0,1,Qty\r\n"
    u"[FOCUS]\r\n01=2001\r\n02=2002\r\n03=2003\r\nSTART=2001\r\nLOOP=2001\r\nLASTENTRY=1\r\nEXIT=1011\r\n"
    u"ENTRY=1014\r\n"
    u"[INIT]\r\n01=2001,,\r\n02=2002,,\r\n03=2003,,\r\n"
    u"[CHECK]\r\n01=2003,CHECK_2003\r\n\r\n[CHECK_2003]\r\nTYPE=INT\r\nEMPTY=1\r\nFROM=1\r\nTO=999\r\n"
    u"[OUTPUT]\r\n01=OUTPUT_01\r\n\r\n[OUTPUT_01]\r\nREALTIME=0\r\nMODE=INSERT\r\nFILENAME=Orders.txt\r\n"
    u"FIELDDEF=Orders\r\nSETFIELD=CODE,NAME,QTY\r\nDATA=$2001,$2002,$2003\r\n"
    u"[ENTRY]\r\nSOUND=Kiv.wav\r\n";

constexpr char16_t kDefinitions[] =
    u"[Orders]\r\nFIELD=CODE,NAME,QTY\r\nFIELDLEN=6,10,3\r\nFIELDLENA=6,10,3\r\nTYPE=LINEAR\r\n";

void WriteUtf16(const fs::path& path, std::u16string_view text) {
  std::ofstream(path, std::ios::binary) << "\xFF\xFE" << kiv::utf16le::ToBytes(text);
}

struct Entry {
  std::u16string code, name, qty;
};

Entry EntryOf(int i) {
  return {kiv::text::Utf8ToUtf16(std::to_string(100000 + i % 900000)), u"Item" + kiv::text::Utf8ToUtf16(std::to_string(i % 1000)),
          kiv::text::Utf8ToUtf16(std::to_string(1 + i % 999))};
}

class Screen : public kiv::app::CKivAppDlg {
 public:
  Screen() : CKivAppDlg(102, nullptr) { args_.SetArgParameter(u"\"App.ini\""); }
};

constexpr int kRoundEntries = 100;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0.0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Seconds per entry of each round, through the screen and through the store.
struct Rounds {
  std::vector<double> screen, store;
};

// Every entry's texts: as typed into the screen's fields, and as the record store is given them.
struct Texts {
  std::vector<Entry> typed;
  std::vector<std::u16string> values;
};

Texts TextsOf(int entries) {
  Texts texts;
  for (int i = 0; i < entries; ++i) {
    Entry e = EntryOf(i);
    texts.values.push_back(e.code + u"\t" + e.name + u"\t" + e.qty);
    texts.typed.push_back(std::move(e));
  }
  return texts;
}

// The records from first on (count of them) appended through the store: seconds per record.
double StoreRound(kiv::app::CKivHTSQL& store, const std::vector<std::u16string>& values, int first, int count) {
  const auto start = Clock::now();
  for (int i = first; i < first + count; ++i) {
    if (store.Insert(u"Orders", u"\\KIV\\HTOUT\\Direct.txt", u"CODE,NAME,QTY", values[i].c_str()) != 0) std::abort();
  }
  return Seconds(start) / count;
}

// Types the entries into the screen; before each round of the screen, the store writes the same
// round's records. The screen's clock stops while the store's round runs.
Rounds TakeTurns(int entries) {
  const Texts texts = TextsOf(entries);
  kiv::app::CKivHTSQL store;
  if (store.Connect(u"\\KIV\\INI\\_DBDef.ini") != 0) std::abort();
  Rounds rounds;
  Screen screen;
  int next = 0;
  int field = 0;
  Clock::time_point roundStart;
  int roundFirst = 0;
  kiv::messages::SetIdleHook([&] {
    if (field == 0 && (next == entries || next % kRoundEntries == 0)) {
      // The screen's round ends once its last entry is committed and the screen waits again.
      if (next > roundFirst) rounds.screen.push_back(Seconds(roundStart) / (next - roundFirst));
      if (next == entries) {
        screen.EndDialog(0);
        win::PostMessage(screen.m_hWnd, win::WM_NULL, 0, 0);
        return false;
      }
      rounds.store.push_back(StoreRound(store, texts.values, next, std::min(kRoundEntries, entries - next)));
      roundFirst = next;
      roundStart = Clock::now();
    }
    const Entry& e = texts.typed[next];
    kiv::keys::TypeText(field == 0 ? e.code : field == 1 ? e.name : e.qty);
    kiv::keys::PressKey(win::VK_RETURN);
    if (++field == 3) {
      field = 0;
      ++next;
    }
    return true;
  });
  screen.DoModal();
  kiv::messages::SetIdleHook({});
  store.Disconnect();
  return rounds;
}

std::uintmax_t LinesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::uintmax_t lines = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    if (bytes[i] == '\n' && bytes[i + 1] == '\0') ++lines;
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  const int entries = argc > 1 ? std::atoi(argv[1]) : 10000;
  std::string pattern = (fs::temp_directory_path() / "kiv-entry-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path root = pattern;
  std::ofstream(root / "machine.ini") << "[machine]\nkind=terminal\ncodepage=932\n";
  for (const char* folder : {"BIN/BMP", "INI", "HTOUT"}) fs::create_directories(root / "device/KIV" / folder);
  std::ofstream(root / "device/KIV/BIN/BMP/Kiv.wav") << "RIFF";  // the entry's sound, as the example has one
  WriteUtf16(root / "device/KIV/INI/App.ini", kApp);
  WriteUtf16(root / "device/KIV/INI/_DBDef.ini", kDefinitions);
  kiv::machine::Use(root);
  kiv::app::SetProgramFolder(u"\\KIV\\BIN");
  kiv::clock::UseVirtual(true);

  const Rounds rounds = TakeTurns(entries);
  const double screen = Median(rounds.screen);
  const double store = Median(rounds.store);
  const std::uintmax_t written = LinesOf(root / "device/KIV/HTOUT/Orders.txt");
  const std::uintmax_t direct = LinesOf(root / "device/KIV/HTOUT/Direct.txt");
  std::error_code ignored;
  fs::remove_all(root, ignored);
  if (written != static_cast<std::uintmax_t>(entries) || direct != static_cast<std::uintmax_t>(entries)) {
    std::fprintf(stderr, "app_entry_bench: %ju records through the screen, %ju direct, of %d\n", written, direct, entries);
    return 1;
  }
  std::printf("%d entries in %zu rounds each: through the screen (typed, checked, committed) %.0f entries/s, %.1f us "
              "each; the record store alone %.0f records/s, %.1f us each (medians of the rounds); the screen takes "
              "%.2f x the store's time: it adds %.2f x on top (for information: an entry under 1 ms is far below what a user feels)\n",
              entries, rounds.screen.size(), 1 / screen, screen * 1e6, 1 / store, store * 1e6, screen / store,
              (screen - store) / store);
  return 0;
}
