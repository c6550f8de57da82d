#include "server.h"

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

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

// One thread with its own event loop and its own connections: a connection
// lives on one thread only, so nothing it touches is locked.
struct Worker {
  asio::io_context ioc{1};
  asio::executor_work_guard<asio::io_context::executor_type> keepRunning = asio::make_work_guard(ioc);
  ServingContext context;

  // Runs until stopped. A handler that throws (most likely for memory)
  // loses only its own connection, closed as the handler unwound; then
  // resume() restores what the handler could not finish. It also runs first.
  void run(const std::function<void()>& resume = [] {}) {
    for (;;) {
      try {
        resume();
        ioc.run();
        return;
      } catch (const std::exception&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }
};

// Asynchronous serving on a few threads, rather than a thread per
// connection: the cap has to close another connection at once, which a
// blocked thread cannot be made to see safely on every system, and Asio's
// blocking reads ignore socket receive time-outs on POSIX.
class AsioListener : public Listener {
 public:
  AsioListener() : acceptor_(first().ioc), retryTimer_(first().ioc) {}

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

  void serve(std::string_view page, const Limits& limits) override {
    unsigned wanted = limits.threads;
    if (wanted == 0) wanted = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    // All workers are made before any runs: the acceptor reads the list.
    while (workers_.size() < wanted) workers_.push_back(std::make_unique<Worker>());
    for (auto& worker : workers_) {
      worker->context.page = page;
      worker->context.port = port_;
      worker->context.limits = limits;
    }
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < wanted; ++i) {
      try {
        threads.emplace_back([w = workers_[i].get()] { w->run(); });
      } catch (const std::exception&) {
        break;  // no thread to spare: fewer workers serve
      }
    }
    serving_ = threads.size() + 1;
    // The cap is shared out; a worker reads its share only in handlers that
    // reach it through its queue, after this.
    for (auto& worker : workers_) worker->context.limits.maxConnections = (limits.maxConnections + serving_ - 1) / serving_;

    // The acceptor's handlers run on the first worker, the caller's thread.
    first().run([this] { restartAccepting(); });
    for (auto& worker : workers_) worker->ioc.stop();
    for (auto& thread : threads) thread.join();
  }

 private:
  static std::vector<std::unique_ptr<Worker>> makeFirstWorker() {
    std::vector<std::unique_ptr<Worker>> workers;
    workers.push_back(std::make_unique<Worker>());
    return workers;
  }

  Worker& first() { return *workers_.front(); }

  Worker& nextWorker() {
    next_ = (next_ + 1) % serving_;
    return *workers_[next_];
  }

  // A handler that failed may have taken the pending accept with it (Asio
  // drops an operation whose completion throws), so accepting restarts,
  // and whatever was still pending from before is cancelled and ignored.
  void restartAccepting() {
    ++round_;
    beast::error_code ec;
    acceptor_.cancel(ec);
    retryTimer_.cancel();
    acceptNext();
  }

  void acceptNext() {
    Worker& worker = nextWorker();
    acceptor_.async_accept(worker.ioc, [this, &worker, round = round_](beast::error_code ec, tcp::socket socket) {
      if (round != round_) return;
      if (ec) return onAcceptFailed(ec, worker);
      // First, so that nothing below can end the accepting.
      acceptNext();
      asio::post(worker.ioc, [&worker, socket = std::move(socket)]() mutable { take(worker, std::move(socket)); });
    });
  }

  static void take(Worker& worker, tcp::socket socket) {
    ConnectionTable& table = worker.context.table;
    if (table.size() >= worker.context.limits.maxConnections) table.closeLeastRecent();
    serveConnection(std::move(socket), worker.context);
  }

  void onAcceptFailed(beast::error_code ec, Worker& worker) {
    if (listenerGone(ec)) {
      first().ioc.stop();
      return;
    }
    if (ec == asio::error::connection_aborted || ec == asio::error::connection_reset) return acceptNext();
    // Out of descriptors the waiting connection cannot be taken: close the
    // one that has waited longest for its client, so that a fresh request
    // is served at once. Its worker closes it; accepting resumes shortly.
    if (outOfResources(ec)) asio::post(worker.ioc, [&worker] { worker.context.table.closeLeastRecent(); });
    retryTimer_.expires_after(std::chrono::milliseconds(outOfResources(ec) ? 5 : 50));
    retryTimer_.async_wait([this, round = round_](beast::error_code) {
      if (round == round_) acceptNext();
    });
  }

  std::vector<std::unique_ptr<Worker>> workers_ = makeFirstWorker();
  tcp::acceptor acceptor_;
  asio::steady_timer retryTimer_;
  std::uint16_t port_ = 0;
  std::size_t serving_ = 1;
  std::size_t next_ = 0;
  unsigned round_ = 0;  // accepting restarts after a failed handler
};

}  // namespace

std::unique_ptr<Listener> Listener::open(std::uint16_t port) {
  auto listener = std::make_unique<AsioListener>();
  if (!listener->listen(port)) return nullptr;
  return listener;
}

}  // namespace host
