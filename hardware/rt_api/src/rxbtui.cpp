// rxbtui: the stack's own user-interface program, as far as other programs see it: it runs.
// It ends when its machine folder goes (a finished test), so it is never left behind.
#include <filesystem>

#include "platform/clock/clock.h"
#include "platform/machine/machine.h"

int main() {
  const auto root = kiv::machine::Current().root;
  while (std::filesystem::exists(root)) win::Sleep(200);
  return 0;
}
