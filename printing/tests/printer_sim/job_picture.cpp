#include "job_picture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zint.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "platform/codepage/codepage.h"
#include "platform/drawing/canvas.h"
#include "platform/drawing/gdi.h"

extern char** environ;

namespace printer_sim {
namespace {

constexpr int kWidth = 800, kLineHeight = 24, kMargin = 20;

struct Command39 {
  std::size_t begin, end;  // the whole command in the job
  int narrow = 1, height = 50;
  std::string data;
};

bool Digits(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at), text.begin() + static_cast<std::ptrdiff_t>(at + count),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// The Code 39 command starting at `at` (an ESC), if it is one.
std::optional<Command39> Code39At(std::string_view job, std::size_t at) {
  static constexpr std::array<std::string_view, 3> kNames{"BD1", "B1", "D1"};
  for (const std::string_view name : kNames) {
    if (job.substr(at + 1, name.size()) != name) continue;
    const std::size_t digits = at + 1 + name.size();
    if (!Digits(job, digits, 5)) return std::nullopt;
    Command39 command;
    command.begin = at;
    command.narrow = std::max(1, std::stoi(std::string(job.substr(digits, 2))));
    command.height = std::max(10, std::stoi(std::string(job.substr(digits + 2, 3))));
    std::size_t end = digits + 5;
    while (end < job.size() && static_cast<unsigned char>(job[end]) >= 0x20) ++end;
    command.data = std::string(job.substr(digits + 5, end - digits - 5));
    command.end = end;
    return command;
  }
  return std::nullopt;
}

std::string Mark(unsigned char c) {
  switch (c) {
    case 0x02: return "<STX>";
    case 0x03: return "<ETX>";
    case 0x1B: return "<ESC>";
    case 0x0D: return "<CR>";
    case 0x0A: return "<LF>";
    default: {
      char text[8];
      std::snprintf(text, sizeof text, "<%02X>", c);
      return text;
    }
  }
}

// One picture element: a text line or a bar code.
struct Element {
  std::string text;
  std::optional<Command39> code;
};

std::vector<Element> Layout(std::string_view job) {
  std::vector<Element> elements(1);
  for (std::size_t i = 0; i < job.size();) {
    const unsigned char c = static_cast<unsigned char>(job[i]);
    if (c == 0x1B) {
      if (auto code = Code39At(job, i)) {
        i = code->end;
        elements.push_back({Mark(c) + std::string(job.substr(code->begin + 1, code->end - code->begin - 1)), code});
        elements.emplace_back();
        continue;
      }
    }
    // A command starts a line of its own.
    if ((c == 0x02 || c == 0x1B) && !elements.back().text.empty()) elements.emplace_back();
    elements.back().text += c < 0x20 ? Mark(c) : std::string(1, static_cast<char>(c));
    ++i;
  }
  return elements;
}

// The symbol's bars as zint draws them, one module row, scaled to the command's widths.
bool DrawCode39(kiv::canvas::Canvas& canvas, const Command39& command, int top, win::HBRUSH black) {
  std::string data = command.data;
  if (data.size() >= 2 && data.front() == '*' && data.back() == '*') data = data.substr(1, data.size() - 2);
  std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(), &ZBarcode_Delete);
  symbol->symbology = BARCODE_CODE39;
  symbol->show_hrt = 0;
  if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size())) >=
          ZINT_ERROR ||
      ZBarcode_Buffer(symbol.get(), 0) >= ZINT_ERROR)
    return false;
  const int row = symbol->bitmap_height / 2;
  for (int x = 0; x < symbol->bitmap_width; ++x) {
    const unsigned char* pixel = symbol->bitmap + 3 * (row * symbol->bitmap_width + x);
    if (pixel[0] >= 128) continue;
    const int left = kMargin + x * command.narrow;
    canvas.FillRect(win::RECT{left, top, left + command.narrow, top + command.height}, black);
  }
  return true;
}

}  // namespace

std::vector<std::string> Code39Commands(std::string_view job) {
  std::vector<std::string> data;
  for (const Element& element : Layout(job))
    if (element.code) data.push_back(element.code->data);
  return data;
}

bool RenderJob(std::string_view job, const std::filesystem::path& png) {
  const std::vector<Element> elements = Layout(job);
  int height = 2 * kMargin;
  for (const Element& element : elements) height += kLineHeight + (element.code ? element.code->height + kMargin : 0);
  kiv::canvas::Canvas canvas(kWidth * 2, height);
  const win::HBRUSH white = static_cast<win::HBRUSH>(win::GetStockObject(win::WHITE_BRUSH));
  const win::HBRUSH black = static_cast<win::HBRUSH>(win::GetStockObject(win::BLACK_BRUSH));
  canvas.FillRect(win::RECT{0, 0, canvas.Width(), height}, white);
  int top = kMargin;
  for (const Element& element : elements) {
    canvas.ExtTextOut(kMargin, top, 0, nullptr, kiv::codepage::AnsiToUtf16(element.text));
    top += kLineHeight;
    if (element.code) {
      if (!DrawCode39(canvas, *element.code, top, black)) return false;
      top += element.code->height + kMargin;
    }
  }
  return canvas.WritePng(png);
}

std::optional<std::vector<std::string>> ReadBackWithZbarimg(const std::filesystem::path& png) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  const std::string path = png.string();
  char* argv[] = {const_cast<char*>("zbarimg"), const_cast<char*>("-q"), const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, "zbarimg", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  std::vector<std::string> symbols;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string line = text.substr(start, end - start);
    if (line.starts_with("CODE-39:")) line.erase(0, 8);
    if (!line.empty()) symbols.push_back(line);
    start = end + 1;
  }
  return symbols;
}

}  // namespace printer_sim
