#include "corpus_file.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace kiv::lzr::corpus {

namespace {
constexpr const char* kMagic = "# kiv-decoder-corpus 1";
}

std::string FileName(const CorpusFile& f) {
  std::string name = f.symbology + "_" + f.encoder + "_" + f.noise + "_" + f.level + ".txt";
  std::replace(name.begin(), name.end(), '+', 'p');
  return name;
}

bool Write(const std::filesystem::path& folder, const CorpusFile& f) {
  std::ofstream out(folder / FileName(f), std::ios::binary | std::ios::trunc);
  out << kMagic << ' ' << f.symbology << ' ' << f.encoder << ' ' << f.noise << ' ' << f.level << '\n';
  for (const Stream& s : f.streams) {
    out << (s.reversed ? 'r' : 'f') << ' ' << (s.text.empty() ? "-" : s.text) << ' ' << s.code << ' ' << s.start
        << ' ' << s.end;
    for (std::uint32_t w : s.widths) out << ' ' << w;
    out << '\n';
  }
  return static_cast<bool>(out);
}

bool Read(const std::filesystem::path& file, CorpusFile* f) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  if (!std::getline(in, line) || line.rfind(kMagic, 0) != 0) return false;
  std::istringstream header(line.substr(std::string(kMagic).size()));
  *f = {};
  if (!(header >> f->symbology >> f->encoder >> f->noise >> f->level)) return false;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    Stream s;
    char direction = 0;
    if (!(fields >> direction >> s.text >> s.code >> s.start >> s.end)) return false;
    s.reversed = direction == 'r';
    if (s.text == "-") s.text.clear();
    for (std::uint32_t w = 0; fields >> w;) s.widths.push_back(w);
    f->streams.push_back(std::move(s));
  }
  return true;
}

std::vector<CorpusFile> ReadFolder(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<CorpusFile> out;
  for (const auto& p : files) {
    CorpusFile f;
    if (Read(p, &f)) out.push_back(std::move(f));
  }
  return out;
}

}  // namespace kiv::lzr::corpus
