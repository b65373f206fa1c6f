#include "kivgene/output_file.h"

#include <filesystem>

#include "kivgene/exit_codes.h"
#include "kivgene/paths.h"
#include "platform/files/files.h"
#include "platform/machine/hostpath.h"

namespace kiv::gene {
namespace {

// The replacement is made when the file is opened, so a file that cannot be created fails
// there; the bytes are collected and put in place whole at the close.
class DiskOutput final : public OutputStream {
 public:
  bool Open(const std::filesystem::path& host) { return file_.Create(host); }
  bool Write(std::string_view bytes) override {
    bytes_ += bytes;
    return true;
  }
  bool Close() override { return file_.Commit(bytes_); }

 private:
  kiv::files::AtomicFile file_;
  std::string bytes_;
};

}  // namespace

std::unique_ptr<OutputStream> OpenDiskFile(const std::u16string& windowsPath) {
  // A path the MAX_PATH buffers of the chain cannot hold cannot be made, as on the desktop.
  if (!FitsPathLimit(windowsPath)) return nullptr;
  const auto host = kiv::machine::Resolve(windowsPath);
  if (!host || host->isRoot) return nullptr;
  auto out = std::make_unique<DiskOutput>();
  // A missing folder, a name the file system refuses, a folder or a read-only file in the way.
  if (!out->Open(host->path)) return nullptr;
  return out;
}

namespace {

OutputOpener& Opener() {
  static OutputOpener opener;
  return opener;
}

}  // namespace

void SetOutputOpener(OutputOpener opener) { Opener() = std::move(opener); }

std::unique_ptr<OutputStream> OpenOutputFile(const std::u16string& windowsPath) {
  return Opener() ? Opener()(windowsPath) : OpenDiskFile(windowsPath);
}

std::int32_t WriteOutputFile(const std::u16string& windowsPath, std::string_view bytes, std::int32_t createError,
                             std::int32_t writeError) {
  const std::unique_ptr<OutputStream> out = OpenOutputFile(windowsPath);
  if (!out) return createError;
  // A failed write is never closed, so the old file stays rather than a cut one.
  if (!out->Write(bytes) || !out->Close()) return writeError;
  return kOk;
}

}  // namespace kiv::gene
