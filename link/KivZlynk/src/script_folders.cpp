#include "kivzlynk/script_folders.h"

#include "kivzlynk/script_compiler.h"
#include "pc_files.h"
#include "platform/clock/systemtime.h"

namespace kiv::zly {
namespace {

bool IsFullPcPath(std::string_view name) {
  return name.size() > 2 && name[1] == ':' && (name[2] == '\\' || name[2] == '/');
}

// A name's folder without its last separator; none for a name without a folder part.
void AddFolderOf(std::string_view name, std::vector<std::string>& folders) {
  if (!IsFullPcPath(name)) return;
  std::string folder = pc::DirectoryPart(name);
  if (folder.size() > 3) folder.pop_back();  // "C:\" stays a root
  folders.push_back(folder);
}

void AddFolder(std::string_view name, std::vector<std::string>& folders) {
  if (IsFullPcPath(name)) folders.emplace_back(name);
}

std::vector<std::string_view> Names(std::string_view list) {
  std::vector<std::string_view> names;
  while (true) {
    const std::size_t at = list.find("::");
    names.push_back(list.substr(0, at));
    if (at == std::string_view::npos) return names;
    list.remove_prefix(at + 2);
  }
}

void AddStep(std::string_view step, ScriptFolders& folders) {
  const std::size_t blank = step.find(' ');
  if (blank == std::string_view::npos) return;
  const std::string_view code = step.substr(0, blank);
  const std::string_view arguments = step.substr(blank + 1);
  if (code == "A" || code == "RA") {
    // Source, "::", destination: the PC's file is the source of a send, the target of a receive.
    const std::size_t at = arguments.find("::");
    if (at == std::string_view::npos) return;
    if (code == "A") {
      AddFolderOf(arguments.substr(0, at), folders.read);
    } else {
      AddFolderOf(arguments.substr(at + 2), folders.written);
    }
    return;
  }
  // Sources "##" destination; the comparison steps of the update option name the same again.
  const std::size_t marker = arguments.find("##");
  if (marker == std::string_view::npos) return;
  if (code.front() == 'S') {
    for (std::string_view source : Names(arguments.substr(0, marker))) AddFolderOf(source, folders.read);
  } else if (code.front() == 'R') {
    // A receive's destination is a folder: the files arrive below it.
    AddFolder(arguments.substr(marker + 2), folders.written);
  }
}

}  // namespace

ScriptFolders FoldersOfScript(std::string_view text) {
  ScriptFolders folders;
  const ScriptContext context{"", [] { return win::SYSTEMTIME{}; }};
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    StepList steps;
    if (ParseScript(line, context, steps) != 0) continue;
    for (std::size_t at = 0; at < steps.Text().size(); at = steps.SkipStep(at)) {
      if (const auto step = steps.TakeStep(at)) AddStep(*step, folders);
    }
  }
  return folders;
}

}  // namespace kiv::zly
