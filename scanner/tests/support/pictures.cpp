/*
 * Makes bar code images with the zint library and reads them back by running the external zbarimg
 * program. The first function writes a PNG into the caller's folder and hands back its path, which
 * the second can take as input. Nothing is kept between calls, and failure shows in the return
 * value: an empty path from one, no value from the other.
 */
#include "pictures.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zint.h>

#include <memory>
#include <string>

extern char** environ;

namespace kiv::lzr::testing {

std::filesystem::path BarcodePicture(Picture kind, const std::string& data, const std::filesystem::path& folder) {
  int symbology = BARCODE_EANX;
  const char* name = "ean13";
  switch (kind) {
    case Picture::Ean13: break;
    // The symbology stays BARCODE_EANX, as for EAN-13: zint tells the two sizes apart by the
    // number of digits.
    case Picture::Ean8: name = "ean8"; break;
    case Picture::UpcA: symbology = BARCODE_UPCA; name = "upca"; break;
    case Picture::Code128: symbology = BARCODE_CODE128; name = "code128"; break;
    case Picture::Code39: symbology = BARCODE_CODE39; name = "code39"; break;
    case Picture::QrCode: symbology = BARCODE_QRCODE; name = "qr"; break;
  }
  const std::filesystem::path file = folder / (std::string(name) + "-" + data + ".png");
  std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(), &ZBarcode_Delete);
  symbol->symbology = symbology;
  symbol->scale = 2;
  symbol->show_hrt = 0;
  const std::string out = file.string();
  std::snprintf(symbol->outfile, sizeof symbol->outfile, "%s", out.c_str());
  // Zint picks the format from the .png ending of outfile. Codes below ZINT_ERROR are warnings and
  // count as success here.
  if (ZBarcode_Encode_and_Print(symbol.get(), reinterpret_cast<const unsigned char*>(data.data()),
                                static_cast<int>(data.size()), 0) >= ZINT_ERROR)
    return {};
  return file;
}

std::optional<std::string> ZbarimgRead(const std::filesystem::path& picture) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  const std::string path = picture.string();
  char* argv[] = {const_cast<char*>("zbarimg"), const_cast<char*>("--raw"), const_cast<char*>("-q"),
                  const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "zbarimg", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  std::string text;
  char buffer[256];
  // Drained before waitpid: a child blocked on a full pipe would not exit. The loop ends only
  // because the parent closed its own write end above.
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  // spawned is tested first, so waitpid is not reached with pid still 0, which would mean any
  // child of the process group.
  if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace kiv::lzr::testing
