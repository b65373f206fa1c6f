// The terminal's folders, found relative to the running program's folder: ..\INI, ..\MT,
// ..\SYSINI, ..\WORK beside it. All as Windows path text of the terminal.
#pragma once

#include <string>
#include <string_view>

namespace kiv::app {

// The folder of the running program, without a final backslash.
std::u16string ProgramFolder();

// For a host whose program file does not lie in the terminal's file tree (tests, tools): the
// folder the program stands for. An empty text returns to the program's own folder.
void SetProgramFolder(std::u16string_view folder);

// <program folder>\..\<name>
std::u16string SiblingFolder(std::u16string_view name);

// <program folder>\..\<folder>\<file>
std::u16string SiblingFile(std::u16string_view folder, std::u16string_view file);

// Whether path names an existing file (not a folder).
bool FileExists(std::u16string_view path);

}  // namespace kiv::app
