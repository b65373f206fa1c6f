// The module the desktop display loads for its reader keys (the platform itself knows no
// hardware): one C entry over kiv::deskreaders.
#include <cstddef>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "desk_readers.h"

// kind: "code" (text a code, printed in the symbology), "card" (text the card's words), "picture"
// (text a PNG file).
extern "C" __attribute__((visibility("default"))) bool KivDeskRead(const char* kind, const char* symbology,
                                                                  const char* text, char* error,
                                                                  std::size_t errorSize) {
  const std::string_view what = kind != nullptr ? kind : "";
  const std::string input = text != nullptr ? text : "";
  std::string why;
  bool done = false;
  if (what == "code") {
    done = kiv::deskreaders::Scan(symbology != nullptr ? symbology : "", input, why);
  } else if (what == "card") {
    std::vector<std::string> words;
    std::istringstream in(input);
    for (std::string word; in >> word;) words.push_back(word);
    done = kiv::deskreaders::Card(words, why);
  } else if (what == "picture") {
    done = kiv::deskreaders::Picture(input, why);
  } else {
    why = "no reader for " + std::string(what);
  }
  if (!done && errorSize > 0) std::snprintf(error, errorSize, "%s", why.c_str());
  return done;
}
