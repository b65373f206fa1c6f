// The screen driver's reader steps: each acts on the terminal's reader stand-ins, so that a read
// takes the whole road a terminal's read takes (reader library, driver or engine, notification,
// the screen's scan handling).
//   laser "<corpus file>" [index]   the laser sweeps the corpus stream while its trigger is held
//                                   (the journal notes "LzrHw: Play <sweeps> sweeps trigger <key>")
//   imager "<png>"                  the imager sees the picture and the first trigger key goes down
//   release                         every trigger key goes up
//   trigger "<code>" [<symbology>]  the code, printed clean, before the terminal's reader (the
//                                   laser on a laser terminal, else the imager); fails on a
//                                   laser terminal without its laser fitted
//   card mifare <uid hex> [<block>=<text>]... [key<trailer>=<12 hex digits>]...
//                                   a MIFARE card enters the field (a block holds the text, without blanks, zero-padded)
//   card away                       the card leaves the field
//   journal "<file>"                the hardware stand-ins' calls so far, in order, written to the
//                                   file (lines "<library>: <function> <arguments>")
//   messages                        from here on the journal also holds the messages of a read's
//                                   road that the screen's windows get, and the terminal system
//                                   library's calls (beeps) among them
#pragma once

#include "driver.h"

namespace kiv::screendriver {

void AddReaderSteps(Driver& driver);

}  // namespace kiv::screendriver
