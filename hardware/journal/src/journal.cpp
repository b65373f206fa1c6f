/*
 * Keeps the process's recorded calls in one list behind a mutex, so recording, reading and
 * clearing can come from different threads. Lines works on the copy that Calls returns and formats
 * it without holding the lock.
 */
#include "hwjournal/journal.h"

#include <mutex>

namespace kiv::hwjournal {
namespace {

struct Journal {
  std::mutex lock;
  std::vector<Call> calls;
};

Journal& journal() {
  static Journal* j = new Journal;  // never destroyed: stand-ins may be called during teardown
  return *j;
}

}  // namespace

void Record(std::string_view library, std::string_view function, std::initializer_list<Arg> arguments) {
  Call call{std::string(library), std::string(function), {}};
  call.arguments.reserve(arguments.size());
  for (const Arg& a : arguments) call.arguments.push_back(a.text());
  Journal& j = journal();
  std::lock_guard guard(j.lock);
  j.calls.push_back(std::move(call));
}

std::vector<Call> Calls() {
  Journal& j = journal();
  std::lock_guard guard(j.lock);
  return j.calls;
}

std::vector<std::string> Lines(std::string_view library) {
  std::vector<std::string> lines;
  for (const Call& call : Calls()) {
    if (call.library != library) continue;
    // A call to "Fire" with 3 and "on" gives "Fire 3 on"; without arguments the line is the bare
    // name.
    std::string line = call.function;
    for (const std::string& a : call.arguments) line += " " + a;
    lines.push_back(std::move(line));
  }
  return lines;
}

void Clear() {
  Journal& j = journal();
  std::lock_guard guard(j.lock);
  j.calls.clear();
}

}  // namespace kiv::hwjournal
