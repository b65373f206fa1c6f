// What the setup tests compare: a listing of a terminal machine's device tree, and golden files
// below setup/tests/golden. KIV_WRITE_GOLDEN=<folder> writes the made texts there instead, for a
// reviewed update (diff -r against the golden folder).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kiv::setup::testing {

// One line per entry of <root>/device, sorted by path ('/' separated, relative to device):
//   a file:   "path<TAB>size<TAB>sha256<TAB>ro|rw"
//   a folder: "path/"
//   a link:   "path<TAB>-> target" (never followed)
std::string DeviceListing(const std::filesystem::path& root);

// Times of day "12:34:56" become the letters "hh:mm:ss", so logs of different runs compare. A
// UTF-16LE text with its byte-order mark comes back as UTF-8 without the mark.
std::string MaskTimes(std::string_view text);

// Compares made with setup/tests/golden/<name> (found through KIV_SOURCE_DIR).
void ExpectGolden(const std::string& made, const std::string& name);

// The bytes of a host file; empty when it cannot be read.
std::string ReadHostFile(const std::filesystem::path& path);

}  // namespace kiv::setup::testing

namespace kiv::setup::testing {

// Runs a program of the build on the terminal machine at root (KIV_ROOT, LD_LIBRARY_PATH at the
// build's bin folder), with extra "NAME=value" settings in its environment. The exit status;
// 137 when the kill hook ended it.
int RunOnMachine(const std::filesystem::path& root, const std::filesystem::path& program,
                 const std::string& environment = "", const std::string& arguments = "");

}  // namespace kiv::setup::testing

namespace kiv::setup::testing {

// Whether a process runs (a zombie waiting to be reaped does not count).
bool ProcessRunning(int pid);

}  // namespace kiv::setup::testing
