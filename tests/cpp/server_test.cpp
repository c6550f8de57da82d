// The host's server, spoken to over real loopback sockets: first the
// listener in-process, then the real host binary with its address policy.
#include "server.h"
#include "address_policy.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>

extern char** environ;

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

http::response<http::string_body> request(std::uint16_t port, http::verb method, const std::string& target) {
  asio::io_context ioc;
  tcp::socket socket(ioc);
  socket.connect({asio::ip::make_address_v4("127.0.0.1"), port});
  http::request<http::string_body> req{method, target, 11};
  req.set(http::field::host, "127.0.0.1");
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

class ServerTest : public ::testing::Test {
 protected:
  static constexpr std::string_view kPage = "<!doctype html><title>\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85</title>";
  void SetUp() override {
    listener_ = host::Listener::open(0);
    ASSERT_TRUE(listener_);
    port_ = listener_->port();
    std::thread([l = listener_.get()] { l->serve(kPage); }).detach();
  }
  // The listener thread runs until the process ends, so the listener stays.
  void TearDown() override { listener_.release(); }
  std::unique_ptr<host::Listener> listener_;
  std::uint16_t port_ = 0;
};

TEST_F(ServerTest, PageAndRedirects) {
  struct Case {
    http::verb method;
    const char* target;
    unsigned status;
    std::string body;
  } cases[] = {
      {http::verb::get, "/", 302, "<a href=\"/app\">Found</a>.\n"},
      {http::verb::get, "/app", 200, std::string(kPage)},
      {http::verb::get, "/app?x=1", 200, std::string(kPage)},
      {http::verb::get, "/app/", 302, "<a href=\"/app\">Found</a>.\n"},
      {http::verb::get, "/favicon.ico", 302, "<a href=\"/app\">Found</a>.\n"},
      {http::verb::post, "/app", 200, std::string(kPage)},
      {http::verb::post, "/", 302, ""},
      {http::verb::head, "/", 302, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(http::to_string(c.method)) + " " + c.target);
    const auto res = request(port_, c.method, c.target);
    EXPECT_EQ(res.result_int(), c.status);
    EXPECT_EQ(res.body(), c.body);
    EXPECT_EQ(res["X-Tovrelin-Host"], "1");
    if (c.status == 302) {
      EXPECT_EQ(res[http::field::location], "/app");
    } else {
      EXPECT_EQ(res[http::field::content_type], "text/html; charset=utf-8");
      EXPECT_EQ(res[http::field::cache_control], "no-store");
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
  EXPECT_TRUE(host::answersAsHost(port_));
}

TEST_F(ServerTest, KeepsAConnectionForSeveralRequests) {
  asio::io_context ioc;
  tcp::socket socket(ioc);
  socket.connect({asio::ip::make_address_v4("127.0.0.1"), port_});
  beast::flat_buffer buffer;
  for (int i = 0; i < 3; ++i) {
    http::request<http::empty_body> req{http::verb::get, "/app", 11};
    http::write(socket, req);
    http::response<http::string_body> res;
    http::read(socket, buffer, res);
    EXPECT_EQ(res.body(), kPage);
  }
}

// A plain HTTP server that answers without the host's mark.
class ForeignServer {
 public:
  explicit ForeignServer(std::uint16_t port = 0)
      : acceptor_(ioc_, {asio::ip::make_address_v4("127.0.0.1"), port}) {
    thread_ = std::thread([this] {
      for (;;) {
        tcp::socket s(ioc_);
        beast::error_code ec;
        acceptor_.accept(s, ec);
        if (ec || stop_) return;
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

 private:
  asio::io_context ioc_;
  tcp::acceptor acceptor_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(Probe, ForeignServerIsNotTakenForTheHost) {
  ForeignServer other;
  EXPECT_FALSE(host::answersAsHost(other.port()));
}

TEST(Probe, ClosedPortIsNotTheHost) {
  std::uint16_t port;
  {
    ForeignServer tmp;
    port = tmp.port();
  }
  EXPECT_FALSE(host::answersAsHost(port));
}

// ---- The real host binary ---------------------------------------------------

struct HostProcess {
  pid_t pid = -1;
  std::string address;  // the first line it prints
  int exitStatus = -1;  // when it has already ended

  explicit HostProcess(std::uint16_t firstPort) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> env = {"TOVRELIN_PORT=" + std::to_string(firstPort), "TOVRELIN_NO_BROWSER=1"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(HOST_BINARY), nullptr};
    posix_spawn(&pid, HOST_BINARY, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') address += c;
    close(fds[0]);
  }
  bool ended() {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      pid = -1;
    }
    return pid == -1;
  }
  int waitForExit() {
    for (int i = 0; i < 100 && !ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return exitStatus;
  }
  ~HostProcess() {
    if (pid > 0) {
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

TEST(HostBinary, ForeignProgramOnTheFirstPortMovesItToTheNext) {
  const auto base = freeRange();
  ASSERT_NE(base, 0);
  ForeignServer other(base);
  HostProcess h(base);
  EXPECT_EQ(h.address, url(base + 1));
  EXPECT_FALSE(h.ended());
  EXPECT_EQ(request(base + 1, http::verb::get, "/app").result_int(), 200u);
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

}  // namespace
