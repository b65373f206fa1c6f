// The transports behind open, close, send and receive.
#pragma once

#include "transport_state.h"

namespace prnlib {

bool IsOpen(const State& state);

// IrDA needs no start: each open looks for the printer in range.
int IrdaOpen(State& state);
void IrdaClose(State& state);
int IrdaSend(State& state, const win::BYTE* bytes, int count, int* sent);
int IrdaReceive(State& state, win::BYTE* buffer, int count, int* received);

// Bluetooth: start and end the stack (the model decides the port and the line handshake).
bool BluetoothStart(State& state);
void BluetoothEnd(State& state);
int BluetoothOpen(State& state);
void BluetoothClose(State& state);
int BluetoothSend(State& state, const win::BYTE* bytes, int count, int* sent);
int BluetoothReceive(State& state, win::BYTE* buffer, int count, int* received);

int WlanOpen(State& state);
void WlanClose(State& state);
int WlanSend(State& state, const win::BYTE* bytes, int count, int* sent);
int WlanReceive(State& state, win::BYTE* buffer, int count, int* received);

}  // namespace prnlib
