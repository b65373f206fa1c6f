#include "request_fuzz_entry.h"

#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "decoder.h"
#include "platform/machine/machine.h"

namespace kiv::lzr::fuzz {
namespace {

// One terminal machine for the whole run (the decoder reads its registry at construction).
class FuzzMachine {
 public:
  FuzzMachine() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lzrdecode-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    std::ofstream(root_ / "machine.ini") << "[machine]\nkind=terminal\ncodepage=932\n";
    std::filesystem::create_directories(root_ / "device");
    kiv::machine::Use(root_);
  }
  ~FuzzMachine() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

 private:
  std::filesystem::path root_;
};

// The 100-byte data buffer at the very end of a readable page, an unreadable page after it:
// a write past the buffer faults at once.
class GuardedBuffer {
 public:
  GuardedBuffer() {
    page_ = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    base_ = ::mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base_ == MAP_FAILED || ::mprotect(static_cast<char*>(base_) + page_, page_, PROT_NONE) != 0) std::abort();
  }
  ~GuardedBuffer() { ::munmap(base_, 2 * page_); }
  std::uint8_t* data() { return static_cast<std::uint8_t*>(base_) + page_ - kCapacity; }
  static constexpr std::size_t kCapacity = 100;

 private:
  std::size_t page_;
  void* base_;
};

void Check(bool condition, int line) {
  if (condition) return;
  std::fprintf(stderr, "invariant broken at request_fuzz_entry.cpp:%d\n", line);
  std::abort();
}

std::uint32_t Word(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24); }

// Positions of the last symbol lie within the array of the request.
void CheckPositions(const Decoder& d, const Element* first, const Element* end) {
  const Element* start = nullptr;
  const Element* last = nullptr;
  d.GetAddress(&start, &last);
  Check(start >= first && start <= end, __LINE__);
  Check(last >= first && last <= end, __LINE__);
}

constexpr std::uint32_t kDataBarBits = 0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x10000;

// One scan through Decode_Req and Decode_ReqHwMgnChk, with the invariants of their results.
void RequestScan(Decoder& d, const Element* first, const Element* end, GuardedBuffer& buffer, const std::uint8_t* data) {
  const auto count = static_cast<std::size_t>(end - first);
  std::uint16_t length = 0xFFFF;
  const ReadBuffer out{buffer.data(), GuardedBuffer::kCapacity, &length};
  const std::int32_t r = d.Request(first, end, out, (data[0] & 4) ? 1 : 0, data[5], static_cast<std::uint16_t>(data[6] | (data[7] << 8)));
  if (count > kMaxElements) {
    Check(r == 0, __LINE__);
  } else {
    if (IsRead(static_cast<std::uint32_t>(r))) Check(length <= GuardedBuffer::kCapacity, __LINE__);
    if (count != 0) CheckPositions(d, first, end);
  }

  length = 0xFFFF;
  const std::int32_t hw = d.RequestHwMargin(first, end, out);
  if (IsRead(static_cast<std::uint32_t>(hw))) Check(length <= GuardedBuffer::kCapacity, __LINE__);
  if (count != 0) CheckPositions(d, first, end);
}

}  // namespace

int Request(const std::uint8_t* data, std::size_t size) {
  static FuzzMachine machine;
  static GuardedBuffer buffer;
  const std::uint8_t flags = size > 0 ? data[0] : 0;
  const std::size_t kHeader = (flags & 0x40) ? 29 : 22;
  if (size < kHeader) return 0;

  auto options = std::make_unique<LzrOptions>(DefaultLzrOptions());
  options->learning = flags & 1;
  options->readCode = Word(data + 1);
  options->level = (flags >> 4) & 3;
  const Symbology eanRecords[] = {Symbology::WpcAddon, Symbology::Wpc, Symbology::UpcEAddon, Symbology::UpcE};
  for (int i = 0; i < 4; ++i) options->Code(eanRecords[i]).chkd = (data[8] >> i) & 1;
  if (flags & 0x40) {
    const Symbology others[] = {Symbology::Code39, Symbology::Nw7, Symbology::Code93, Symbology::Code128,
                                Symbology::Msi, Symbology::Iata2of5, Symbology::Industrial2of5,
                                Symbology::Interleaved2of5};
    const std::uint8_t chkd[] = {static_cast<std::uint8_t>(data[22] & 3), static_cast<std::uint8_t>((data[22] >> 2) & 3),
                                 static_cast<std::uint8_t>((data[22] >> 4) & 3), static_cast<std::uint8_t>(data[22] >> 6),
                                 static_cast<std::uint8_t>(data[23] & 7), static_cast<std::uint8_t>((data[23] >> 3) & 7),
                                 static_cast<std::uint8_t>((data[23] >> 6) & 1), static_cast<std::uint8_t>(data[23] >> 7)};
    for (int i = 0; i < 8; ++i) {
      LzrCodeOption& o = options->Code(others[i]);
      o.chkd = chkd[i];
      o.chkch = (data[24] >> i) & 1;
      o.max = data[27];
      o.min = data[28] & 7;
    }
    options->Code(Symbology::Code128).outFormat = data[25];
    options->Code(Symbology::Code39).outFormat = data[26];
  }

  auto d = std::make_unique<Decoder>();
  d->tickCount = [] { return std::uint32_t{0}; };  // the walk runs whole: deterministic
  d->SetOption(options.get());
  if (flags & 2) {
    LzrCustomise table{};
    table.barWidth = Word(data + 9);
    table.marginCheck = Word(data + 13);
    table.opaque[0] = 1;
    d->SetCustomise(&table, sizeof table);
  }
  static constexpr char kRanks[] = {'A', 'B', 'C', 'D', 'F', 'Z'};
  d->requiredRank = kRanks[data[17] % sizeof kRanks];
  d->SetBarInfo(Word(data + 18));

  std::vector<Element> widths;
  const std::uint8_t* p = data + kHeader;
  const std::size_t rest = size - kHeader;
  if (flags & 8) {
    for (std::size_t i = 0; i < rest && widths.size() < 1100; ++i) widths.push_back(Element{p[i]} * 10);
  } else {
    for (std::size_t i = 0; i + 4 <= rest && widths.size() < 1100; i += 4) widths.push_back(Word(p + i));
  }
  const bool stacked = (flags & 0x80) != 0;
  if (stacked) {
    options->readCode |= kDataBarBits;
    d->SetOption(options.get());
    d->stackCmp = data[17] >> 6;
    d->ClearBuff();
  }
  if (!stacked) {
    RequestScan(*d, widths.data(), widths.data() + widths.size(), buffer, data);
    return 0;
  }
  constexpr int kMaxScans = 8;
  const Element* from = widths.data();
  const Element* const last = widths.data() + widths.size();
  for (int k = 0; k < kMaxScans; ++k) {
    const Element* to = std::find(from, last, Element{0});
    RequestScan(*d, from, to, buffer, data);
    if (to == last) break;
    from = to + 1;
  }
  return 0;
}

}  // namespace kiv::lzr::fuzz
