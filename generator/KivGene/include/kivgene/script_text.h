// The text of a transfer script: 8-bit text of the machine's code page, one command a line,
// lines ended by CR LF. Paths stand in double quotes, so a path holding a quote, a line break
// or a character the code page lacks (it would become "?", a wildcard to /DO) cannot be
// written; such a script has no bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiv::gene {

class ScriptText {
 public:
  // /DO "<pattern>": deletes the matching files on the terminal.
  void Delete(std::u16string_view pattern);
  // /SO "<PC files>" "<terminal folder>": sends the matching PC files into the folder.
  void Send(std::u16string_view files, std::u16string_view folder);
  // A command without arguments ("/T").
  void Command(std::u16string_view command);

  bool Empty() const { return text_.empty(); }

  enum class LastLineEnd { Kept, Dropped };
  // The script's bytes, or nothing when a path cannot be written.
  std::optional<std::string> Bytes(LastLineEnd last = LastLineEnd::Kept) const;

 private:
  void Quoted(std::u16string_view path);

  std::u16string text_;
  bool writable_ = true;
};

// folder + "\" + name, with no second backslash when folder ends in one; an empty folder
// gives "\name", a path from the root of the terminal or of the drive.
std::u16string JoinScriptPath(std::u16string_view folder, std::u16string_view name);

}  // namespace kiv::gene
