// Where the generator's own files (scripts, table definitions) go: a file is replaced whole,
// through a temporary file renamed over it, so a reader never sees a cut one. Tests swap the
// opener to see write and close failures that a root-run test cannot provoke on a disk.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kiv::gene {

class OutputStream {
 public:
  virtual ~OutputStream() = default;
  // False once a write has failed; later writes fail too.
  virtual bool Write(std::string_view bytes) = 0;
  // Puts the written bytes in place of the file: false when that fails.
  virtual bool Close() = 0;
};

// Null when the file cannot be created: its folder is missing, the name is a folder or a
// read-only file, or the path leads off the machine.
using OutputOpener = std::function<std::unique_ptr<OutputStream>(const std::u16string& windowsPath)>;

// Null restores the disk opener.
void SetOutputOpener(OutputOpener opener);
// Through the opener that is set.
std::unique_ptr<OutputStream> OpenOutputFile(const std::u16string& windowsPath);
// The disk opener itself.
std::unique_ptr<OutputStream> OpenDiskFile(const std::u16string& windowsPath);

// Replaces the file with bytes: 0, createError when it cannot be opened, writeError when a
// write or the close fails (the old file then stays as it was).
std::int32_t WriteOutputFile(const std::u16string& windowsPath, std::string_view bytes, std::int32_t createError,
                             std::int32_t writeError);

}  // namespace kiv::gene
