// The Win32 communications calls on serial port handles.
#include "platform/devices/comm.h"

#include "devices/serial_port.h"
#include "platform/base/lasterror.h"

namespace win {
namespace {

std::shared_ptr<kiv::serial::SerialPort> PortOf(HANDLE h) {
  auto port = kiv::handles::Get<kiv::serial::SerialPort>(h);
  if (!port) SetLastError(ERROR_INVALID_HANDLE);
  return port;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

BOOL GetCommState(HANDLE port, DCB* dcb) {
  const auto p = PortOf(port);
  if (!p) return FALSE;
  if (dcb == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  *dcb = p->State();
  return TRUE;
}

BOOL SetCommState(HANDLE port, const DCB* dcb) {
  const auto p = PortOf(port);
  if (!p) return FALSE;
  if (dcb == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  return p->SetState(*dcb);
}

BOOL GetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts) {
  const auto p = PortOf(port);
  if (!p) return FALSE;
  if (timeouts == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  *timeouts = p->Timeouts();
  return TRUE;
}

BOOL SetCommTimeouts(HANDLE port, const COMMTIMEOUTS* timeouts) {
  const auto p = PortOf(port);
  if (!p) return FALSE;
  if (timeouts == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  p->SetTimeouts(*timeouts);
  return TRUE;
}

BOOL SetupComm(HANDLE port, DWORD inQueue, DWORD outQueue) {
  const auto p = PortOf(port);
  if (!p) return FALSE;
  p->SetQueues(inQueue, outQueue);
  return TRUE;
}

BOOL PurgeComm(HANDLE port, DWORD flags) {
  const auto p = PortOf(port);
  return p ? p->Purge(flags) : FALSE;
}

BOOL ClearCommError(HANDLE port, DWORD* errors, COMSTAT* status) {
  const auto p = PortOf(port);
  return p ? p->ClearError(errors, status) : FALSE;
}

BOOL EscapeCommFunction(HANDLE port, DWORD function) {
  const auto p = PortOf(port);
  return p ? p->Escape(function) : FALSE;
}

BOOL GetCommModemStatus(HANDLE port, DWORD* status) {
  const auto p = PortOf(port);
  if (!p) return FALSE;
  if (status == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  *status = p->ModemStatus();
  return TRUE;
}

BOOL SetCommMask(HANDLE port, DWORD mask) {
  const auto p = PortOf(port);
  if (!p) return FALSE;
  p->SetMask(mask);
  return TRUE;
}

BOOL GetCommMask(HANDLE port, DWORD* mask) {
  const auto p = PortOf(port);
  if (!p) return FALSE;
  if (mask == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  *mask = p->Mask();
  return TRUE;
}

BOOL WaitCommEvent(HANDLE port, DWORD* events, OVERLAPPED* overlapped) {
  const auto p = PortOf(port);
  if (!p) return FALSE;
  if (events == nullptr || overlapped != nullptr) return Fail(ERROR_INVALID_PARAMETER);
  return p->WaitEvent(events);
}

}  // namespace win
