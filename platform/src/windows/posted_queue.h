// The posted messages of one thread, oldest first: a ring over storage that only grows. A
// steady flow of posts (a driver's thread telling a window of each read) then allocates
// nothing, where a deque takes and frees a block every few messages.
//
// Another thread's posts go through the inbox, without the queue's lock while it has room
// (Offer): a bounded ring of slots, one cache line each, that the holder of the lock moves into
// the ring before every look and before the owner's own posts, so that the order of posts stays
// the order in which they were made. Such a post then moves one slot's line to the owner instead
// of the lock's, the ring's and the wake-up word's.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "platform/windows/messages.h"

namespace kiv::msgq {

// Posts made without a lock by any number of threads, taken by one at a time (the holder of the
// queue's lock). Each slot carries the turn in which it may be written or read next (a bounded
// queue after D. Vyukov's): a poster claims a turn, fills the slot, then opens it for reading.
class PostInbox {
 public:
  static constexpr std::size_t kSlots = 64;

  PostInbox() {
    for (std::size_t i = 0; i < kSlots; ++i) slots_[i].turn.store(i, std::memory_order_relaxed);
  }
  PostInbox(const PostInbox&) = delete;
  PostInbox& operator=(const PostInbox&) = delete;

  // Any thread. False when every slot is taken (the caller posts under the lock instead).
  bool Offer(const win::MSG& msg) {
    std::size_t at = tail_.load(std::memory_order_relaxed);
    for (;;) {
      Slot& slot = slots_[at % kSlots];
      const std::size_t turn = slot.turn.load(std::memory_order_acquire);
      if (turn == at) {
        if (tail_.compare_exchange_weak(at, at + 1, std::memory_order_relaxed)) {
          slot.msg = msg;
          // Sequentially consistent: ordered before the poster's look at whether the owner sleeps,
          // as the owner's announcement that it sleeps is before its look at this slot (Ready).
          slot.turn.store(at + 1, std::memory_order_seq_cst);
          return true;
        }
      } else if (turn < at + 1) {
        return false;  // the slot still holds the message of the round before
      } else {
        at = tail_.load(std::memory_order_relaxed);
      }
    }
  }

  // True when the oldest message is there to take. Any thread, also without the lock (a waiting
  // owner watches it): at worst a look just after another holder of the lock took the message.
  bool Ready() const {
    const std::size_t at = head_.load(std::memory_order_relaxed);
    return slots_[at % kSlots].turn.load(std::memory_order_seq_cst) == at + 1;
  }

  // The holder of the lock: the oldest message, when there is one.
  bool Take(win::MSG* out) {
    const std::size_t at = head_.load(std::memory_order_relaxed);
    Slot& slot = slots_[at % kSlots];
    if (slot.turn.load(std::memory_order_acquire) != at + 1) return false;
    *out = slot.msg;
    slot.turn.store(at + kSlots, std::memory_order_release);
    head_.store(at + 1, std::memory_order_relaxed);
    return true;
  }

 private:
  struct alignas(64) Slot {
    std::atomic<std::size_t> turn{0};
    win::MSG msg;
  };
  alignas(64) std::atomic<std::size_t> tail_{0};  // the next turn a poster claims
  alignas(64) std::atomic<std::size_t> head_{0};  // the next turn taken; changed under the lock
  std::array<Slot, kSlots> slots_;
};

// Messages oldest first: a ring over storage that only grows. The thread's messages taken ahead
// live in one; the posted ones in another, behind the inbox (PostedQueue).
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

// The posted messages of one thread: the ring, and the inbox that other threads post into
// without the lock. Every member below is called under the queue's lock; those that look at the
// messages or add one first move what the inbox holds into the ring.
class PostedQueue {
 public:
  using iterator = MessageRing::iterator;

  bool empty() {
    Collect();
    return ring_.empty();
  }
  std::size_t size() {
    Collect();
    return ring_.size();
  }
  iterator begin() {
    Collect();
    return ring_.begin();
  }
  iterator end() { return ring_.end(); }

  // Posts of the owner thread, behind every post made before them.
  void append(std::span<const win::MSG> messages) {
    Collect();
    ring_.append(messages);
  }

  // A post of another thread, made under the lock (one that has to be, or whose inbox was
  // full). It goes through the inbox too: that thread's earlier posts may still wait there behind
  // a slot that a third poster has claimed and not yet filled.
  void PushFromOtherThread(const win::MSG& msg) {
    while (!inbox_.Offer(msg)) {
      // Full: the oldest go to the ring. Nothing goes only while the oldest slot is being
      // filled, which its poster does in its next few instructions.
      if (!Collect()) std::this_thread::yield();
    }
  }

  // Any thread, without the lock: see PostInbox.
  bool Offer(const win::MSG& msg) { return inbox_.Offer(msg); }
  bool InboxReady() const { return inbox_.Ready(); }

  // The oldest message (the queue is not empty: empty() said so), and its removal.
  const win::MSG& front() const { return ring_.front(); }
  void pop_front() { ring_.pop_front(); }
  void erase(iterator position) { ring_.erase(position); }

  // Every message, inbox included, handed to `to` (empty) at once, oldest first.
  void MoveAllTo(MessageRing& to) {
    Collect();
    to.swap(ring_);
  }

  void clear() {
    Collect();
    ring_.clear();
  }

 private:
  // True when it moved any. With nothing in the inbox (the usual case of a thread that posts
  // to itself) a look at the oldest slot's turn.
  bool Collect() {
    if (!inbox_.Ready()) [[likely]] return false;
    win::MSG msg;
    while (inbox_.Take(&msg)) ring_.push_back(msg);
    return true;
  }

  MessageRing ring_;
  PostInbox inbox_;
};

}  // namespace kiv::msgq
