#include <errno.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>

#include <boost/asio/error.hpp>
#include <boost/beast/core/error.hpp>

#include "socket_io.h"

namespace host::socket_io {

namespace {
bool setTimeout(Handle socket, int option, std::chrono::milliseconds limit) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(limit.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>(limit.count() % 1000 * 1000);
  if (tv.tv_sec == 0 && tv.tv_usec == 0) tv.tv_usec = 1000;  // zero would mean "never"
  return setsockopt(socket, SOL_SOCKET, option, &tv, sizeof tv) == 0;
}

void fail(boost::system::error_code& ec) {
  if (errno == EAGAIN || errno == EWOULDBLOCK)
    ec = boost::beast::error::timeout;
  else
    ec.assign(errno, boost::asio::error::get_system_category());
}
}  // namespace

bool setReceiveTimeout(Handle socket, std::chrono::milliseconds limit) { return setTimeout(socket, SO_RCVTIMEO, limit); }
bool setSendTimeout(Handle socket, std::chrono::milliseconds limit) { return setTimeout(socket, SO_SNDTIMEO, limit); }

std::size_t receive(Handle socket, void* data, std::size_t size, boost::system::error_code& ec) {
  for (;;) {
    const ssize_t n = recv(socket, data, size, 0);
    if (n >= 0) {
      ec = {};
      return static_cast<std::size_t>(n);
    }
    if (errno == EINTR) continue;
    fail(ec);
    return 0;
  }
}

std::size_t send(Handle socket, const boost::asio::const_buffer* buffers, std::size_t count,
                 boost::system::error_code& ec) {
  iovec parts[16];
  if (count > 16) count = 16;
  for (std::size_t i = 0; i < count; ++i) parts[i] = {const_cast<void*>(buffers[i].data()), buffers[i].size()};
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = count;
  for (;;) {
    const ssize_t n = sendmsg(socket, &message, MSG_NOSIGNAL);
    if (n >= 0) {
      ec = {};
      return static_cast<std::size_t>(n);
    }
    if (errno == EINTR) continue;
    fail(ec);
    return 0;
  }
}

void shutdownBoth(Handle socket) { shutdown(socket, SHUT_RDWR); }

}  // namespace host::socket_io
