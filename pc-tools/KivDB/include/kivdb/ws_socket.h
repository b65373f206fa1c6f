// The socket functions both ends of the data server's request protocol speak through: TCP over
// IPv4, blocking calls, each turned into a plain integer result, with the last socket error kept
// process-wide for ws_geterrno. The data server exports them under these names; the terminal
// runtime carries the same library.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/base/types.h"

#define KIV_WS_API __attribute__((visibility("default")))

extern "C" {

// Failure codes of the composite calls.
inline constexpr std::int32_t WS_ERR_SOCKET = -1;  // no socket, or a name that cannot be resolved
inline constexpr std::int32_t WS_ERR_BIND = -2;    // bind or connect failed, or a wrong version
inline constexpr std::int32_t WS_ERR_LISTEN = -3;

KIV_WS_API std::int32_t ws_startup();
KIV_WS_API std::int32_t ws_cleanup();
KIV_WS_API std::int32_t ws_socket();
KIV_WS_API std::int32_t ws_closesocket(std::uint32_t socket);
KIV_WS_API std::int32_t ws_connect(std::uint32_t socket, const char* host, std::int32_t port);
KIV_WS_API std::int32_t ws_clientsocket(const char* host, std::int32_t port);
// Sends never raise SIGPIPE: a peer that went away gives -1 (EPIPE), not a dead process.
KIV_WS_API std::int32_t ws_send(std::uint32_t socket, const char* data, std::int32_t length);
KIV_WS_API std::int32_t ws_recv(std::uint32_t socket, char* buffer, std::int32_t size);
KIV_WS_API std::int32_t ws_bind(std::uint32_t socket, std::int32_t port);
KIV_WS_API std::int32_t ws_listen(std::uint32_t socket, std::int32_t backlog);
KIV_WS_API std::int32_t ws_listensocket(std::int32_t port, std::int32_t backlog);
KIV_WS_API std::int32_t ws_accept(std::uint32_t listenSocket);
KIV_WS_API std::int32_t ws_acceptmsg(std::int32_t listenSocket, win::HWND window, std::uint32_t message);
KIV_WS_API std::int32_t ws_geterrno();

KIV_WS_API std::int32_t ws_init();
KIV_WS_API std::int32_t ws_exit();
KIV_WS_API std::int32_t ws_asyncselectls(win::HWND window, std::int32_t message, std::int32_t port,
                                         std::int32_t backlog);
KIV_WS_API std::int32_t ws_openls(std::int32_t port, std::int32_t backlog);
KIV_WS_API std::int32_t ws_opensv(std::int32_t listenSocket);
KIV_WS_API std::int32_t ws_opencl(const char* host, std::int32_t port);
KIV_WS_API std::int32_t ws_close(std::int32_t socket);
KIV_WS_API std::int32_t ws_readA(std::int32_t socket, char* buffer, std::int32_t size);
KIV_WS_API std::int32_t ws_readW(std::int32_t socket, char* buffer, std::int32_t size);
KIV_WS_API std::int32_t ws_writeA(std::int32_t socket, const char* data, std::int32_t length);
KIV_WS_API std::int32_t ws_writeW(std::int32_t socket, const char* data, std::int32_t length);

}  // extern "C"

namespace kiv::ws {

// The listening socket of ws_listensocket bound to one local IPv4 address (dotted text; empty:
// every address) instead of all: the same results, -2 also for an address that is not IPv4 text.
std::int32_t ListenOn(std::string_view address, std::int32_t port, std::int32_t backlog);

// Wakes a thread blocked in ws_accept on the listening socket (closing alone does not on this
// system), so that closing it next ends that thread.
void WakeAcceptors(std::int32_t listenSocket);

// The local address of the computer's host name as dotted text; empty when it cannot be had.
std::string GetLocalIPAddress();

}  // namespace kiv::ws
