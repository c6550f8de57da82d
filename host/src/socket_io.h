// Blocking receives and sends on a connected socket that give up after a
// time-out, and the shutdown that wakes a thread blocked in them. Asio's own
// blocking reads cannot serve here: on POSIX they wait again, without limit,
// when a receive time-out passes.
#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace host::socket_io {

// The system's own socket handle (Asio's Windows one is a wrapper class).
#ifdef _WIN32
using Handle = std::uintptr_t;  // SOCKET
#else
using Handle = int;
#endif

// How long one receive, or one send, may wait; false when the system
// refuses it.
bool setReceiveTimeout(Handle socket, std::chrono::milliseconds limit);
bool setSendTimeout(Handle socket, std::chrono::milliseconds limit);

// Receives what has come, at most `size` bytes: 0 at the end of the stream,
// and beast's timeout error when the receive time-out passed.
std::size_t receive(Handle socket, void* data, std::size_t size, boost::system::error_code& ec);

// Sends as much of the buffers as one call takes (at most 16 of them).
std::size_t send(Handle socket, const boost::asio::const_buffer* buffers, std::size_t count,
                 boost::system::error_code& ec);

// Ends both directions; a receive or send blocked on the socket in another
// thread returns. The handle stays open for its owner to close.
void shutdownBoth(Handle socket);

}  // namespace host::socket_io
