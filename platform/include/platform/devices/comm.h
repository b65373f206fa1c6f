// Serial ports with the Win32 communications calls. CreateFile("COM6:") (terminal) or
// CreateFile("\\.\COM5") (PC) opens the port that the machine's device map names
// (serial_ports.h): a pty in raw mode, its peer at the other end of the pair. A port is open
// once at a time (a second open fails with ERROR_ACCESS_DENIED); an open waits while the peer
// holds it (serial_ports.h). DTR and RTS are down at open; they go up with the owner's set-up
// (SetCommState by its DTR and RTS control, EscapeCommFunction), so a peer that answers DTR
// never speaks before the owner's opening purge; they go down at close.
//
// ReadFile and WriteFile follow the port's time-outs as a serial driver does, on the platform
// clock: a read ends when the bytes asked for have come, when the total time-out
// (multiplier x bytes + constant; none when both are 0) passes, or when the interval time-out
// passes between two bytes; interval MAXDWORD with both totals 0 returns at once with what has
// come; interval and multiplier MAXDWORD with a constant returns as soon as any byte is there,
// or after the constant. A time-out is not a failure: the call succeeds with fewer bytes. A
// write waits for room, and with CTS (DSR) output flow control for CTS (DSR), within its total
// time-out. lpOverlapped must be null throughout.
//
// Modem lines and line errors do not exist on a pty: the peer drives DSR, CTS, RING, RLSD and
// the error bits on the port's side channel and sees DTR, RTS and break there
// (serial_ports.h). Line speed and framing are kept and set on the pty; the pty moves bytes
// at its own pace (a line pacer between the ends gives a line's pace).
//
// Events: WaitCommEvent reports the masked line changes since the last report (EV_CTS,
// EV_DSR, EV_RLSD, EV_RING), pending line errors (EV_ERR) and break (EV_BREAK), and
// EV_RXCHAR while the input queue holds bytes; SetCommMask from another thread ends a wait
// with no events.
#pragma once

#include "platform/base/types.h"

namespace win {

inline constexpr DWORD MAXDWORD = 0xFFFFFFFFu;

inline constexpr DWORD CBR_110 = 110;
inline constexpr DWORD CBR_300 = 300;
inline constexpr DWORD CBR_600 = 600;
inline constexpr DWORD CBR_1200 = 1200;
inline constexpr DWORD CBR_2400 = 2400;
inline constexpr DWORD CBR_4800 = 4800;
inline constexpr DWORD CBR_9600 = 9600;
inline constexpr DWORD CBR_14400 = 14400;
inline constexpr DWORD CBR_19200 = 19200;
inline constexpr DWORD CBR_38400 = 38400;
inline constexpr DWORD CBR_57600 = 57600;
inline constexpr DWORD CBR_115200 = 115200;

inline constexpr BYTE NOPARITY = 0;
inline constexpr BYTE ODDPARITY = 1;
inline constexpr BYTE EVENPARITY = 2;
inline constexpr BYTE MARKPARITY = 3;
inline constexpr BYTE SPACEPARITY = 4;

inline constexpr BYTE ONESTOPBIT = 0;
inline constexpr BYTE ONE5STOPBITS = 1;
inline constexpr BYTE TWOSTOPBITS = 2;

inline constexpr DWORD DTR_CONTROL_DISABLE = 0;
inline constexpr DWORD DTR_CONTROL_ENABLE = 1;
inline constexpr DWORD DTR_CONTROL_HANDSHAKE = 2;
inline constexpr DWORD RTS_CONTROL_DISABLE = 0;
inline constexpr DWORD RTS_CONTROL_ENABLE = 1;
inline constexpr DWORD RTS_CONTROL_HANDSHAKE = 2;
inline constexpr DWORD RTS_CONTROL_TOGGLE = 3;

struct DCB {
  DWORD DCBlength = sizeof(DCB);
  DWORD BaudRate = 0;
  DWORD fBinary : 1 = 0;
  DWORD fParity : 1 = 0;
  DWORD fOutxCtsFlow : 1 = 0;
  DWORD fOutxDsrFlow : 1 = 0;
  DWORD fDtrControl : 2 = 0;
  DWORD fDsrSensitivity : 1 = 0;
  DWORD fTXContinueOnXoff : 1 = 0;
  DWORD fOutX : 1 = 0;
  DWORD fInX : 1 = 0;
  DWORD fErrorChar : 1 = 0;
  DWORD fNull : 1 = 0;
  DWORD fRtsControl : 2 = 0;
  DWORD fAbortOnError : 1 = 0;
  DWORD fDummy2 : 17 = 0;
  WORD wReserved = 0;
  WORD XonLim = 0;
  WORD XoffLim = 0;
  BYTE ByteSize = 0;
  BYTE Parity = 0;
  BYTE StopBits = 0;
  char XonChar = 0;
  char XoffChar = 0;
  char ErrorChar = 0;
  char EofChar = 0;
  char EvtChar = 0;
  WORD wReserved1 = 0;
};
static_assert(sizeof(DCB) == 28, "the system's layout");

struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout = 0;
  DWORD ReadTotalTimeoutMultiplier = 0;
  DWORD ReadTotalTimeoutConstant = 0;
  DWORD WriteTotalTimeoutMultiplier = 0;
  DWORD WriteTotalTimeoutConstant = 0;
};

