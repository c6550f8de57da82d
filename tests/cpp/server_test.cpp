// The host's server, spoken to over real loopback sockets: first the
// listener in-process, then the real host binary with its address policy.
#include "server.h"
#include "address_policy.h"
#include "probe.h"

#include <algorithm>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <thread>

extern char** environ;

// Allocation failure on demand: while set, every allocation made by any
// thread but the one named here throws, as when memory runs out.
static std::atomic<bool> failAllocations{false};
static std::atomic<std::thread::id> allocationsStillSucceedOn{};

void* operator new(std::size_t n) {
  if (failAllocations.load(std::memory_order_relaxed) &&
      allocationsStillSucceedOn.load(std::memory_order_relaxed) != std::this_thread::get_id())
    throw std::bad_alloc();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kPage = "<!doctype html><title>\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85</title>";

std::string hostField(std::uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

http::response<http::string_body> request(std::uint16_t port, http::verb method, const std::string& target) {
  asio::io_context ioc;
  tcp::socket socket(ioc);
  socket.connect({asio::ip::make_address_v4("127.0.0.1"), port});
  http::request<http::string_body> req{method, target, 11};
  req.set(http::field::host, hostField(port));
  if (method == http::verb::post) {
    req.body() = "a=1";
    req.prepare_payload();
  }
  http::write(socket, req);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.skip(method == http::verb::head);
  http::read(socket, buffer, parser);
  return parser.release();
}

// A client that sends whatever bytes a test gives it, and sees when the
// host closes the connection.
class RawClient {
 public:
  explicit RawClient(std::uint16_t port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~RawClient() { close(fd_); }
  bool connected() const { return connected_; }

  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return;  // the host has closed; what it said is still readable
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // Reads until the host closes the connection, for at most `within`;
  // `trickle`, when given, sends one more byte at that interval meanwhile.
  // True when the host closed it.
  bool closedWithin(std::chrono::milliseconds within, std::chrono::milliseconds trickle = 0ms) {
    const auto end = Clock::now() + within;
    auto nextByte = Clock::now() + trickle;
    for (;;) {
      const auto now = Clock::now();
      if (now >= end) return false;
      auto wake = end;
      if (trickle > 0ms) {
        if (now >= nextByte) {
          if (::send(fd_, "x", 1, MSG_NOSIGNAL) != 1) return true;
          nextByte = now + trickle;
        }
        wake = std::min(wake, nextByte);
      }
      pollfd p{fd_, POLLIN, 0};
      const int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count());
      if (poll(&p, 1, std::max(ms, 1)) <= 0) continue;
      char chunk[4096];
      const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return true;
      received.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // The host's answer among the bytes received.
  http::response<http::string_body> answer() const {
    http::response_parser<http::string_body> parser;
    parser.eager(true);
    beast::error_code ec;
    parser.put(asio::buffer(received), ec);
    if (!ec && !parser.is_done()) parser.put_eof(ec);
    return parser.release();
  }

  std::string received;

 private:
  int fd_;
  bool connected_ = false;
};

// A listener serving in-process on a thread of its own; it serves until the
// process ends, so it is never destroyed.
struct InProcessHost {
  std::uint16_t port = 0;

  explicit InProcessHost(const host::Limits& limits = {}) {
    host::Listener* listener = host::Listener::open(0).release();
    if (!listener) return;
    port = listener->port();
    std::thread([listener, limits] { listener->serve(kPage, limits); }).detach();
  }
};

void expectFramingRefused(const http::response<http::string_body>& res) {
  EXPECT_EQ(res["Content-Security-Policy"], "frame-ancestors 'none'");
  EXPECT_EQ(res["X-Frame-Options"], "DENY");
}

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(port_, 0); }
  InProcessHost host_;
  std::uint16_t port_ = host_.port;
};

TEST_F(ServerTest, PageAndRedirectsForGetAndHeadOnly) {
  const std::string found = "<a href=\"/app\">Found</a>.\n";
  struct Case {
    http::verb method;
    const char* target;
    unsigned status;
    std::string body;
  } cases[] = {
      {http::verb::get, "/", 302, found},
      {http::verb::get, "/app", 200, std::string(kPage)},
      {http::verb::get, "/app?x=1", 200, std::string(kPage)},
      {http::verb::get, "/app/", 302, found},
      {http::verb::get, "/favicon.ico", 302, found},
      {http::verb::head, "/", 302, ""},
      {http::verb::head, "/app", 200, ""},
      {http::verb::post, "/app", 405, ""},
      {http::verb::post, "/", 405, ""},
      {http::verb::put, "/app", 405, ""},
      {http::verb::delete_, "/app", 405, ""},
      {http::verb::trace, "/app", 405, ""},
      {http::verb::options, "/", 405, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(http::to_string(c.method)) + " " + c.target);
    const auto res = request(port_, c.method, c.target);
    EXPECT_EQ(res.result_int(), c.status);
    EXPECT_EQ(res.body(), c.body);
    EXPECT_EQ(res["X-Tovrelin-Host"], "1");
    expectFramingRefused(res);
    EXPECT_EQ(res[http::field::allow], c.status == 405 ? "GET, HEAD" : "");
    if (c.status == 302) {
      EXPECT_EQ(res[http::field::location], "/app");
    } else if (c.status == 200) {
      EXPECT_EQ(res[http::field::content_type], "text/html; charset=utf-8");
      EXPECT_EQ(res[http::field::cache_control], "no-store");
      EXPECT_EQ(res["X-Content-Type-Options"], "nosniff");
      EXPECT_EQ(res["Referrer-Policy"], "no-referrer");
      EXPECT_EQ(res["Cross-Origin-Opener-Policy"], "same-origin");
    } else {
      EXPECT_EQ(res[http::field::content_length], "0");
    }
    if (!c.body.empty()) EXPECT_EQ(res[http::field::content_type], "text/html; charset=utf-8");
  }
}

TEST_F(ServerTest, HeadOfThePageGivesItsLengthWithoutBody) {
  const auto res = request(port_, http::verb::head, "/app");
  EXPECT_EQ(res.result_int(), 200u);
  EXPECT_EQ(res[http::field::content_length], std::to_string(kPage.size()));
  EXPECT_EQ(res[http::field::cache_control], "no-store");
  EXPECT_TRUE(res.body().empty());
}

TEST_F(ServerTest, ListensOnLoopbackOnlyAndIsRecognised) {
  asio::io_context ioc;
  tcp::socket s(ioc);
  beast::error_code ec;
  // Another local address of this machine, not 127.0.0.1.
  s.connect({asio::ip::make_address_v4("127.0.0.2"), port_}, ec);
  EXPECT_TRUE(ec) << "the listener answered on 127.0.0.2";
  EXPECT_EQ(host::askOccupant(port_, 1500ms), host::Occupant::ThisHost);
}

TEST_F(ServerTest, KeepsAConnectionForSeveralRequests) {
  asio::io_context ioc;
  tcp::socket socket(ioc);
  socket.connect({asio::ip::make_address_v4("127.0.0.1"), port_});
  beast::flat_buffer buffer;
  for (int i = 0; i < 3; ++i) {
    http::request<http::empty_body> req{http::verb::get, "/app", 11};
    req.set(http::field::host, hostField(port_));
    http::write(socket, req);
    http::response<http::string_body> res;
    http::read(socket, buffer, res);
    EXPECT_EQ(res.body(), kPage);
  }
}

// Requests whose Host names another site are refused, empty, and the
// connection closed: a page rebound to 127.0.0.1 under another name gets
// nothing.
TEST_F(ServerTest, AnswersOnlyItsOwnHostName) {
  const std::string own = std::to_string(port_);
  struct Case {
    std::string hostLines;
    unsigned status;
  } cases[] = {
      {"Host: 127.0.0.1:" + own + "\r\n", 200},
      {"Host: localhost:" + own + "\r\n", 200},
      {"Host: evil.example\r\n", 421},
      {"Host: evil.example:" + own + "\r\n", 421},
      {"Host: 127.0.0.1:" + std::to_string(port_ + 1) + "\r\n", 421},
      {"", 400},
      {"Host: 127.0.0.1:" + own + "\r\nHost: evil.example\r\n", 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hostLines);
    RawClient client(port_);
    client.send("GET /app HTTP/1.1\r\n" + c.hostLines + "\r\n");
    if (c.status == 200) {
      EXPECT_FALSE(client.closedWithin(300ms)) << "a good request keeps its connection";
      EXPECT_EQ(client.answer().result_int(), 200u);
      continue;
    }
    EXPECT_TRUE(client.closedWithin(3s));
    const auto res = client.answer();
    EXPECT_EQ(res.result_int(), c.status);
    EXPECT_EQ(res[http::field::content_length], "0");
    EXPECT_TRUE(res.body().empty());
    expectFramingRefused(res);
  }
}

// Each malformed or oversized request gets its status before the close.
TEST_F(ServerTest, BadRequestsGetTheirStatusBeforeTheClose) {
  const std::string head = "Host: " + hostField(port_) + "\r\n";
  const std::string bigBody(100 * 1024, 'b');
  std::string chunked;
  for (int i = 0; i < 5; ++i) chunked += "4000\r\n" + std::string(0x4000, 'c') + "\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    unsigned status;
  } cases[] = {
      {"garbage", "\x01\x02\x03 nonsense\r\n\r\n", 400},
      {"no version", "GET /app\r\n" + head + "\r\n", 400},
      {"bad Content-Length", "POST /app HTTP/1.1\r\n" + head + "Content-Length: 12abc\r\n\r\n", 400},
      {"two Content-Lengths", "POST /app HTTP/1.1\r\n" + head + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nab",
       400},
      {"bad chunk size", "POST /app HTTP/1.1\r\n" + head + "Transfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n", 400},
      {"body over 64 KB by its length",
       "POST /app HTTP/1.1\r\n" + head + "Content-Length: 1000000\r\n\r\n" + bigBody, 413},
      {"chunked body over 64 KB", "POST /app HTTP/1.1\r\n" + head + "Transfer-Encoding: chunked\r\n\r\n" + chunked,
       413},
      {"target of 20 KB", "GET /" + std::string(20 * 1024, 'a') + " HTTP/1.1\r\n" + head + "\r\n", 414},
      {"header of 20 KB", "GET /app HTTP/1.1\r\n" + head + "X-Big: " + std::string(20 * 1024, 'a') + "\r\n\r\n", 431},
      {"many headers", "GET /app HTTP/1.1\r\n" + head + [] {
         std::string h;
         for (int i = 0; i < 1000; ++i) h += "X-" + std::to_string(i) + ": v\r\n";
         return h;
       }() + "\r\n",
       431},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawClient client(port_);
    client.send(c.bytes);
    EXPECT_TRUE(client.closedWithin(3s));
    const auto res = client.answer();
    EXPECT_EQ(res.result_int(), c.status);
    EXPECT_TRUE(res.body().empty());
    EXPECT_EQ(res[http::field::connection], "close");
    expectFramingRefused(res);
  }
}

TEST_F(ServerTest, BodyOfExactlyTheLimitIsTaken) {
  RawClient client(port_);
  client.send("POST /app HTTP/1.1\r\nHost: " + hostField(port_) + "\r\nConnection: close\r\nContent-Length: 65536\r\n\r\n" +
              std::string(65536, 'b'));
  EXPECT_TRUE(client.closedWithin(3s));
  // Read whole, then refused for its method rather than its size.
  EXPECT_EQ(client.answer().result_int(), 405u);
  EXPECT_TRUE(client.answer().body().empty());
}

// Short time-outs, so that slow clients are seen to be closed.
host::Limits shortTimeOuts() {
  host::Limits limits;
  limits.head = 300ms;
  limits.body = 300ms;
  limits.idle = 1200ms;
  return limits;
}

TEST(TimeOuts, SlowClientsAreClosedAfterTheirTimeOut) {
  const InProcessHost host(shortTimeOuts());
  ASSERT_NE(host.port, 0);
  const std::string head = "Host: " + hostField(host.port) + "\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    std::chrono::milliseconds trickle;
  } cases[] = {
      {"says nothing", "", 0ms},
      {"half a head", "GET /app HTTP/1.1\r\n" + head, 0ms},
      {"head a byte at a time", "GET /app HTTP/1.1\r\n", 50ms},
      {"half a body", "POST /app HTTP/1.1\r\n" + head + "Content-Length: 10\r\n\r\n12345", 0ms},
      {"body a byte at a time", "POST /app HTTP/1.1\r\n" + head + "Content-Length: 1000\r\n\r\n", 50ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawClient client(host.port);
    const auto start = Clock::now();
    client.send(c.bytes);
    EXPECT_TRUE(client.closedWithin(5s, c.trickle));
    EXPECT_GE(Clock::now() - start, 250ms) << "closed before its time-out";
  }
}

TEST(TimeOuts, KeptConnectionWaitsTheIdleTimeOutThenCloses) {
  const InProcessHost host(shortTimeOuts());
  ASSERT_NE(host.port, 0);
  RawClient client(host.port);
  client.send("GET /app HTTP/1.1\r\nHost: " + hostField(host.port) + "\r\n\r\n");
  // Longer than the head time-out: a kept connection has the idle one.
  EXPECT_FALSE(client.closedWithin(700ms));
  EXPECT_EQ(client.answer().result_int(), 200u);
  EXPECT_TRUE(client.closedWithin(5s));
}

// Beyond the cap, each new connection closes the one that has waited
// longest for its client, so a fresh request is served at once.
TEST(ConnectionCap, FreshRequestIsServedAndTheOldestIdleAreClosed) {
  host::Limits limits;
  limits.maxConnections = 4;
  const InProcessHost host(limits);
  ASSERT_NE(host.port, 0);
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < 6; ++i) {
    idle.push_back(std::make_unique<RawClient>(host.port));
    ASSERT_TRUE(idle.back()->connected());
  }
  EXPECT_EQ(request(host.port, http::verb::get, "/app").result_int(), 200u);
  // Six idle and one fresh against a cap of four: the three oldest go.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(idle[i]->closedWithin(2s)) << "idle connection " << i;
  for (int i = 3; i < 6; ++i) EXPECT_FALSE(idle[i]->closedWithin(100ms)) << "idle connection " << i;
}

