// Little-endian fields of the files and frames that processes of a machine exchange (messages,
// device requests). The reader checks every length against what is left, so a short or hostile
// input only makes it fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::bytes {

class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void U64(std::uint64_t v) {
    U32(static_cast<std::uint32_t>(v));
    U32(static_cast<std::uint32_t>(v >> 32));
  }
  // Length in code units, then the units.
  void Text(std::u16string_view s) {
    U32(static_cast<std::uint32_t>(s.size()));
    for (char16_t c : s) {
      out_.push_back(static_cast<std::uint8_t>(c));
      out_.push_back(static_cast<std::uint8_t>(c >> 8));
    }
  }
  void Raw(const void* data, std::size_t n) {
    auto* p = static_cast<const std::uint8_t*>(data);
    out_.insert(out_.end(), p, p + n);
  }

 private:
  std::vector<std::uint8_t>& out_;
};

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : p_(data), left_(size) {}
  bool ok() const { return ok_; }
  std::size_t left() const { return left_; }

  std::uint32_t U32() {
    if (!take(4)) return 0;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{p_[i - 4]} << (8 * i);
    return v;
  }
  std::uint64_t U64() {
    std::uint64_t lo = U32();
    return lo | (std::uint64_t{U32()} << 32);
  }
  std::u16string Text(std::size_t maxUnits) {
    std::uint32_t n = U32();
    if (!ok_ || n > maxUnits || !take(std::size_t{n} * 2)) {
      ok_ = false;
      return {};
    }
    std::u16string s(n, u'\0');
    const std::uint8_t* q = p_ - std::size_t{n} * 2;
    for (std::uint32_t i = 0; i < n; ++i) s[i] = static_cast<char16_t>(q[2 * i] | (q[2 * i + 1] << 8));
    return s;
  }
  // n bytes into out.
  bool Raw(std::size_t n, std::vector<std::uint8_t>& out) {
    if (!take(n)) return false;
    out.assign(p_ - n, p_);
    return true;
  }

 private:
  // Advances past n bytes; p_ then points behind them.
  bool take(std::size_t n) {
    if (!ok_ || n > left_) {
      ok_ = false;
      return false;
    }
    p_ += n;
    left_ -= n;
    return true;
  }

  const std::uint8_t* p_;
  std::size_t left_;
  bool ok_ = true;
};

}  // namespace kiv::bytes
