// The design file writer: UTF-16LE text files opened, written and closed by handle.
#include <map>
#include <memory>
#include <string>

#include "calltrace/stacklog_wrappers.h"
#include "kivsub/kivsub.h"
#include "state.h"

using namespace kiv::kivsub;

namespace {

// Written text is gathered and handed to the file in pieces of this size.
constexpr std::size_t kFlushBytes = 64 * 1024;

struct TextFile {
  win::HANDLE file = win::INVALID_HANDLE_VALUE;
  std::string pending;
  bool failed = false;

  bool Flush() {
    if (!failed && !pending.empty()) {
      win::DWORD written = 0;
      failed = !win::WriteFile(file, pending.data(), static_cast<win::DWORD>(pending.size()), &written, nullptr) ||
               written != pending.size();
    }
    pending.clear();
    return !failed;
  }

  // The code units of text as UTF-16LE bytes; the number of units taken.
  std::int32_t Add(std::u16string_view text) {
    if (failed) return 0;
    for (char16_t unit : text) {
      pending += static_cast<char>(unit & 0xFF);
      pending += static_cast<char>(unit >> 8);
    }
    if (pending.size() >= kFlushBytes && !Flush()) return 0;
    return static_cast<std::int32_t>(text.size());
  }
};

// Handles are keys of this table, counted up from 1 and never reused, so a closed handle can
// never reach a file opened later.
struct FileTable {
  std::map<std::int32_t, std::unique_ptr<TextFile>> open;
  std::int32_t next = 1;
};
FileTable& Files() {
  static FileTable table;
  return table;
}

TextFile* Find(std::int32_t handle) {
  auto it = Files().open.find(handle);
  return it == Files().open.end() ? nullptr : it->second.get();
}

}  // namespace

extern "C" {

int32_t KivSub_Open(const char16_t* path) {
  if (Arg(path).empty() || Files().next == INT32_MAX) return 0;
  win::HANDLE file = CreateFile_Log(path, win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS, win::FILE_ATTRIBUTE_NORMAL, 0);
  if (file == win::INVALID_HANDLE_VALUE) return 0;
  auto text = std::make_unique<TextFile>();
  text->file = file;
  text->pending = "\xFF\xFE";
  const std::int32_t handle = Files().next++;
  Files().open.emplace(handle, std::move(text));
  return handle;
}

int32_t KivSub_Write(int32_t handle, const char16_t* text) {
  TextFile* file = Find(handle);
  return file != nullptr ? file->Add(Arg(text)) : -1;
}

int32_t KivSub_Puts(int32_t handle, const char16_t* text) {
  TextFile* file = Find(handle);
  if (file == nullptr) return -1;
  if (file->Add(Arg(text)) != static_cast<std::int32_t>(Arg(text).size())) return 0;
  return file->Add(u"\r\n");
}

int32_t KivSub_Close(int32_t handle) {
  auto it = Files().open.find(handle);
  if (it == Files().open.end()) return -1;
  std::unique_ptr<TextFile> file = std::move(it->second);
  Files().open.erase(it);
  const bool flushed = file->Flush();
  const bool closed = CloseHandle_Log(file->file) != 0;
  return flushed && closed ? 0 : -1;
}

}  // extern "C"
