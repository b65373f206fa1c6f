#include "corpus_file.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace kiv::lzr::corpus {

namespace {

constexpr const char* kMagic = "# kiv-decoder-corpus 1";

std::string Escaped(const std::string& text) {
  if (text.empty()) return "-";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (c > ' ' && c <= '~' && c != '%' && c != '-') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Unescaped(const std::string& field, std::string* text) {
  text->clear();
  if (field == "-") return true;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      text->push_back(field[i]);
      continue;
    }
    if (i + 2 >= field.size()) return false;
    const int high = HexValue(field[i + 1]);
    const int low = HexValue(field[i + 2]);
    if (high < 0 || low < 0) return false;
    text->push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return true;
}

}  // namespace

std::string FileName(const CorpusFile& f) {
  std::string name = f.symbology + "_" + f.encoder + "_" + f.noise + "_" + f.level + ".txt";
  std::replace(name.begin(), name.end(), '+', 'p');
  return name;
}

bool Write(const std::filesystem::path& folder, const CorpusFile& f) {
  std::ofstream out(folder / FileName(f), std::ios::binary | std::ios::trunc);
  out << kMagic << ' ' << f.symbology << ' ' << f.encoder << ' ' << f.noise << ' ' << f.level << '\n';
  for (const Stream& s : f.streams) {
    for (const auto& scan : s.before) {
      out << 's';
      for (std::uint32_t w : scan) out << ' ' << w;
      out << '\n';
    }
    out << (s.reversed ? 'r' : 'f') << ' ' << Escaped(s.text) << ' ' << s.code << ' ' << s.start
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
  std::vector<std::vector<std::uint32_t>> before;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    if (line[0] == 's') {
      fields.ignore(1);
      before.emplace_back();
      for (std::uint32_t w = 0; fields >> w;) before.back().push_back(w);
      continue;
    }
    Stream s;
    s.before = std::move(before);
    before.clear();
    char direction = 0;
    std::string text;
    if (!(fields >> direction >> text >> s.code >> s.start >> s.end) || !Unescaped(text, &s.text)) return false;
    s.reversed = direction == 'r';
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