TEST(ResourceFailure, AllocationFailureDropsOneConnectionAndServingGoesOn) {
  const InProcessHost host;
  ASSERT_NE(host.port, 0);
  RawClient kept(host.port);
  kept.send("GET /app HTTP/1.1\r\nHost: " + hostField(host.port) + "\r\n\r\n");
  ASSERT_FALSE(kept.closedWithin(200ms));

  // Only this test's own thread can allocate meanwhile.
  allocationsStillSucceedOn = std::this_thread::get_id();
  failAllocations = true;
  RawClient victim(host.port);
  victim.send("GET /app HTTP/1.1\r\nHost: " + hostField(host.port) + "\r\n\r\n");
  const bool victimClosed = victim.closedWithin(3s);
  failAllocations = false;

  EXPECT_TRUE(victimClosed);
  EXPECT_TRUE(victim.received.empty());
  EXPECT_EQ(request(host.port, http::verb::get, "/app").result_int(), 200u);
  kept.received.clear();
  kept.send("GET /app HTTP/1.1\r\nHost: " + hostField(host.port) + "\r\n\r\n");
  EXPECT_FALSE(kept.closedWithin(300ms)) << "the kept connection was lost with the failed one";
  EXPECT_EQ(kept.answer().result_int(), 200u);
}

