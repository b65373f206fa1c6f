#include "kivgene/output_file.h"

#include <filesystem>

#include "kivgene/exit_codes.h"
#include "platform/files/files.h"
#include "platform/machine/hostpath.h"

namespace kiv::gene {
namespace {

// Collects the bytes and writes them in one replacement at the close.
class DiskOutput final : public OutputStream {
 public:
  explicit DiskOutput(std::filesystem::path host) : host_(std::move(host)) {}
  bool Write(std::string_view bytes) override {
    bytes_ += bytes;
    return true;
  }
  bool Close() override { return kiv::files::WriteAllAtomic(host_, bytes_); }

 private:
  std::filesystem::path host_;
  std::string bytes_;
};

}  // namespace

std::unique_ptr<OutputStream> OpenDiskFile(const std::u16string& windowsPath) {
  const auto host = kiv::machine::Resolve(windowsPath);
  std::error_code ec;
  if (!host || host->isRoot || !std::filesystem::is_directory(host->path.parent_path(), ec)) return nullptr;
  const win::DWORD attributes = win::GetFileAttributes(windowsPath.c_str());
  if (attributes != win::INVALID_FILE_ATTRIBUTES &&
      (attributes & (win::FILE_ATTRIBUTE_DIRECTORY | win::FILE_ATTRIBUTE_READONLY)) != 0)
    return nullptr;  // as CREATE_ALWAYS refuses them
  return std::make_unique<DiskOutput>(host->path);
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
