// The spreadsheet column width that holds a length in millimetres at a font size in points,
// as both add-in libraries give it to the add-in.
#pragma once

namespace kiv::addin {

double MM2ColumnWidth(double millimetres, double fontSize);

}  // namespace kiv::addin
