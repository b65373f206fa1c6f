// The files of the whole-session scenario on both sides, and the PC's script of every command
// kind: shared by the session's own scenario and the run of it over every transport.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/process/process.h"
#include "terminal_files.h"

namespace kiv::zly::scenario {

inline termpeer::Bytes Pattern(std::size_t n, unsigned seed) {
  termpeer::Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 131 + seed * 7 + i / 251) & 0xFF);
  return b;
}

struct PcFiles {
  termpeer::Bytes a = Pattern(1234, 1), b = Pattern(5000, 2), big = Pattern(2032 * 3, 3);
};

// The PC's files below the machine's C:\KIV, made by `make` (relative path, content), and the
// script run.scr.
inline PcFiles MakePcFiles(const std::function<void(const std::filesystem::path&, std::string_view)>& make) {
  PcFiles f;
  const auto text = [](const termpeer::Bytes& b) { return std::string(b.begin(), b.end()); };
  make("C/KIV/APP/a.txt", text(f.a));
  make("C/KIV/APP/sub/b.bin", text(f.b));
  make("C/KIV/APP/full.bin", text(f.big));
  make("C/KIV/APP/empty.dat", "");
  make("C/KIV/log.txt", "-pc");
  make("C/KIV/IN/app.log", "start");
  make("C/KIV/IN/gone.txt", "x");
  make("C/KIV/IN/m1.txt", "moving");
  make("C/KIV/run.scr",
       "/SR C:\\KIV\\APP\\*.* \\Flash\\app\r\n"
       "/RR \\Flash\\data\\*.csv C:\\KIV\\UP\r\n"
       "\r\n"
       "/AS C:\\KIV\\log.txt \\Flash\\log.txt\n"
       "/SU C:\\KIV\\APP\\a.txt \\Flash\\app\n"
       "/D \\Flash\\old.txt\n"
       "/N \\Flash\\mv.txt \\Flash\\moved.txt\n"
       "/I \\Flash\\data\\*.csv\n"
       "/I a:\n"
       "/T 2024-05-06 07:08:09\n"
       "/P \"hello\" /B\n"
       "/C " + (kiv::process::ProgramFolder() / "platform_test_child").string() + " exit 5\n"
       "/XR \\Flash\\moved.txt 6 2023-12-24 11:12:14");
  return f;
}

struct TerminalFilesMade {
  termpeer::Bytes x = Pattern(3000, 4), y = Pattern(10, 5);
};

inline TerminalFilesMade PutTerminalFiles(termpeer::TerminalFiles& files) {
  TerminalFilesMade t;
  files.Put("\\Flash\\data\\x.csv", t.x, {9, 3, 2024}, {10, 20, 30});
  files.Put("\\Flash\\data\\sub\\y.csv", t.y);
  files.Put("\\Flash\\log.txt", termpeer::Bytes{'a', 'b', 'c'});
  files.Put("\\Flash\\old.txt", termpeer::Bytes{'o', 'l', 'd'});
  files.Put("\\Flash\\mv.txt", termpeer::Bytes{'m', 'v'});
  return t;
}

}  // namespace kiv::zly::scenario
