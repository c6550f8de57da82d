#include "connection.h"

#include <algorithm>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <optional>
#include <string>
#include <vector>

#include "routes.h"

namespace host {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// Start line and fields together; a browser's request head is about 1 KB.
constexpr std::size_t kHeadLimit = 8 * 1024;
// A closed connection with unread data is reset, and a reset can drop the
// answer before the client reads it (Windows always does), so after a
// refusal what the client still sends is read and thrown away, up to this
// much and within the head time-out.
constexpr std::size_t kDrainLimit = 1024 * 1024;
// The read that waits for the next request on a kept connection.
constexpr std::size_t kFirstRead = 512;

using PageBody = http::span_body<const char>;

}  // namespace

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, ServingContext& context) : stream_(std::move(socket)), context_(context) {
    place_ = context_.table.open_.insert(context_.table.open_.end(), this);
  }
  ~Connection() { close(); }

  void start() { readHead(); }

  // Ends the connection at once; its pending operation then ends with an
  // error and releases it.
  void close() {
    if (!open_) return;
    open_ = false;
    context_.table.open_.erase(place_);
    stream_.close();
  }

 private:
  // Every wait is a wait for the client; the table keeps the least recently
  // active connection first.
  void waitForClient(std::chrono::milliseconds limit) {
    auto& open = context_.table.open_;
    open.splice(open.end(), open, place_);
    stream_.expires_after(limit);
  }

  void awaitNextRequest() {
    if (buffer_.size() > 0) return readHead();  // pipelined
    waitForClient(context_.limits.idle);
    stream_.async_read_some(buffer_.prepare(kFirstRead),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              if (!self->open_) return;
                              if (ec) return self->close();
                              self->buffer_.commit(n);
                              self->readHead();
                            });
  }

  void readHead() {
    parser_.emplace();
    parser_->header_limit(kHeadLimit);
    parser_->body_limit(context_.limits.maxBodyBytes);
    waitForClient(context_.limits.head);
    http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->onHead(ec);
    });
  }

  void onHead(beast::error_code ec) {
    if (!open_) return;
    if (ec) return refuseOrClose(ec);
    if (parser_->is_done()) return answer();
    waitForClient(context_.limits.body);
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (!self->open_) return;
      if (ec) return self->refuseOrClose(ec);
      self->answer();
    });
  }

  void answer() {
    const auto& req = parser_->get();
    std::vector<std::string_view> hosts;
    for (auto [field, end] = req.equal_range(http::field::host); field != end; ++field)
      hosts.emplace_back(field->value().data(), field->value().size());
    if (const auto status = refusalForHost(hosts, context_.port)) return refuse(*status);

    const std::string_view target(req.target().data(), req.target().size());
    send(route(target, req.method() == http::verb::get, context_.page), req.version(), req.keep_alive(),
         req.method() == http::verb::head);
  }

  void refuseOrClose(beast::error_code ec) {
    if (ec == http::error::body_limit) return refuse(413);
    if (ec == http::error::header_limit) return refuse(requestLineEnded() ? 431 : 414);
    // Any other parse error is the client's; the end of the stream before a
    // request, a time-out or a reset leaves nobody to answer.
    if (ec.category() == http::make_error_code(http::error::end_of_stream).category() &&
        ec != http::error::end_of_stream)
      return refuse(400);
    close();
  }

  // After the head outgrew its limit: whether the request line fit in it.
  bool requestLineEnded() const {
    // The parser takes the request line as soon as it is whole; until then
    // the buffer holds the request from its first byte.
    if (!parser_->get().target().empty()) return true;
    const std::string_view head(static_cast<const char*>(buffer_.data().data()),
                                std::min(buffer_.size(), kHeadLimit));
    return head.find('\n') != std::string_view::npos;
  }

  void refuse(unsigned status) {
    refused_ = true;
    send(refusal(status), 11, false, false);
  }

  void send(const Answer& answer, unsigned version, bool keepAlive, bool headOnly) {
    serializer_.reset();
    auto& res = response_.emplace(static_cast<http::status>(answer.status), version);
    res.set(http::field::server, "Tovrelin");
    res.set(beast::string_view(kMarkHeader.data(), kMarkHeader.size()),
            beast::string_view(kMarkValue.data(), kMarkValue.size()));
    for (const auto& [name, value] : answer.headers) res.set(name, value);
    res.body() = PageBody::value_type(answer.body.data(), answer.body.size());
    res.prepare_payload();
    res.keep_alive(keepAlive);
    auto& sr = serializer_.emplace(res);

    waitForClient(context_.limits.idle);
    auto sent = [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onSent(ec); };
    if (headOnly)
      http::async_write_header(stream_, sr, std::move(sent));
    else
      http::async_write(stream_, sr, std::move(sent));
  }

  void onSent(beast::error_code ec) {
    if (!open_) return;
    if (ec) return close();
    if (refused_) return drain();
    if (!response_->keep_alive()) {
      stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
      return close();
    }
    awaitNextRequest();
  }

  void drain() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    buffer_.consume(buffer_.size());
    waitForClient(context_.limits.head);
    discardUntilClosed();
  }

  void discardUntilClosed() {
    stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
      if (!self->open_) return;
      self->drained_ += n;
      if (ec || self->drained_ > kDrainLimit) return self->close();
      self->discardUntilClosed();
    });
  }

  beast::tcp_stream stream_;
  ServingContext& context_;
  std::list<Connection*>::iterator place_;
  bool open_ = true;
  bool refused_ = false;
  std::size_t drained_ = 0;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<http::response<PageBody>> response_;
  std::optional<http::response_serializer<PageBody>> serializer_;
};

bool ConnectionTable::closeLeastRecent() {
  if (open_.empty()) return false;
  open_.front()->close();
  return true;
}

void serveConnection(tcp::socket socket, ServingContext& context) {
  std::make_shared<Connection>(std::move(socket), context)->start();
}

}  // namespace host