// A plain HTTP server that answers without the host's mark, or never.
class ForeignServer {
 public:
  enum class Manner { Answers, NeverAnswers };
  explicit ForeignServer(std::uint16_t port = 0, Manner manner = Manner::Answers)
      : acceptor_(ioc_, {asio::ip::make_address_v4("127.0.0.1"), port}) {
    thread_ = std::thread([this, manner] {
      std::vector<tcp::socket> held;
      for (;;) {
        tcp::socket s(ioc_);
        beast::error_code ec;
        acceptor_.accept(s, ec);
        if (ec || stop_) return;
        ++connections;
        if (manner == Manner::NeverAnswers) {
          held.push_back(std::move(s));
          continue;
        }
        beast::flat_buffer b;
        http::request<http::string_body> req;
        http::read(s, b, req, ec);
        http::response<http::string_body> res{http::status::ok, 11};
        res.body() = "other";
        res.prepare_payload();
        http::write(s, res, ec);
      }
    });
  }
  ~ForeignServer() {
    // A blocking accept is not woken by close(); wake it with a connection.
    stop_ = true;
    asio::io_context ioc;
    tcp::socket wake(ioc);
    beast::error_code ec;
    wake.connect({asio::ip::make_address_v4("127.0.0.1"), port()}, ec);
    thread_.join();
  }
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
  std::atomic<int> connections{0};

