// Status requests of both printer families and the mode of family 1.
#pragma once

#include <string>
#include <vector>

#include "printer.h"

namespace qdprt {

struct Status {
  win::DWORD code = 0;  // the request's error, else 0
  win::DWORD status = 0;  // the printer's status code
  std::string answer;   // the frame as received
};

// Family 2: ENQ, then the 11-byte STX frame.
Status RequestStatus2();
// Family 1: ESC v unless readOnly, then the frame of the mode (SOH 13 / STX 5 bytes).
Status RequestStatus1(int modeIndex, bool readOnly);
// Labels still to print in a family 2 answer.
int LabelCount(const std::string& answer);

win::DWORD Family2Code(char status);
win::DWORD Family1Code(const std::string& answer);
// The code of every status a printer of either family can report.
std::vector<win::DWORD> StatusCodes();

// The mode name the family 1 printer reports, as a mode index; -1 when unknown (or on a receive
// error).
int QueryMode();
// The mode command of a mode index, with the IrDA form of its fourth byte.
std::string ModeCommand(int modeIndex, bool irda);

}  // namespace qdprt
