// _Menu.ini of the current terminal type: the template's pages with one main-page row per
// application, program item or submenu, and a generated page per submenu. Every page shows
// at most five generated rows; sheets beyond them get no row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv::gene {

// Always 0: nothing in it ends the chain.
std::int32_t KivGene_CreateMenuIni();

// Writes the [MAIN] rows and the submenu pages into the file; returns the next free row.
int KivGene_CreateMainMenu(const std::u16string& path);

// Writes the rows of the page from the SHEET list position on, up to the submenu's end marker;
// position ends behind the last sheet taken. Returns the next free row of the page.
int KivGene_CreateSubMenu(const std::u16string& path, std::u16string_view section, std::size_t& position);

// Whether the server-mode link program is in use (KivLinkS.ini [APP] EXIT is 0 in the system's
// VUVUDUZ folder), so that the menu offers its settings item.
bool KivGene_IsLinkSActive();

}  // namespace kiv::gene
