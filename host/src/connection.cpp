#include "connection.h"

#include <algorithm>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "routes.h"
#include "sync_http.h"

namespace host {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::size_t ConnectionTable::size() {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_.size();
}

void ConnectionTable::add(Entry& entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  entry.place = open_.insert(open_.end(), &entry);
  entry.listed = true;
}

void ConnectionTable::touch(Entry& entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (entry.listed) open_.splice(open_.end(), open_, entry.place);
}

void ConnectionTable::remove(Entry& entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (entry.listed) open_.erase(entry.place);
  entry.listed = false;
}

bool ConnectionTable::closeLeastRecent() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (open_.empty()) return false;
  Entry* oldest = open_.front();
  open_.pop_front();
  oldest->listed = false;
  // Under the lock: its owner closes the handle only after leaving the table.
  socket_io::shutdownBoth(oldest->socket);
  return true;
}

namespace {

// Start line and fields together; a browser's request head is about 1 KB.
constexpr std::size_t kHeadLimit = 8 * 1024;
// A closed connection with unread data is reset, and a reset can drop the
// answer before the client reads it (Windows always does), so after a
// refusal what the client still sends is read and thrown away, up to this
// much and within the head time-out.
constexpr std::size_t kDrainLimit = 1024 * 1024;
// A receive time-out is changed only when it is off by more than this, so
// that a request arriving whole costs no extra system call.
constexpr milliseconds kTimeOutSlack{100};

using PageBody = http::span_body<const char>;

// The connection's socket as a stream for Beast's blocking reads and
// writes. Reads end at a deadline, through the socket's receive time-out;
// each send may wait for the idle time-out.
class TimedStream {
 public:
  TimedStream(socket_io::Handle socket, milliseconds sendLimit) : socket_(socket) {
    socket_io::setSendTimeout(socket_, sendLimit);
  }

  void readBy(Clock::time_point deadline) { deadline_ = deadline; }

  template <class MutableBuffers>
  std::size_t read_some(const MutableBuffers& buffers, beast::error_code& ec) {
    const auto remaining = std::chrono::duration_cast<milliseconds>(deadline_ - Clock::now());
    if (remaining <= milliseconds::zero()) {
      ec = beast::error::timeout;
      return 0;
    }
    if (remaining + kTimeOutSlack < receiveLimit_ || remaining > receiveLimit_ + kTimeOutSlack) {
      socket_io::setReceiveTimeout(socket_, remaining);
      receiveLimit_ = remaining;
    }
    const asio::mutable_buffer first = *asio::buffer_sequence_begin(buffers);
    const std::size_t n = socket_io::receive(socket_, first.data(), first.size(), ec);
    if (!ec && n == 0 && first.size() > 0) ec = asio::error::eof;
    return n;
  }

  template <class ConstBuffers>
  std::size_t write_some(const ConstBuffers& buffers, beast::error_code& ec) {
    asio::const_buffer parts[16];
    std::size_t count = 0;
    for (auto it = asio::buffer_sequence_begin(buffers); it != asio::buffer_sequence_end(buffers) && count < 16; ++it)
      if (asio::const_buffer b = *it; b.size() > 0) parts[count++] = b;
    return socket_io::send(socket_, parts, count, ec);
  }

  template <class MutableBuffers>
  std::size_t read_some(const MutableBuffers& buffers) {
    beast::error_code ec;
    const std::size_t n = read_some(buffers, ec);
    if (ec) throw beast::system_error(ec);
    return n;
  }

  template <class ConstBuffers>
  std::size_t write_some(const ConstBuffers& buffers) {
    beast::error_code ec;
    const std::size_t n = write_some(buffers, ec);
    if (ec) throw beast::system_error(ec);
    return n;
  }

 private:
  socket_io::Handle socket_;
  Clock::time_point deadline_;
  milliseconds receiveLimit_{0};
};

class Connection {
 public:
  Connection(tcp::socket& socket, ConnectionTable::Entry& entry, ServingContext& context)
      : socket_(socket), entry_(entry), context_(context), stream_(socket.native_handle(), context.limits.idle) {}

  void run() {
    for (bool first = true;; first = false) {
      // The head is due from the opening, or on a kept connection from the
      // first byte of the next request.
      if (!first && buffer_.size() == 0 && !awaitNextRequest()) return;
      if (!readRequest()) return;
      if (!answer()) return;
    }
  }

 private:
  void waitForClient(Clock::time_point deadline) {
    context_.table.touch(entry_);
    stream_.readBy(deadline);
  }

  bool awaitNextRequest() {
    waitForClient(Clock::now() + context_.limits.idle);
    beast::error_code ec;
    const std::size_t n = stream_.read_some(buffer_.prepare(512), ec);
    buffer_.commit(n);
    return !ec;
  }

  // False when the connection is to end (after its refusal, if it has one).
  bool readRequest() {
    parser_.emplace();
    parser_->header_limit(kHeadLimit);
    parser_->body_limit(largestBody());
    // No touch here: a fresh connection took its place in the table when it
    // was accepted (its thread may start after later ones), and a kept one
    // when it began to wait for this request.
    stream_.readBy(Clock::now() + context_.limits.head);
    beast::error_code ec;
    http::read_header(stream_, buffer_, *parser_, ec);
    if (!ec && !parser_->is_done()) {
      if (!bodyMayFollow()) return false;
      waitForClient(Clock::now() + context_.limits.body);
      http::read(stream_, buffer_, *parser_, ec);
    }
    if (!ec) return true;
    if (const auto status = refusalFor(ec)) refuse(*status);
    return false;
  }

