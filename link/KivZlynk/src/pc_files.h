// The PC's files as the link library uses them: ANSI path text (the machine's code page) on the
// platform's Windows file calls, owned handles, the file stamps that travel in file headers,
// directory trees, and the confinement of paths that the terminal names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kivzlynk/frame_builders.h"
#include "platform/base/types.h"

namespace kiv::zly::pc {

std::u16string Wide(std::string_view ansi);
std::string Narrow(std::u16string_view wide);

// One open file of the platform's handle table.
class File {
 public:
  File() = default;
  explicit File(win::HANDLE h) : h_(h) {}
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { Close(); }

  bool IsOpen() const { return h_ != win::INVALID_HANDLE_VALUE; }
  void Close();
  // Bytes read (0 at the end), or -1.
  long Read(void* dst, std::uint32_t n);
  bool WriteAll(const void* src, std::uint32_t n);
  std::optional<std::uint64_t> Size() const;
  bool Rewind();
  win::HANDLE get() const { return h_; }

 private:
  win::HANDLE h_ = win::INVALID_HANDLE_VALUE;
};

enum class OpenFor { Read, Write, Append };
// Read: shared reading, writers refused. Write: created or truncated, exclusive. Append:
// opened or created and positioned at the end, exclusive. *error (if given) gets the last error.
File Open(std::string_view path, OpenFor mode, win::DWORD* error = nullptr);

// The part of a path up to and including its last separator ("" when there is none). Both the
// backslash and the slash separate, as they do for the platform's path layer; the second byte of
// a double-byte character is never taken for a separator.
std::string DirectoryPart(std::string_view path);
std::string LastPart(std::string_view path);
bool HasWildcard(std::string_view path);

// The parts of a path between separators (empty parts included).
std::vector<std::string> PathParts(std::string_view path);
// A name the terminal gives for a file the PC stores: no drive, no share, no ".." part in
// either separator. The PC takes its last part (or a relative sub-path) below a folder of its
// own choice, so anything else can only be an attempt to leave that folder.
bool IsPlainTerminalName(std::string_view name);

// Attributes, or INVALID_FILE_ATTRIBUTES with the last error set.
win::DWORD Attributes(std::string_view path);
bool Exists(std::string_view path);
bool IsDirectory(std::string_view path);

struct Entry {
  std::string name;  // ANSI
  win::DWORD attributes = 0;
  std::uint64_t size = 0;
  bool IsDirectory() const { return (attributes & 0x10) != 0; }
};
// The entries a pattern matches, in the order the file system lists them ("." and ".."
// included where the folder has them). Empty when nothing matches.
std::vector<Entry> List(std::string_view pattern);

// Size, last-write date and time in local time with DOS precision (even seconds), and the low
// byte of the attributes, of a PC file; all zero when it cannot be opened.
FileHeader GetFileStamp(std::string_view path);
// Date, time and attributes of a received file from its header: 0, or 70, 48, 54.
int SetFileStamp(std::string_view path, const FileHeader& header);

// Creates every folder of a path (results ignored: existing folders are fine): 0.
int MakeDirTree(std::string_view path);

// Confines PC paths to one folder. Relative names are taken below the base folder; the result
// is the full Windows path, or none when the path leaves the root by "..", by another drive
// or share, or by a symbolic link.
class Confinement {
 public:
  Confinement(std::string_view root, std::string_view base);
  std::optional<std::string> Check(std::string_view path) const;
  bool IsRoot(std::string_view fullPath) const;
  // A full path that is the root or lies below it, by its text or by where it leads.
  bool Covers(std::string_view fullPath) const;

 private:
  std::u16string root_;  // full Windows path, no trailing backslash
  std::u16string base_;
};

// What a terminal's request does to the PC path it names.
enum class Reach : int { Read, Write };

// The folders a terminal may name: paths below a writable root for any request, paths below a
// readable root for the requests that only read (the PC sends or describes its files), and
// below none of the kept-out folders. Each list is ';'-separated Windows paths.
class TerminalRoots {
 public:
  TerminalRoots(std::string_view writable, std::string_view readable, std::string_view keepOut,
                std::string_view base);
  std::optional<std::string> Check(std::string_view path, Reach reach) const;
  bool IsRoot(std::string_view fullPath) const;

 private:
  std::optional<std::string> Below(const std::vector<Confinement>& roots, std::string_view path) const;

  std::vector<Confinement> writable_;
  std::vector<Confinement> readable_;
  std::vector<Confinement> keepOut_;
};

}  // namespace kiv::zly::pc
