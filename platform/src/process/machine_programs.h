// The programs of a machine: the processes the platform itself started for it, and no other.
//
// Every start through CreateProcess records the child's identity (pid and the kernel's start
// time) as an empty file "<pid>-<start time>" in the run folder of the child's machine,
// <root>/run/programs, before CreateProcess returns. A process is the machine's program while a
// record names it exactly; a pid used again by another process has another start time. Nothing
// in a process's own environment makes it one: a shell that exported KIV_ROOT, or a wrapper such
// as `timeout` started outside the platform, is none of the machine's, while a program that one
// of ours started, or a test through CreateProcess, is. Only programs of the machine's user
// write there (the run folder is closed to others).
//
// Starts hold the machine's start lock (run/programs/.lock) shared from before the start until
// the record is made; a reset holds it exclusively while it lists and ends the programs, so no
// program is then between its start and its record, and none of the ones it ends starts another.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <vector>

#include "platform/base/unique_fd.h"

namespace kiv::process {

class MachineStart {
 public:
  // A start of a program for the machine at root (an absolute folder).
  explicit MachineStart(const std::filesystem::path& root);
  MachineStart(const MachineStart&) = delete;
  MachineStart& operator=(const MachineStart&) = delete;

  // Records the started process as a program of the machine.
  void Record(pid_t pid) const;

 private:
  std::filesystem::path folder_;  // the records; empty when the run folder cannot be used
  UniqueFd lock_;
};

// The running programs of this machine, this process left out. Records of programs that have
// ended are dropped on the way.
std::vector<pid_t> RunningMachinePrograms();

}  // namespace kiv::process
