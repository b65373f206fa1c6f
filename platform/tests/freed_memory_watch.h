// For tests of secrets: while a watch is armed, every block this program frees through
// operator delete is searched for the watched bytes before it goes back to the allocator, so a
// test can show that a pass key or pass phrase was wiped, not just let go. Link
// freed_memory_watch.cpp into the test binary (it replaces the global operators new and delete).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kiv::testing {

class FreedMemoryWatch {
 public:
  // Watches for each of the byte strings (e.g. the secret in UTF-16LE and in the code page)
  // from Start() on, so the needles' own temporaries are gone before it looks.
  explicit FreedMemoryWatch(std::vector<std::string> needles);
  void Start();
  ~FreedMemoryWatch();
  FreedMemoryWatch(const FreedMemoryWatch&) = delete;
  FreedMemoryWatch& operator=(const FreedMemoryWatch&) = delete;

  // How many freed blocks held one of the needles since the watch was armed.
  int Hits() const;
};

}  // namespace kiv::testing
