#include <winsock2.h>

#include <boost/asio/error.hpp>
#include <boost/beast/core/error.hpp>

#include "socket_io.h"

namespace host::socket_io {

namespace {
bool setTimeout(Handle socket, int option, std::chrono::milliseconds limit) {
  DWORD ms = static_cast<DWORD>(limit.count() > 0 ? limit.count() : 1);  // zero would mean "never"
  return setsockopt(socket, SOL_SOCKET, option, reinterpret_cast<const char*>(&ms), sizeof ms) == 0;
}

void fail(boost::system::error_code& ec) {
  const int error = WSAGetLastError();
  // After a time-out the socket may have lost data; its owner closes it.
  if (error == WSAETIMEDOUT)
    ec = boost::beast::error::timeout;
  else
    ec.assign(error, boost::asio::error::get_system_category());
}
}  // namespace

bool setReceiveTimeout(Handle socket, std::chrono::milliseconds limit) { return setTimeout(socket, SO_RCVTIMEO, limit); }
bool setSendTimeout(Handle socket, std::chrono::milliseconds limit) { return setTimeout(socket, SO_SNDTIMEO, limit); }

std::size_t receive(Handle socket, void* data, std::size_t size, boost::system::error_code& ec) {
  const int n = recv(socket, static_cast<char*>(data), static_cast<int>(size > 0x7fffffff ? 0x7fffffff : size), 0);
  if (n == SOCKET_ERROR) {
    fail(ec);
    return 0;
  }
  ec = {};
  return static_cast<std::size_t>(n);
}

std::size_t send(Handle socket, const boost::asio::const_buffer* buffers, std::size_t count,
                 boost::system::error_code& ec) {
  WSABUF parts[16];
  if (count > 16) count = 16;
  for (std::size_t i = 0; i < count; ++i) {
    parts[i].buf = static_cast<char*>(const_cast<void*>(buffers[i].data()));
    parts[i].len = static_cast<ULONG>(buffers[i].size());
  }
  DWORD sent = 0;
  if (WSASend(socket, parts, static_cast<DWORD>(count), &sent, 0, nullptr, nullptr) == SOCKET_ERROR) {
    fail(ec);
    return 0;
  }
  ec = {};
  return sent;
}

void shutdownBoth(Handle socket) { shutdown(socket, SD_BOTH); }

}  // namespace host::socket_io
