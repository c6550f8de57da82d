#include "probe.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <string>

#include "server.h"

namespace host {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

Occupant askOccupant(std::uint16_t port, std::chrono::milliseconds timeout) {
  asio::io_context ioc;
  beast::tcp_stream stream(ioc);
  stream.expires_after(timeout);
  Occupant occupant = Occupant::Silent;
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
        if (!ec) {
          const auto mark = parser.get()[beast::string_view(kMarkHeader.data(), kMarkHeader.size())];
          occupant = mark == beast::string_view(kMarkValue.data(), kMarkValue.size()) ? Occupant::ThisHost
                                                                                      : Occupant::OtherProgram;
        } else if (ec.category() == http::make_error_code(http::error::end_of_stream).category() &&
                   ec != http::error::end_of_stream) {
          // Something came back that is not an HTTP answer: another program.
          // A connection closed before any byte may be this host at its cap.
          occupant = Occupant::OtherProgram;
        }
      });
    });
  });
  ioc.run();
  return occupant;
}

}  // namespace host