 private:
  asio::io_context ioc_;
  tcp::acceptor acceptor_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(Probe, TellsThisHostFromOthersAndFromSilence) {
  ForeignServer other;
  EXPECT_EQ(host::askOccupant(other.port(), 1500ms), host::Occupant::OtherProgram);

  ForeignServer silent(0, ForeignServer::Manner::NeverAnswers);
  EXPECT_EQ(host::askOccupant(silent.port(), 300ms), host::Occupant::Silent);

  std::uint16_t closed;
  {
    ForeignServer tmp;
    closed = tmp.port();
  }
  EXPECT_EQ(host::askOccupant(closed, 1500ms), host::Occupant::Silent);
}

// ---- The real host binary ---------------------------------------------------

struct HostProcess {
  pid_t pid = -1;
  std::string address;  // the first line it prints
  int exitStatus = -1;  // when it has already ended
  int errorsFd = -1;

  // `wrapper` runs the host under another program (prlimit).
  explicit HostProcess(std::uint16_t firstPort, std::vector<std::string> wrapper = {}) {
    int fds[2];
    int errs[2];
    if (pipe(fds) != 0) return;
    if (pipe(errs) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_adddup2(&actions, errs[1], 2);
    posix_spawn_file_actions_addclose(&actions, errs[0]);
    // Only stdin, stdout and stderr go along, so that a descriptor limit
    // means what it says.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<std::string> env = {"TOVRELIN_PORT=" + std::to_string(firstPort), "TOVRELIN_NO_BROWSER=1"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    wrapper.push_back(HOST_BINARY);
    std::vector<char*> argv;
    for (auto& a : wrapper) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    close(errs[1]);
    errorsFd = errs[0];
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') address += c;
    close(fds[0]);
  }
  // What it wrote on stderr, once it has ended.
  std::string errors() {
    std::string text;
    char c;
    while (errorsFd >= 0 && read(errorsFd, &c, 1) == 1) text += c;
    return text;
  }
  bool ended() {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      pid = -1;
    }
    return pid == -1;
  }
  int waitForExit() {
    for (int i = 0; i < 100 && !ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return exitStatus;
  }
  ~HostProcess() {
    if (errorsFd >= 0) close(errorsFd);
    if (pid > 0) {
      kill(pid, SIGCONT);
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

std::string url(std::uint16_t port) { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

// Five consecutive ports that nothing listens on right now.
std::uint16_t freeRange() {
  for (std::uint16_t base = 21000 + (getpid() % 200) * 25; base < 31000; base += 5) {
    bool free = true;
    for (int i = 0; i < host::kPortCount && free; ++i) {
      asio::io_context ioc;
      tcp::acceptor a(ioc);
      beast::error_code ec;
      a.open(tcp::v4(), ec);
      a.bind({asio::ip::make_address_v4("127.0.0.1"), static_cast<std::uint16_t>(base + i)}, ec);
      free = !ec;
    }
    if (free) return base;
  }
  return 0;
}

TEST(HostBinary, FirstStartServesOnTheFirstPortAndASecondStartHandsOver) {
  const auto base = freeRange();
  ASSERT_NE(base, 0);
  HostProcess first(base);
  EXPECT_EQ(first.address, url(base));
  EXPECT_FALSE(first.ended());
  EXPECT_EQ(request(base, http::verb::get, "/app").result_int(), 200u);

  HostProcess second(base);
  EXPECT_EQ(second.address, url(base));
  EXPECT_EQ(second.waitForExit(), 0);
  EXPECT_FALSE(first.ended());
}

// A copy that does not answer at once (here: stopped for a while) keeps
// its address: the second start asks again and hands over.
TEST(HostBinary, BusyFirstCopyKeepsItsAddress) {
  const auto base = freeRange();
  ASSERT_NE(base, 0);
  HostProcess first(base);
  ASSERT_EQ(first.address, url(base));
  kill(first.pid, SIGSTOP);
  std::thread wake([pid = first.pid] {
    std::this_thread::sleep_for(2s);
    kill(pid, SIGCONT);
  });
  HostProcess second(base);
  wake.join();
  EXPECT_EQ(second.address, url(base));
  EXPECT_EQ(second.waitForExit(), 0);
  EXPECT_EQ(request(base, http::verb::get, "/app").result_int(), 200u);
}

TEST(HostBinary, ForeignProgramOnTheFirstPortMovesItToTheNext) {
  const auto base = freeRange();
  ASSERT_NE(base, 0);
  ForeignServer other(base);
  HostProcess h(base);
  EXPECT_EQ(h.address, url(base + 1));
  EXPECT_FALSE(h.ended());
  EXPECT_EQ(other.connections, 1) << "an answering program is asked once";
  EXPECT_EQ(request(base + 1, http::verb::get, "/app").result_int(), 200u);
}

TEST(HostBinary, SilentOccupantIsAskedOnBeforeMovingOn) {
  const auto base = freeRange();
  ASSERT_NE(base, 0);
  ForeignServer silent(base, ForeignServer::Manner::NeverAnswers);
  HostProcess h(base);
  EXPECT_EQ(h.address, url(base + 1));
  // Past the three asks, for as long as the patience lasts.
  EXPECT_GT(silent.connections, host::kOccupantAsks);
}

TEST(HostBinary, EveryCandidateTakenFallsBackToASystemPort) {
  const auto base = freeRange();
  ASSERT_NE(base, 0);
  std::vector<std::unique_ptr<ForeignServer>> others;
  for (int i = 0; i < host::kPortCount; ++i) others.push_back(std::make_unique<ForeignServer>(base + i));
  HostProcess h(base);
  ASSERT_EQ(h.address.rfind("http://127.0.0.1:", 0), 0u) << h.address;
  const int port = std::stoi(h.address.substr(17));
  EXPECT_TRUE(port < base || port >= base + host::kPortCount);
  const auto res = request(static_cast<std::uint16_t>(port), http::verb::get, "/app");
  EXPECT_EQ(res.result_int(), 200u);
  EXPECT_NE(res.body().find("<html lang=\"fa\" dir=\"rtl\">"), std::string::npos);
}

// With too few descriptors the host says why in one line and prints no
// address; with enough it serves. It never aborts.
TEST(HostBinary, TooFewDescriptorsAreSaidInOneLine) {
  const auto base = freeRange();
  ASSERT_NE(base, 0);
  for (const int limit : {4, 5, 6, 7, 12, 18}) {
    SCOPED_TRACE("nofile " + std::to_string(limit));
    const std::string n = std::to_string(limit);
    HostProcess h(base, {"/usr/bin/prlimit", "--nofile=" + n + ":" + n});
    EXPECT_EQ(h.address, "");
    EXPECT_EQ(h.waitForExit(), 3);
    const std::string errors = h.errors();
    EXPECT_EQ(errors.rfind("Tovrelin cannot start: free file descriptors: ", 0), 0u) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  }
  HostProcess enough(base, {"/usr/bin/prlimit", "--nofile=24:24"});
  EXPECT_EQ(enough.address, url(base));
  EXPECT_EQ(request(base, http::verb::get, "/app").result_int(), 200u);
  EXPECT_FALSE(enough.ended());
}

// Under an address-space limit too tight to serve, the host says so in one
// line and prints no address (it used to print one and answer nothing);
// with room it serves what it announced.
TEST(HostBinary, PrintsItsAddressOnlyOnceItHasServedItself) {
  const auto base = freeRange();
  ASSERT_NE(base, 0);
  for (const char* limit : {"10485760", "16777216"}) {
    SCOPED_TRACE(std::string("address space ") + limit);
    HostProcess h(base, {"/usr/bin/prlimit", std::string("--as=") + limit});
    EXPECT_EQ(h.address, "");
    EXPECT_EQ(h.waitForExit(), 3);
    const std::string errors = h.errors();
    EXPECT_EQ(errors.rfind("Tovrelin ", 0), 0u) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  }
  HostProcess roomy(base, {"/usr/bin/prlimit", "--as=268435456"});
  ASSERT_EQ(roomy.address, url(base));
  EXPECT_EQ(request(base, http::verb::get, "/app").result_int(), 200u);
  EXPECT_FALSE(roomy.ended());
}

std::size_t addressSpaceKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::stoul(line.substr(7));
  return 0;
}

// With its address space held to what it uses plus 4 MB, no thread stack
// (8 MB) can be had: each connection is closed unanswered and the host
// lives on, to serve again once threads can be started.
TEST(HostBinary, ConnectionIsClosedWhenNoThreadCanStart) {
  const auto base = freeRange();
  ASSERT_NE(base, 0);
  HostProcess h(base);
  ASSERT_EQ(h.address, url(base));
  // The host served itself before it printed its address, and the system
  // keeps that thread's stack for the next thread: a kept connection holds
  // it here, so no stack is left to be had.
  RawClient holder(base);
  holder.send("GET /app HTTP/1.1\r\nHost: " + hostField(base) + "\r\n\r\n");
  EXPECT_FALSE(holder.closedWithin(500ms));
  ASSERT_EQ(holder.answer().result_int(), 200u);
  const rlim_t used = addressSpaceKiB(h.pid) * 1024;
  ASSERT_GT(used, 0u);
  const rlimit tight{used + 4 * 1024 * 1024, RLIM_INFINITY};
  ASSERT_EQ(prlimit(h.pid, RLIMIT_AS, &tight, nullptr), 0);
  for (int i = 0; i < 3; ++i) {
    RawClient refused(base);
    refused.send("GET /app HTTP/1.1\r\nHost: " + hostField(base) + "\r\n\r\n");
    EXPECT_TRUE(refused.closedWithin(3s));
    EXPECT_TRUE(refused.received.empty());
  }
  EXPECT_FALSE(h.ended()) << "exit status " << h.exitStatus;

  const rlimit open{RLIM_INFINITY, RLIM_INFINITY};
  ASSERT_EQ(prlimit(h.pid, RLIMIT_AS, &open, nullptr), 0);
  EXPECT_EQ(request(base, http::verb::get, "/app").result_int(), 200u);
}

// 2,000 clients that connect and send nothing, far past the 256 the host
// keeps: the browser's own request, coming after them, is answered at once
// (the longest waiting are closed to make room for it).
TEST(HostBinary, FreshRequestIsAnsweredWhileTwoThousandIdleConnectionsAreHeld) {
  const auto base = freeRange();
  ASSERT_NE(base, 0);
  HostProcess h(base);
  ASSERT_EQ(h.address, url(base));
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < 2000; ++i) idle.push_back(std::make_unique<RawClient>(base));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("fresh request " + std::to_string(round));
    RawClient fresh(base);
    ASSERT_TRUE(fresh.connected());
    fresh.send("GET /app HTTP/1.1\r\nHost: " + hostField(base) + "\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(fresh.closedWithin(2s));
    EXPECT_EQ(fresh.answer().result_int(), 200u);
  }
  EXPECT_FALSE(h.ended());
}

// Out of descriptors, the host closes the connection that has waited
// longest, so a fresh request is answered long before any time-out.
TEST(HostBinary, FreshRequestIsAnsweredWhenDescriptorsRunOut) {
  const auto base = freeRange();
  ASSERT_NE(base, 0);
  HostProcess h(base);
  ASSERT_EQ(h.address, url(base));
  const rlimit few{40, 40};
  ASSERT_EQ(prlimit(h.pid, RLIMIT_NOFILE, &few, nullptr), 0);
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < 60; ++i) idle.push_back(std::make_unique<RawClient>(base));
  RawClient fresh(base);
  fresh.send("GET /app HTTP/1.1\r\nHost: " + hostField(base) + "\r\nConnection: close\r\n\r\n");
  EXPECT_TRUE(fresh.closedWithin(3s));
  EXPECT_EQ(fresh.answer().result_int(), 200u);
  EXPECT_FALSE(h.ended());
}

}  // namespace
