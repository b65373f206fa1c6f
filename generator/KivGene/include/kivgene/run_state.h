// The generator's one process-wide run state: set up before any writer runs and read by all of
// them. Paths are Windows path text of this machine.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/settings_snapshot.h"
#include "kivgene/sheet_man.h"
#include "platform/profile/profile.h"

namespace kiv::gene {

struct RunState {
  std::u16string version;                    // "1.31.0": ProductVersion, last component dropped
  std::vector<std::u16string> terminalTypes;  // [GENE] DEVICE, in processing order
  std::u16string currentType;                // the type whose files are being written
  std::u16string templateLanguage = u"en";   // [GENE] LANGPATH
  std::u16string designIni;                  // argv[1]
  std::u16string appIni;                     // design INI [DIR] APPINI: the set's folder below SPEC
  std::u16string userData;                   // [DIR] USERDATA: SPEC, WORK\HTSEND, MT, PRT below it
  std::u16string system;                     // [DIR] SYSTEM: APPMAN, GENEMAN, VUVUDUZ below it
  CKivSheetMan sheets;                       // SHEET1, SHEET2 ...
  CKivSheetMan masterSheets;                 // MT_SHEET1, MT_SHEET2 ...
  // While 1 the AppSheet.ini [ADD_FIELD] values apply; the application INI writer sets it.
  std::int32_t extraFieldSwitch = 0;
  // The design INI as the run read it: its global and sheet sections, which the run never
  // writes ([DATASHEET] and [INI] are read through the profile functions).
  std::u16string designRead;
  std::optional<kiv::cmn::SettingsSnapshot> design;
  // The models' trace dump carries its column headings once (a process makes one run).
  bool traceHeadingsWritten = false;
  // Input settings files read once (ReadInputValue), by Windows path.
  std::map<std::u16string, kiv::profile::Snapshot> inputFiles;
  // The address `=$IP` stands for, found once (KivGene_GetHostAddress); forgotten with the inputs.
  std::optional<std::u16string> hostAddress;
};

RunState& CurrentRun();

// A fresh run state (tests run several generations in one process).
void ResetRunState();

}  // namespace kiv::gene
