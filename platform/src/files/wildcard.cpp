/*
 * Matches a file name against a pattern with * and ?, ignoring case, by the old DOS rules that
 * Windows keeps. The upper-cased pattern becomes tokens whose kind depends on the character that
 * follows, and a table over tokens and name positions then gives the answer without backtracking.
 */
#include "platform/files/wildcard.h"

#include <string>
#include <vector>

#include "platform/text/text.h"

namespace kiv::wildcard {
namespace {

enum class Kind { Literal, Star, DosStar, DosQm, DosDot };

struct Token {
  Kind kind;
  char16_t c;
};

// The forms Windows turns a pattern into before matching.
std::vector<Token> Tokenize(std::u16string_view p) {
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const bool last = i + 1 == p.size();
    const char16_t next = last ? u'\0' : p[i + 1];
    switch (p[i]) {
      case u'*': tokens.push_back({next == u'.' ? Kind::DosStar : Kind::Star, 0}); break;
      case u'?': tokens.push_back({Kind::DosQm, 0}); break;
      case u'.':
        // A dot at the end or before a wildcard may also match the end of the name, which is how
        // "*.*" matches "README".
        tokens.push_back({last || next == u'*' || next == u'?' ? Kind::DosDot : Kind::Literal, u'.'});
        break;
      default: tokens.push_back({Kind::Literal, p[i]}); break;
    }
  }
  return tokens;
}

}  // namespace

bool HasWildcards(std::u16string_view pattern) { return pattern.find_first_of(u"*?") != std::u16string_view::npos; }

bool Match(std::u16string_view pattern, std::u16string_view name) {
  const std::vector<Token> tokens = Tokenize(text::ToUpper(pattern));
  const std::u16string n = text::ToUpper(name);
  const std::size_t P = tokens.size();
  const std::size_t N = n.size();
  const std::size_t lastDot = n.rfind(u'.');

  // matches[i][j]: tokens from i match the name from j. Filled from the ends backwards.
  std::vector<std::vector<char>> matches(P + 1, std::vector<char>(N + 1, 0));
  matches[P][N] = 1;
  for (std::size_t i = P; i-- > 0;) {
    // j runs downwards because a star reads the entry for j + 1 in its own row.
    for (std::size_t j = N + 1; j-- > 0;) {
      const bool more = j < N;
      bool m = false;
      switch (tokens[i].kind) {
        case Kind::Literal: m = more && n[j] == tokens[i].c && matches[i + 1][j + 1]; break;
        case Kind::Star: m = matches[i + 1][j] || (more && matches[i][j + 1]); break;
        case Kind::DosStar:  // never swallows the last dot
          // Without a dot in the name lastDot is npos, which j never equals, so the star may take
          // everything.
          m = matches[i + 1][j] || (more && j != lastDot && matches[i][j + 1]);
          break;
        case Kind::DosQm:
          if (more && n[j] != u'.') {
            m = matches[i + 1][j + 1];
          } else {  // at a dot or the end the whole run of '?' matches nothing
            std::size_t k = i;
            while (k < P && tokens[k].kind == Kind::DosQm) ++k;
            m = matches[k][j];
          }
          break;
        case Kind::DosDot: m = more ? n[j] == u'.' && matches[i + 1][j + 1] : matches[i + 1][j]; break;
      }
      matches[i][j] = m;
    }
  }
  return matches[0][0] != 0;
}

}  // namespace kiv::wildcard
