// The posted messages of one thread, oldest first: a ring over storage that only grows. A
// steady flow of posts (a driver's thread telling a window of each read) then allocates
// nothing, where a deque takes and frees a block every few messages.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "platform/messages/message_queue.h"

namespace kiv::messages {

class MessageRing {
 public:
  class iterator {
   public:
    iterator(MessageRing* ring, std::size_t index) : ring_(ring), index_(index) {}
    win::MSG& operator*() const { return ring_->at(index_); }
    win::MSG* operator->() const { return &ring_->at(index_); }
    iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator==(const iterator& other) const = default;

   private:
    friend class MessageRing;
    MessageRing* ring_;
    std::size_t index_;  // from the oldest
  };

  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  iterator begin() { return {this, 0}; }
  iterator end() { return {this, count_}; }

  void push_back(const win::MSG& msg) {
    if (count_ == slots_.size()) Grow(count_ + 1);
    slots_[(head_ + count_) & mask_] = msg;
    ++count_;
  }
  // Several at once, in their order: room is made once, and they are copied in at most two runs
  // (up to the storage's end, then from its start).
  void append(std::span<const win::MSG> messages) {
    const std::size_t n = messages.size();
    if (count_ + n > slots_.size()) Grow(count_ + n);
    const std::size_t first = (head_ + count_) & mask_;
    const std::size_t before = std::min(n, slots_.size() - first);
    std::copy_n(messages.data(), before, slots_.data() + first);
    std::copy_n(messages.data() + before, n - before, slots_.data());
    count_ += n;
  }

  // The oldest message (the ring is not empty), and its removal.
  const win::MSG& front() const { return slots_[head_]; }
  void pop_front() {
    head_ = (head_ + 1) & mask_;
    --count_;
  }

  // Removes one message; the others keep their order. The oldest (the usual case) costs no move:
  // the shorter side of the ring closes the gap.
  void erase(iterator position) {
    const std::size_t index = position.index_;
    if (index < count_ / 2) {
      for (std::size_t i = index; i > 0; --i) at(i) = at(i - 1);
      head_ = (head_ + 1) & mask_;
    } else {
      for (std::size_t i = index; i + 1 < count_; ++i) at(i) = at(i + 1);
    }
    --count_;
  }

  void clear() {
    head_ = 0;
    count_ = 0;
  }

  void swap(MessageRing& other) noexcept {
    slots_.swap(other.slots_);
    std::swap(mask_, other.mask_);
    std::swap(head_, other.head_);
    std::swap(count_, other.count_);
  }

 private:
  // The storage's size is a power of two: an index wraps with a mask, not a division.
  win::MSG& at(std::size_t index) { return slots_[(head_ + index) & mask_]; }

  [[gnu::noinline]] void Grow(std::size_t needed) {
    std::size_t size = slots_.empty() ? 16 : 2 * slots_.size();
    while (size < needed) size *= 2;
    std::vector<win::MSG> larger(size);
    for (std::size_t i = 0; i < count_; ++i) larger[i] = at(i);
    slots_.swap(larger);
    mask_ = slots_.size() - 1;
    head_ = 0;
  }

  std::vector<win::MSG> slots_;
  std::size_t mask_ = 0;  // slots_.size() - 1
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace kiv::messages