struct COMSTAT {
  DWORD fCtsHold : 1 = 0;
  DWORD fDsrHold : 1 = 0;
  DWORD fRlsdHold : 1 = 0;
  DWORD fXoffHold : 1 = 0;
  DWORD fXoffSent : 1 = 0;
  DWORD fEof : 1 = 0;
  DWORD fTxim : 1 = 0;
  DWORD fReserved : 25 = 0;
  DWORD cbInQue = 0;
  DWORD cbOutQue = 0;
};

// Line errors (ClearCommError).
inline constexpr DWORD CE_RXOVER = 0x0001;
inline constexpr DWORD CE_OVERRUN = 0x0002;
inline constexpr DWORD CE_RXPARITY = 0x0004;
inline constexpr DWORD CE_FRAME = 0x0008;
inline constexpr DWORD CE_BREAK = 0x0010;
inline constexpr DWORD CE_TXFULL = 0x0100;
inline constexpr DWORD CE_IOE = 0x0400;
inline constexpr DWORD CE_MODE = 0x8000;

// Modem status (GetCommModemStatus).
inline constexpr DWORD MS_CTS_ON = 0x0010;
inline constexpr DWORD MS_DSR_ON = 0x0020;
inline constexpr DWORD MS_RING_ON = 0x0040;
inline constexpr DWORD MS_RLSD_ON = 0x0080;

// Events (SetCommMask, WaitCommEvent).
inline constexpr DWORD EV_RXCHAR = 0x0001;
inline constexpr DWORD EV_RXFLAG = 0x0002;
inline constexpr DWORD EV_TXEMPTY = 0x0004;
inline constexpr DWORD EV_CTS = 0x0008;
inline constexpr DWORD EV_DSR = 0x0010;
inline constexpr DWORD EV_RLSD = 0x0020;
inline constexpr DWORD EV_BREAK = 0x0040;
inline constexpr DWORD EV_ERR = 0x0080;
inline constexpr DWORD EV_RING = 0x0100;

inline constexpr DWORD PURGE_TXABORT = 0x0001;
inline constexpr DWORD PURGE_RXABORT = 0x0002;
inline constexpr DWORD PURGE_TXCLEAR = 0x0004;
inline constexpr DWORD PURGE_RXCLEAR = 0x0008;

// EscapeCommFunction.
inline constexpr DWORD SETXOFF = 1;
inline constexpr DWORD SETXON = 2;
inline constexpr DWORD SETRTS = 3;
inline constexpr DWORD CLRRTS = 4;
inline constexpr DWORD SETDTR = 5;
inline constexpr DWORD CLRDTR = 6;
inline constexpr DWORD RESETDEV = 7;
inline constexpr DWORD SETBREAK = 8;
inline constexpr DWORD CLRBREAK = 9;
inline constexpr DWORD SETIR = 10;  // infrared mode of a terminal's port: accepted, nothing changes
inline constexpr DWORD CLRIR = 11;

struct OVERLAPPED;

// A handle that is no serial port fails with ERROR_INVALID_HANDLE.
BOOL GetCommState(HANDLE port, DCB* dcb);
// ERROR_INVALID_PARAMETER for a rate of 0, a byte size outside 5-8, an unknown parity or stop
// setting, or a size and stop setting no line has (5 bits with 2 stop bits, 6-8 with 1.5).
BOOL SetCommState(HANDLE port, const DCB* dcb);
BOOL GetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts);
BOOL SetCommTimeouts(HANDLE port, const COMMTIMEOUTS* timeouts);
// The queue sizes are kept; the pty's own buffers do not change.
BOOL SetupComm(HANDLE port, DWORD inQueue, DWORD outQueue);
BOOL PurgeComm(HANDLE port, DWORD flags);
// Takes and clears the pending line errors; the status holds the queue counts.
BOOL ClearCommError(HANDLE port, DWORD* errors, COMSTAT* status);
BOOL EscapeCommFunction(HANDLE port, DWORD function);
BOOL GetCommModemStatus(HANDLE port, DWORD* status);
BOOL SetCommMask(HANDLE port, DWORD mask);
BOOL GetCommMask(HANDLE port, DWORD* mask);
BOOL WaitCommEvent(HANDLE port, DWORD* events, OVERLAPPED* overlapped);

}  // namespace win
