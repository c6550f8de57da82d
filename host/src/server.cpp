#include "server.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <string>
#include <thread>

#include "routes.h"

#ifdef _WIN32
#include <winsock2.h>
#endif

namespace host {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

void serveConnection(tcp::socket socket, std::string_view page) {
  beast::flat_buffer buffer;
  beast::error_code ec;
  for (;;) {
    http::request<http::string_body> req;
    http::read(socket, buffer, req, ec);
    if (ec) break;

    const bool isGet = req.method() == http::verb::get;
    const Answer answer = route(std::string_view(req.target().data(), req.target().size()), isGet, page);

    http::response<http::span_body<const char>> res{static_cast<http::status>(answer.status), req.version()};
    res.set(http::field::server, "Tovrelin");
    res.set(beast::string_view(kMarkHeader.data(), kMarkHeader.size()),
            beast::string_view(kMarkValue.data(), kMarkValue.size()));
    for (const auto& [name, value] : answer.headers) res.set(name, value);
    res.body() = http::span_body<const char>::value_type(answer.body.data(), answer.body.size());
    res.prepare_payload();
    res.keep_alive(req.keep_alive());

    http::serializer<false, http::span_body<const char>> sr{res};
    if (req.method() == http::verb::head)
      http::write_header(socket, sr, ec);
    else
      http::write(socket, sr, ec);
    if (ec || !res.keep_alive()) break;
  }
  socket.shutdown(tcp::socket::shutdown_send, ec);
}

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

  void serve(std::string_view page) override {
    for (;;) {
      tcp::socket socket(ioc_);
      beast::error_code ec;
      acceptor_.accept(socket, ec);
      if (!ec) {
        std::thread(serveConnection, std::move(socket), page).detach();
        continue;
      }
      // Running out of descriptors or a peer giving up mid-handshake passes.
      if (ec == asio::error::no_descriptors || ec == asio::error::connection_aborted ||
          ec == asio::error::no_buffer_space || ec == asio::error::connection_reset) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      return;
    }
  }

 private:
  asio::io_context ioc_;
  tcp::acceptor acceptor_;
  std::uint16_t port_ = 0;
};

}  // namespace

std::unique_ptr<Listener> Listener::open(std::uint16_t port) {
  auto listener = std::make_unique<BeastListener>();
  if (!listener->listen(port)) return nullptr;
  return listener;
}

bool answersAsHost(std::uint16_t port) {
  asio::io_context ioc;
  beast::tcp_stream stream(ioc);
  stream.expires_after(std::chrono::milliseconds(1500));
  bool ours = false;
  http::request<http::empty_body> req{http::verb::get, "/app", 11};
  req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  req.set(http::field::connection, "close");
  beast::flat_buffer buffer;
  http::response_parser<http::empty_body> parser;
  parser.skip(true);  // the header is enough

  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
  stream.async_connect(endpoint, [&](beast::error_code ec) {
    if (ec) return;
    http::async_write(stream, req, [&](beast::error_code ec, std::size_t) {
      if (ec) return;
      http::async_read_header(stream, buffer, parser, [&](beast::error_code ec, std::size_t) {
        if (ec) return;
        const auto mark = parser.get()[beast::string_view(kMarkHeader.data(), kMarkHeader.size())];
        ours = mark == beast::string_view(kMarkValue.data(), kMarkValue.size());
      });
    });
  });
  ioc.run();
  return ours;
}

}  // namespace host
