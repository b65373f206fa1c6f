// The sections of the application INI that describe the screen as a whole: version stamp,
// font, colour and bitmap tables, the dialog frame, and the signal given after an entry.
#pragma once

#include <string>

#include "kivgene/app_ini_writer.h"
#include "kivgene/control_man.h"
#include "kivgene/sheet.h"

namespace kiv::gene {

// [VER] with the run's version text, then an empty line.
void KivGene_PrintVER(AppIniText& out);
// [FONT]: AppSheet.ini [FONT] 01, 02 ... copied up to the first empty value.
void KivGene_PrintFONT(AppIniText& out);
// [COLOR]: the five fixed entries, then every further column colour once. Fills the model's
// colour table, which the control sections use.
void KivGene_PrintCOLOR(AppIniText& out, const CKivSheet& sheet, CKivGeneMan& model);
// [BITMAP]: title bar and the four buttons; the output button replaces the entry button.
void KivGene_PrintBITMAP(AppIniText& out, const CKivGeneMan& model);
// [DIALOG]: colours, size and corners, and the ids of the clock controls.
void KivGene_PrintDIALOG(AppIniText& out, const CKivGeneMan& model);
// [ENTRY]: sound file and buzzer signal after a record has been entered.
void KivGene_PrintENTRY(AppIniText& out);

}  // namespace kiv::gene
