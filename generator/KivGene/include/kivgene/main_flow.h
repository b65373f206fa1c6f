// The generator's main flow: read the design INI, check its names, write the file set of every
// terminal type, then make the copies of one type's staging folder that the settings ask for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kiv::gene {

// The writers of one terminal type, driven by the main flow for the run state's current type.
class TerminalChain {
 public:
  virtual ~TerminalChain() = default;
  // Writes the whole file set of the type and stages it: 0 or the code of the first failing step.
  virtual std::int32_t CreateIni() = 0;
  // Writes the type's application transfer script ApRcv<type>.scr.
  virtual std::int32_t CreateAppRecv() = 0;
};

TerminalChain& DefaultTerminalChain();

// Stores the design INI path and its [DIR] values in the run state.
void KivGene_SetDesignIni(const std::u16string& designIni);
// Fills the SHEET and MT_SHEET lists of the run state.
void KivGene_ReadSheets();
void KivGene_DeleteSheets();

// The whole run for the design INI: 0 or the first failure of the run (3002 for a design INI
// that does not exist, 3037/3038 from the name check before anything is written, else the
// first failing terminal type's code; every type is processed all the same). Runs of this
// machine follow one another: a second one waits until the first has ended.
std::int32_t KivGene_MakeIni(const std::u16string& designIni, TerminalChain& chain = DefaultTerminalChain());

// For each [GENE] DEVICE_COPY pair whose source type was generated in this run (generated
// lists those types): the target's staging folder becomes an exact copy of the source's, and
// the target gets its application transfer script. The copy is made beside the target first
// and takes its place only when complete, so a failed copy leaves the target as it was.
void KivGene_CreateSameDevice(TerminalChain& chain, const std::vector<std::u16string>& generated);

}  // namespace kiv::gene
