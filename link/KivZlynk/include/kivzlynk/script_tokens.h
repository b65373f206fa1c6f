// Lexical rules of transfer-script lines: how commands are cut out of a line, and how names,
// words and texts are taken from a command's arguments. Texts are ANSI bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kiv::zly {

// The longest command, from its slash to its end.
inline constexpr std::size_t kMaxCommandLength = 1023;

// Whether text ends with a backslash that separates, rather than being the second byte of a
// double-byte character of the machine's code page (932: lead bytes 0x81-0x9F, 0xE0-0xFC).
bool EndsWithSeparator(std::string_view text);
// Blanks and tabs between names.
bool IsNameSpace(char c);

struct CommandToken {
  std::string text;       // the command without its slash; empty when the line has no more
  std::size_t next = 0;   // where the search for the following command starts
};
// The next command at or after from: 0 (text empty when no slash is left), or 37 for a display
// command with nothing after its "P" and for a command longer than kMaxCommandLength.
int NextCommand(std::string_view line, std::size_t from, CommandToken& out);

// Names of a file command (text starts at the blank or quote before the first name) joined by
// "::"; for S and R the destination follows "##" and loses a final backslash. 37 when no name
// is found (the names found so far are still in out).
int ParseNameList(std::string_view text, char commandLetter, std::string& out);

// Each flag letter belongs to the command (A, R, S or X) and appears at most once; blanks may
// only trail.
bool CheckOptionLetters(std::string_view flags, char commandLetter);

std::size_t CountQuotes(std::string_view text);

// Skips blanks and takes a quoted text or the next word: 0, or 1 when nothing is there or a
// quote is not closed. consumed (if given) receives the characters used.
int GetWord(std::string_view text, std::string& out, std::size_t* consumed = nullptr);
// Skips blanks and takes a quoted text or everything to the end.
void GetDisplayText(std::string_view text, std::string& out);
// As GetWord, but an unquoted name runs to the end of the text, blanks included.
int GetScriptName(std::string_view text, std::string& out);

}  // namespace kiv::zly
