// The transports behind open, close, send and receive.
#pragma once

#include "transport_state.h"

namespace prnlib {

bool IsOpen(const State& state);

int WlanOpen(State& state);
void WlanClose(State& state);
int WlanSend(State& state, const win::BYTE* bytes, int count, int* sent);
int WlanReceive(State& state, win::BYTE* buffer, int count, int* received);

}  // namespace prnlib
