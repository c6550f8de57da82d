#include "server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <exception>
#include <memory>
#include <thread>

#include "connection.h"

#ifdef _WIN32
#include <winsock2.h>
#endif

namespace host {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {

// The acceptor itself is closed or broken: serving is over.
bool listenerGone(const beast::error_code& ec) {
  return ec == asio::error::operation_aborted || ec == asio::error::bad_descriptor ||
         ec == asio::error::invalid_argument || ec == asio::error::not_socket;
}

// The system has no descriptor, buffer or memory for one more connection.
bool outOfResources(const beast::error_code& ec) {
  return ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space || ec == asio::error::no_memory ||
         ec == boost::system::errc::too_many_files_open_in_system;
}

// An accepted connection and its place in the table, owned by its thread.
struct Accepted {
  explicit Accepted(tcp::socket s) : socket(std::move(s)) { entry.socket = socket.native_handle(); }
  tcp::socket socket;
  ConnectionTable::Entry entry;
};

class BeastListener : public Listener {
 public:
  BeastListener() : acceptor_(ioc_) {}

  bool listen(std::uint16_t port) {
    beast::error_code ec;
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
    acceptor_.open(endpoint.protocol(), ec);
    if (ec) return false;
#ifdef _WIN32
    // Without this, Windows lets a second process bind the same port.
    BOOL on = TRUE;
    if (setsockopt(acceptor_.native_handle(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
                   sizeof on) != 0)
      return false;
#else
    // On Linux this only allows rebinding over connections in TIME_WAIT.
    acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
#endif
    acceptor_.bind(endpoint, ec);
    if (ec) return false;
    acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return false;
    port_ = acceptor_.local_endpoint(ec).port();
    return !ec;
  }

  std::uint16_t port() const override { return port_; }

  void serve(std::string_view page, const Limits& limits, sync::SyncInterface* sync) override {
    context_.page = page;
    context_.sync = sync;
    context_.port = port_;
    context_.limits = limits;
    for (;;) {
      beast::error_code ec;
      try {
        tcp::socket socket(ioc_);
        acceptor_.accept(socket, ec);
        if (!ec) {
          take(std::move(socket));
          continue;
        }
      } catch (const std::exception&) {
        // No memory for this connection: it closed as it unwound.
        continue;
      }
      if (listenerGone(ec)) return;
      // Out of descriptors the waiting connection cannot be taken: close the
      // connection that has waited longest for its client, so that a fresh
      // request is served at once. Anything else passes after a moment.
      if (outOfResources(ec) && context_.table.closeLeastRecent()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      if (ec != asio::error::connection_aborted && ec != asio::error::connection_reset)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

 private:
  void take(tcp::socket socket) {
    if (context_.table.size() >= context_.limits.maxConnections) context_.table.closeLeastRecent();
    // Closed connections whose threads have not ended yet count here: the
    // threads stay bounded even where a shutdown does not wake a receive.
    if (context_.threads >= 2 * context_.limits.maxConnections) return;

    auto accepted = std::make_unique<Accepted>(std::move(socket));
    context_.table.add(accepted->entry);
    ++context_.threads;
    try {
      std::thread([a = accepted.get(), &context = context_] {
        const std::unique_ptr<Accepted> owned(a);
        try {
          serveConnection(owned->socket, owned->entry, context);
        } catch (const std::exception&) {
          // No memory: this connection ends, the host goes on.
        }
        --context.threads;
      }).detach();
      accepted.release();
    } catch (const std::exception&) {
      // No thread to be had: this connection closes, the host goes on.
      context_.table.remove(accepted->entry);
      --context_.threads;
    }
  }

  asio::io_context ioc_{1};
  tcp::acceptor acceptor_;
  std::uint16_t port_ = 0;
  ServingContext context_;
};

}  // namespace

std::unique_ptr<Listener> Listener::open(std::uint16_t port) {
  auto listener = std::make_unique<BeastListener>();
  if (!listener->listen(port)) return nullptr;
  return listener;
}

}  // namespace host
