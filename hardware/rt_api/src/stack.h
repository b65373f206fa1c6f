// The state of the stack stand-in in this process, under one lock, and its event thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "rtapi/rt_api.h"
#include "world.h"

namespace kiv::rtapi {

struct Inquiry {
  bool started = false;
  std::uint64_t startMs = 0;
  std::uint32_t timeMs = 0;
  std::uint64_t stopMs = 0;  // 0 while it runs
  std::vector<Address> list;  // rx_get_devices_list
  std::size_t next = 0;
};

struct Headset {
  std::map<std::uint32_t, std::pair<RxHeadsetRoutine, void*>> callbacks;
  bool connected = false;
  bool server = false;
  std::uint32_t speaker = 8;
  std::uint32_t microphone = 8;
  std::uint64_t cancels = 0;  // a disconnect ends a connect that waits for the remote side
};

struct Stack {
  std::mutex mutex;
  std::condition_variable changed;

  bool started = false;
  RxStackEventRoutine routine = nullptr;
  std::u16string fixedPin;
  std::set<Address> bonded;

  std::deque<RxStackEvent> events;
  std::multimap<std::uint64_t, std::function<void()>> timed;  // clock deadline -> work for the stack thread
  bool delivering = false;
  bool stopThread = false;
  std::thread thread;

  int nextHandle = 1;
  std::map<int, Inquiry> sockets;
  std::vector<Address> known;  // the devices the last inquiry found
  std::map<int, Address> sdpHandles;
  std::map<int, std::vector<RxSdpRecord>> sdpIterators;
  std::map<int, std::size_t> sdpNext;

  bool panEnabled = false;
  bool panConnected = false;
  Address panPeer{};
  std::uint64_t panCancels = 0;

  std::map<int, Headset> headsets;
  std::uint32_t soundOn = 0;

  bool obexUp = false;
  std::map<int, RxObexServerRoutine> obexServers;
  std::map<int, Address> obexClients;

  std::set<std::string> lastConnected;  // port drop names with a connection to clear

  static Stack& Get();
  int NewHandle() { return nextHandle++; }
};

// Appends a line to the journal.
void Record(std::string_view line);
std::string Hex(std::uint32_t value);
std::string Utf8(std::u16string_view text);

// Runs work on the stack thread once the clock reaches the deadline (dropped when the stack ends).
void After(std::uint64_t deadline, std::function<void()> work);

// Queues an event for the stack thread; with wait, returns once it has been delivered.
void Queue(const RxStackEvent& event, bool wait);
RxStackEvent MakeEvent(std::uint32_t type, std::uint32_t kind, const RxRemoteDevice& device);
RxRemoteDevice RecordOf(const WorldDevice& device);

}  // namespace kiv::rtapi
