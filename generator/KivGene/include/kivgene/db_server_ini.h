// The two keys of the data server's settings file <SYSTEM>\VUVUDUZ\KivDB.ini that the
// generator owns; every other key belongs to the data server.
#pragma once

#include <cstdint>

namespace kiv::gene {

// [SERVER] REALTIME: "1" when the design asks for real-time output or lookups, else "0";
// [REALTIME] PORT: KivGene.ini [SERVER] PORT. A failed write shows in the trace only: 0.
std::int32_t KivGene_CreateDBIni();

}  // namespace kiv::gene