  std::size_t largestBody() const {
    return context_.sync ? std::max(context_.limits.maxBodyBytes, sync::kMaxAppendBytes) : context_.limits.maxBodyBytes;
  }

  // After the head of a request with a body: bounds the body by its route,
  // or refuses the request by its head alone (false), before any of the
  // body is read.
  bool bodyMayFollow() {
    const auto& req = parser_->get();
    const std::string_view path = pathOf(std::string_view(req.target().data(), req.target().size()));
    const bool toInterface = context_.sync && sync::isInterfacePath(path);
    if (toInterface) {
      if (const auto status = hostRefusal()) {
        refuse(*status);
        return false;
      }
      if (const auto refused = context_.sync->refusalOfHead(sync::syncRequestOf(req, {}))) {
        refuseWith(refused->view());
        return false;
      }
    }
    const std::size_t limit = toInterface ? sync::bodyLimitFor(path) : context_.limits.maxBodyBytes;
    if (const auto length = parser_->content_length(); length && *length > limit) {
      refuse(413);
      return false;
    }
    parser_->body_limit(limit);
    return true;
  }

  std::optional<unsigned> hostRefusal() const {
    std::vector<std::string_view> hosts;
    const auto& req = parser_->get();
    for (auto [field, end] = req.equal_range(http::field::host); field != end; ++field)
      hosts.emplace_back(field->value().data(), field->value().size());
    return refusalForHost(hosts, context_.port);
  }

  std::optional<unsigned> refusalFor(beast::error_code ec) const {
    if (ec == http::error::body_limit) return 413u;
    if (ec == http::error::header_limit) return requestLineEnded() ? 431u : 414u;
    // Any other parse error is the client's; the end of the stream before a
    // request, a time-out or a reset leaves nobody to answer.
    if (ec.category() == http::make_error_code(http::error::end_of_stream).category() &&
        ec != http::error::end_of_stream)
      return 400u;
    return std::nullopt;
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

  // False when the connection is to end.
  bool answer() {
    const auto& req = parser_->get();
    if (const auto status = hostRefusal()) {
      refuse(*status);
      return false;
    }
    const std::string_view target(req.target().data(), req.target().size());
    const Method method = req.method() == http::verb::get    ? Method::Get
                          : req.method() == http::verb::head ? Method::Head
                                                             : Method::Other;
    if (context_.sync && sync::isInterfacePath(pathOf(target))) {
      const auto owned = context_.sync->answer(sync::syncRequestOf(req, req.body()));
      return send(owned.view(), req.version(), req.keep_alive(), method == Method::Head) && req.keep_alive();
    }
    return send(route(target, method, context_.page), req.version(), req.keep_alive(), method == Method::Head) &&
           req.keep_alive();
  }

  void refuse(unsigned status) { refuseWith(refusal(status)); }

  void refuseWith(const Answer& answer) {
    if (send(answer, 11, false, false)) drain();
  }

  // True when the answer went out.
  bool send(const Answer& answer, unsigned version, bool keepAlive, bool headOnly) {
    http::response<PageBody> res{static_cast<http::status>(answer.status), version};
    // Every name is distinct: insert, with no search for an earlier one.
    res.insert(http::field::server, "Tovrelin");
    res.insert(beast::string_view(kMarkHeader.data(), kMarkHeader.size()),
               beast::string_view(kMarkValue.data(), kMarkValue.size()));
    for (const auto& [name, value] : answer.headers)
      res.insert(beast::string_view(name.data(), name.size()), beast::string_view(value.data(), value.size()));
    res.body() = PageBody::value_type(answer.body.data(), answer.body.size());
    res.prepare_payload();
    res.keep_alive(keepAlive);

    context_.table.touch(entry_);
    http::response_serializer<PageBody> sr{res};
    beast::error_code ec;
    if (headOnly)
      http::write_header(stream_, sr, ec);
    else
      http::write(stream_, sr, ec);
    return !ec;
  }

  void drain() {
    beast::error_code ec;
    socket_.shutdown(tcp::socket::shutdown_send, ec);
    waitForClient(Clock::now() + context_.limits.head);
    char discard[4096];
    for (std::size_t drained = 0; drained <= kDrainLimit;) {
      const std::size_t n = stream_.read_some(asio::buffer(discard), ec);
      if (ec) return;
      drained += n;
    }
  }

  tcp::socket& socket_;
  ConnectionTable::Entry& entry_;
  ServingContext& context_;
  TimedStream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
};

}  // namespace

void serveConnection(tcp::socket& socket, ConnectionTable::Entry& entry, ServingContext& context) {
  struct Closing {
    tcp::socket& socket;
    ConnectionTable::Entry& entry;
    ConnectionTable& table;
    ~Closing() {
      table.remove(entry);
      beast::error_code ec;
      socket.shutdown(tcp::socket::shutdown_send, ec);
      socket.close(ec);
    }
  } closing{socket, entry, context.table};
  Connection(socket, entry, context).run();
}

}  // namespace host
