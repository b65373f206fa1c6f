#include "terminal_codec.h"

#include <algorithm>

namespace termpeer {
namespace {

void Put16(Bytes& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
unsigned Get16(const Bytes& d, std::size_t at) { return d[at] | (d[at + 1] << 8); }
std::uint32_t Get32(const Bytes& d, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | d[at + static_cast<std::size_t>(i)];
  return v;
}
void PutText(Bytes& out, const std::string& s) {
  out.insert(out.end(), s.begin(), s.end());
  out.push_back(0);
}
// Text up to its NUL (or the end of the data).
std::string GetText(const Bytes& d, std::size_t from) {
  std::string s;
  for (std::size_t i = from; i < d.size() && d[i] != 0; ++i) s.push_back(static_cast<char>(d[i]));
  return s;
}
void PutDate(Bytes& out, const Date& date) {
  out.push_back(static_cast<std::uint8_t>(date.day));
  out.push_back(static_cast<std::uint8_t>(date.month));
  Put16(out, static_cast<unsigned>(date.year));
}
void PutClock(Bytes& out, const Clock& t) {
  out.push_back(static_cast<std::uint8_t>(t.second));
  out.push_back(static_cast<std::uint8_t>(t.minute));
  out.push_back(static_cast<std::uint8_t>(t.hour));
}
Date GetDate(const Bytes& d, std::size_t at) { return {d[at], d[at + 1], static_cast<int>(Get16(d, at + 2))}; }
Clock GetClock(const Bytes& d, std::size_t at) { return {d[at + 2], d[at + 1], d[at]}; }

Frame Make(std::uint8_t side, char cmd, std::uint8_t sub, Bytes data = {}) { return Frame{side, cmd, sub, std::move(data)}; }

Bytes HeadBytes(const FileHead& h) {
  Bytes d;
  Put32(d, h.size);
  if (h.unsetDate) {
    d.insert(d.end(), 4, 0xFF);
  } else {
    PutDate(d, h.date);
  }
  if (h.unsetTime) {
    d.insert(d.end(), 3, 0xFF);
  } else {
    PutClock(d, h.time);
  }
  d.push_back(h.attributes);
  PutText(d, h.name);
  return d;
}

bool Is(const Frame& f, std::uint8_t side, char cmd) { return f.side == side && f.cmd == cmd; }

}  // namespace

Bytes EncodeWithCheckError(const Frame& f, int delta) {
  Bytes out{f.side, static_cast<std::uint8_t>(f.cmd), f.sub};
  Put16(out, static_cast<unsigned>(f.data.size()));
  out.insert(out.end(), f.data.begin(), f.data.end());
  unsigned sum = 0;
  for (std::uint8_t b : out) sum += b;
  Put16(out, (0x10000u - (sum & 0xFFFFu) + static_cast<unsigned>(delta)) & 0xFFFFu);
  return out;
}

Bytes Encode(const Frame& f) { return EncodeWithCheckError(f, 0); }

void Deframer::Push(std::span<const std::uint8_t> bytes) {
  // Consumed bytes are dropped in one go, not frame by frame.
  if (start_ > 0 && start_ >= buf_.size() / 2) {
    buf_.erase(buf_.begin(), buf_.begin() + static_cast<long>(start_));
    start_ = 0;
  }
  buf_.insert(buf_.end(), bytes.begin(), bytes.end());
}

std::optional<Frame> Deframer::Next(bool* badCheck) {
  if (badCheck != nullptr) *badCheck = false;
  while (start_ < buf_.size() && buf_[start_] > 1) ++start_;  // noise before a header
  const std::size_t available = buf_.size() - start_;
  if (available < 5) return std::nullopt;
  const std::uint8_t* f = buf_.data() + start_;
  const std::size_t n = f[3] | (f[4] << 8);
  if (available < n + 7) return std::nullopt;
  unsigned sum = 0;
  for (std::size_t i = 0; i < n + 5; ++i) sum += f[i];
  sum += f[n + 5] | (f[n + 6] << 8);  // the check counts as one 16-bit value
  if (badCheck != nullptr) *badCheck = (sum & 0xFFFFu) != 0;
  Frame frame{f[0], static_cast<char>(f[1]), f[2], Bytes(f + 5, f + 5 + n)};
  start_ += n + 7;
  return frame;
}

Frame SendAnnounce(std::uint16_t files, std::uint32_t totalBytes, std::uint8_t overwrite) {
  Bytes d;
  Put16(d, files);
  Put32(d, totalBytes);
  d.push_back(overwrite);
  return Make(1, 'S', 't', d);
}

Frame FileHeaderFrame(char cmd, const FileHead& h) { return Make(1, cmd, 'i', HeadBytes(h)); }

Frame DataBlock(char cmd, std::uint8_t number, std::span<const std::uint8_t> bytes, std::uint8_t endFlag) {
  Bytes d{number};
  d.insert(d.end(), bytes.begin(), bytes.end());
  d.push_back(endFlag);
  return Make(1, cmd, 'd', d);
}

Frame DeleteRequest(std::uint8_t mode, const std::string& names) {
  unsigned count = 1;
  for (std::size_t p = 0; (p = names.find("::", p)) != std::string::npos; p += 2) ++count;
  Bytes d;
  Put16(d, count);
  PutText(d, names);
  return Make(1, 'D', mode, d);
}

Frame EndFrame(std::uint8_t detail, std::uint8_t category) { return Make(1, 'E', 0, {detail, category}); }
Frame Idle() { return Make(1, 'I', 0); }
Frame ScriptRequest(const std::string& name) {
  Bytes d(name.begin(), name.end());
  return Make(1, 'I', 's', d);
}
Frame TimeRequest() { return Make(1, 'J', 0); }
Frame MoveRequest(const std::string& oldName, const std::string& newName) {
  Bytes d;
  PutText(d, oldName + "::" + newName);
  return Make(1, 'M', 0, d);
}
Frame FileRequest(bool withSubdirectories, const std::string& names) {
  Bytes d;
  PutText(d, names);
  return Make(1, 'R', withSubdirectories ? 'w' : 'r', d);
}
Frame InfoRequest(bool next, const std::string& name) {
  Bytes d;
  if (!next) PutText(d, name);
  return Make(1, 'V', next ? 'n' : 'f', d);
}
Frame Identification(std::uint16_t session, const std::array<std::uint8_t, 5>& id, const std::string& name) {
  Bytes d;
  Put16(d, session);
  d.insert(d.end(), id.begin(), id.end());
  if (!name.empty()) PutText(d, name);
  return Make(1, 'X', 0, d);
}
Frame DataFrameZ(const ZData& z) {
  Bytes d{z.eot, z.pCode, z.sCmd};
  Put32(d, z.tLen);
  d.push_back(z.pType);
  Bytes param(26, 0);
  std::copy_n(z.cParam.begin(), std::min<std::size_t>(z.cParam.size(), 26), param.begin());
  d.insert(d.end(), param.begin(), param.end());
  d.insert(d.end(), z.payload.begin(), z.payload.end());
  return Make(1, 'Z', 0, d);
}

Frame ShortReply(char cmd, std::uint8_t sub) { return Make(0, cmd, sub, {0, 0}); }
Frame DiskInfoReply(std::uint32_t capacity, std::uint32_t freeSpace, std::uint8_t condition) {
  Bytes d;
  Put32(d, capacity);
  Put32(d, freeSpace);
  d.push_back(condition);
  return Make(0, 'C', 0, d);
}
Frame DateTimeReply(const Date& date, const Clock& t) {
  Bytes d;
  PutDate(d, date);
  PutClock(d, t);
  return Make(0, 'J', 0, d);
}
Frame FileInfoReply(std::uint8_t sub, const FileHead& h) { return Make(0, 'V', sub, HeadBytes(h)); }

std::optional<Announce> ReadAnnounce(const Frame& f) {
  if (f.cmd != 'S' || f.sub != 't' || f.data.size() != 7) return std::nullopt;
  return Announce{static_cast<std::uint16_t>(Get16(f.data, 0)), Get32(f.data, 2), f.data[6]};
}

std::optional<FileHead> ReadFileHead(const Frame& f) {
  if (f.data.size() < 13) return std::nullopt;
  FileHead h;
  h.size = Get32(f.data, 0);
  h.unsetDate = Get32(f.data, 4) == 0xFFFFFFFFu;
  h.unsetTime = f.data[8] == 0xFF && f.data[9] == 0xFF && f.data[10] == 0xFF;
  h.date = GetDate(f.data, 4);
  h.time = GetClock(f.data, 8);
  h.attributes = f.data[11];
  h.name = GetText(f.data, 12);
  return h;
}

std::optional<Block> ReadBlock(const Frame& f) {
  if (f.sub != 'd' || f.data.size() < 2) return std::nullopt;
  const std::uint8_t flag = f.data.back();
  if (flag != 0xF0 && flag != 0xF1) return std::nullopt;
  return Block{f.data[0], Bytes(f.data.begin() + 1, f.data.end() - 1), flag == 0xF1};
}

std::optional<DeleteNames> ReadDelete(const Frame& f) {
  if (!Is(f, 1, 'D') || f.sub > 3 || f.data.size() < 3) return std::nullopt;
  return DeleteNames{f.sub, static_cast<std::uint16_t>(Get16(f.data, 0)), GetText(f.data, 2)};
}

std::optional<std::string> ReadText(const Frame& f) {
  if (f.data.empty() || f.data.back() != 0) return std::nullopt;
  return GetText(f.data, 0);
}

std::optional<char> ReadDrive(const Frame& f) {
  if (!Is(f, 1, 'C') || f.data.size() != 1) return std::nullopt;
  return static_cast<char>(f.data[0]);
}

std::optional<EndCodes> ReadEnd(const Frame& f) {
  if (!Is(f, 1, 'E') || f.data.size() != 2) return std::nullopt;
  return EndCodes{f.data[0], f.data[1]};
}

std::optional<DateTime> ReadDateTime(const Frame& f) {
  if (f.data.size() != 7) return std::nullopt;
  return DateTime{GetDate(f.data, 0), GetClock(f.data, 4)};
}

std::optional<IdentityInfo> ReadIdentity(const Frame& f) {
  if (f.cmd != 'X' || f.data.size() < 7) return std::nullopt;
  IdentityInfo info;
  info.session = static_cast<std::uint16_t>(Get16(f.data, 0));
  std::copy_n(f.data.begin() + 2, 5, info.id.begin());
  info.name = GetText(f.data, 7);
  return info;
}

std::optional<ZData> ReadZ(const Frame& f) {
  if (f.cmd != 'Z' || f.data.size() < 34 || f.data.size() > 2034) return std::nullopt;
  ZData z;
  z.eot = f.data[0];
  z.pCode = f.data[1];
  z.sCmd = f.data[2];
  z.tLen = Get32(f.data, 3);
  z.pType = f.data[7];
  z.cParam = GetText(Bytes(f.data.begin() + 8, f.data.begin() + 34), 0);
  z.payload.assign(f.data.begin() + 34, f.data.end());
  return z;
}

std::optional<std::array<std::uint8_t, 2>> ReadShortReply(const Frame& f) {
  if (f.side != 0 || f.data.size() != 2) return std::nullopt;
  return std::array<std::uint8_t, 2>{f.data[0], f.data[1]};
}

}  // namespace termpeer
