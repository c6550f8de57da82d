// The sync folder interface, spoken to over loopback: the real listener
// serving it in-process on a temporary folder, then the real host binary.
#include "server.h"
#include "sync_interface.h"
#include "sync_request.h"

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

const std::string kSecret(64, '7');
const std::string kSha(64, 'c');
const std::string kPicture = "pictures/" + kSha + ".jpg";

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using Fields = std::map<std::string, std::string>;

// What Chromium sends with a fetch() from the page the host served.
Fields pageFields(std::uint16_t port, http::verb method) {
  Fields f = {{"Sec-Fetch-Site", "same-origin"}, {"Sec-Fetch-Mode", "cors"}, {"X-Tovrelin-Key", kSecret}};
  if (method != http::verb::get) f["Origin"] = "http://127.0.0.1:" + std::to_string(port);
  return f;
}

http::response<http::string_body> send(std::uint16_t port, http::verb method, const std::string& target,
                                       const Fields& fields, const std::string& body = "") {
  asio::io_context ioc;
  tcp::socket socket(ioc);
  socket.connect({asio::ip::make_address_v4("127.0.0.1"), port});
  http::request<http::string_body> req{method, target, 11};
  req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  for (const auto& [name, value] : fields) req.set(name, value);
  req.body() = body;
  if (method == http::verb::post || !body.empty()) req.prepare_payload();
  // A refused body may be cut off by the host's close; its answer came first.
  beast::error_code ec;
  http::write(socket, req, ec);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(64 * 1024 * 1024);
  parser.skip(method == http::verb::head);
  http::read(socket, buffer, parser, ec);
  return parser.release();
}

std::string errorWord(const http::response<http::string_body>& res) {
  const std::string& b = res.body();
  const auto at = b.find("\"error\":\"");
  if (at == std::string::npos) return "<none>";
  return b.substr(at + 9, b.find('"', at + 9) - at - 9);
}

class SyncRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sync-routes-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    folder_ = root_ / "Documents" / "Tovrelin";
    outside_ = root_ / "outside";
    fs::create_directories(outside_);
    std::ofstream(outside_ / "secret.txt") << "secret";
    interface_ = std::make_unique<host::sync::SyncInterface>(kSecret, folder_.string());
    host::Listener* listener = host::Listener::open(0).release();
    ASSERT_NE(listener, nullptr);
    port_ = listener->port();
    // Serves until the process ends; the interface is kept alive with it.
    std::thread([listener, sync = interface_.get()] { listener->serve("<html>", {}, sync); }).detach();
    leaked_.push_back(std::move(interface_));
  }
  void TearDown() override { fs::remove_all(root_); }

  http::response<http::string_body> get(const std::string& target) {
    return send(port_, http::verb::get, target, pageFields(port_, http::verb::get));
  }
  http::response<http::string_body> post(const std::string& target, const std::string& body = "") {
    return send(port_, http::verb::post, target, pageFields(port_, http::verb::post), body);
  }
  void setFolder() { ASSERT_EQ(post("/sync/folder?create=1", folder_.string()).result_int(), 200u); }

  static inline std::vector<std::unique_ptr<host::sync::SyncInterface>> leaked_;
  std::unique_ptr<host::sync::SyncInterface> interface_;
  std::uint16_t port_ = 0;
  fs::path root_, folder_, outside_;
};

TEST_F(SyncRoutes, ThePageSetsTheFolderAndWritesReadsAndRenamesItsFiles) {
  const auto key = get("/sync/key");
  EXPECT_EQ(key.result_int(), 200u);
  EXPECT_EQ(key.body(), "{\"key\":\"" + kSecret + "\"}");
  EXPECT_EQ(key[http::field::cache_control], "no-store");
  EXPECT_EQ(key["Cross-Origin-Resource-Policy"], "same-origin");
  EXPECT_EQ(key[http::field::content_type], "application/json; charset=utf-8");

  EXPECT_EQ(get("/sync/folder").body(), "{\"folder\":null,\"defaultFolder\":\"" + folder_.string() + "\"}");
  EXPECT_EQ(errorWord(get("/sync/list")), "no-folder");
  const auto set = post("/sync/folder?create=1", folder_.string() + "/");
  EXPECT_EQ(set.result_int(), 200u);
  EXPECT_EQ(set.body(), "{\"folder\":\"" + folder_.string() + "\",\"created\":true}");
  EXPECT_TRUE(fs::is_directory(folder_));
  EXPECT_EQ(get("/sync/list").body(), "{\"files\":[],\"others\":[],\"otherCount\":0}");

  EXPECT_EQ(post("/sync/append?name=pc1.changes.jsonl&at=0", "{\"a\":1}\n").body(), "{\"size\":8}");
  EXPECT_EQ(post("/sync/append?name=pc1.changes.jsonl&at=8", "{\"b\":2}\n").body(), "{\"size\":16}");
  // A retried append finds the file moved on and changes nothing.
  const auto again = post("/sync/append?name=pc1.changes.jsonl&at=8", "{\"b\":2}\n");
  EXPECT_EQ(again.result_int(), 409u);
  EXPECT_EQ(again.body(), "{\"error\":\"size-differs\",\"size\":16}");
  EXPECT_EQ(contents(folder_ / "pc1.changes.jsonl"), "{\"a\":1}\n{\"b\":2}\n");

  const auto piece = get("/sync/read?name=pc1.changes.jsonl&from=8");
  EXPECT_EQ(piece.result_int(), 200u);
  EXPECT_EQ(piece.body(), "{\"b\":2}\n");
  EXPECT_EQ(piece["X-Tovrelin-File-Size"], "16");
  EXPECT_EQ(piece[http::field::content_type], "application/octet-stream");
  EXPECT_EQ(get("/sync/read?name=pc1.changes.jsonl&from=16").body(), "");
  const auto beyond = get("/sync/read?name=pc1.changes.jsonl&from=17");
  EXPECT_EQ(beyond.result_int(), 416u);
  EXPECT_EQ(beyond.body(), "{\"error\":\"beyond-end\",\"size\":16}");
  EXPECT_EQ(get("/sync/read?name=pc2.changes.jsonl").result_int(), 404u);

  // A picture and a snapshot are written under temporary names, then renamed.
  const std::string jpeg = std::string("\xff\xd8\xff\xe0", 4) + std::string(3 * 1024 * 1024, '\0');
  EXPECT_EQ(post("/sync/append?name=" + kPicture + ".pc1.tmp&at=0", jpeg).result_int(), 200u);
  EXPECT_EQ(post("/sync/rename?from=" + kPicture + ".pc1.tmp&to=" + kPicture).result_int(), 200u);
  EXPECT_EQ(contents(folder_ / kPicture), jpeg);
  EXPECT_EQ(post("/sync/append?name=pc1.snapshot.json.w.tmp&at=0", "{\"half\":").result_int(), 200u);
  // A write started afresh empties the temporary of an earlier, broken one.
  EXPECT_EQ(post("/sync/append?name=pc1.snapshot.json.w.tmp&at=0", "{\"products\":").body(), "{\"size\":12}");
  EXPECT_EQ(post("/sync/append?name=pc1.snapshot.json.w.tmp&at=12", "[]}").body(), "{\"size\":15}");
  EXPECT_EQ(post("/sync/rename?from=pc1.snapshot.json.w.tmp&to=pc1.snapshot.json").body(),
            "{\"name\":\"pc1.snapshot.json\"}");
  EXPECT_EQ(contents(folder_ / "pc1.snapshot.json"), "{\"products\":[]}");
  EXPECT_EQ(errorWord(post("/sync/rename?from=pc1.snapshot.json.w.tmp&to=pc1.snapshot.json")), "no-such-file");

  std::ofstream(folder_ / "notes.txt") << "mine";
  std::ofstream(folder_ / "pc1.changes.sync-conflict-20240101-120000-ABCDEFG.jsonl") << "x";
  fs::create_directory(folder_ / ".stfolder");
  const auto list = get("/sync/list");
  const std::string body = list.body();
  EXPECT_NE(body.find("{\"name\":\"pc1.changes.jsonl\",\"kind\":\"changes\",\"size\":16,\"modified\":"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("{\"name\":\"pc1.snapshot.json\",\"kind\":\"snapshot\",\"size\":15,"), std::string::npos);
  EXPECT_NE(body.find("{\"name\":\"" + kPicture + "\",\"kind\":\"picture\",\"size\":" + std::to_string(jpeg.size())),
            std::string::npos);
  EXPECT_NE(body.find("\"others\":[\"notes.txt\",\"pc1.changes.sync-conflict-20240101-120000-ABCDEFG.jsonl\"],"
                      "\"otherCount\":2}"),
            std::string::npos)
      << body;
}

TEST_F(SyncRoutes, AnotherSenderIsRefusedAndNothingChanges) {
  setFolder();
  ASSERT_EQ(post("/sync/append?name=pc1.changes.jsonl&at=0", "kept").result_int(), 200u);
  const std::string own = "http://127.0.0.1:" + std::to_string(port_);
  const Fields page = pageFields(port_, http::verb::post);
  const auto with = [&](Fields changes, std::initializer_list<const char*> dropped = {}) {
    Fields f = page;
    for (const auto& [k, v] : changes) f[k] = v;
    for (const char* d : dropped) f.erase(d);
    return f;
  };
  const struct {
    const char* name;
    Fields fields;
    std::string word;
  } cases[] = {
      {"another local page's fetch",
       with({{"Sec-Fetch-Site", "same-site"}, {"Origin", "http://127.0.0.1:8080"}}, {"X-Tovrelin-Key"}),
       "not-same-origin"},
      {"another site's fetch", with({{"Sec-Fetch-Site", "cross-site"}, {"Origin", "https://evil.example"}}),
       "not-same-origin"},
      {"a form post from another page",
       with({{"Sec-Fetch-Site", "same-site"}, {"Sec-Fetch-Mode", "navigate"}, {"Origin", "http://127.0.0.1:8080"},
             {"Content-Type", "application/x-www-form-urlencoded"}},
            {"X-Tovrelin-Key"}),
       "not-same-origin"},
      {"a form post from the page itself", with({{"Sec-Fetch-Mode", "navigate"}}, {"X-Tovrelin-Key"}),
       "not-a-script-request"},
      {"a no-cors fetch", with({{"Sec-Fetch-Site", "same-site"}, {"Sec-Fetch-Mode", "no-cors"}}, {"X-Tovrelin-Key"}),
       "not-same-origin"},
      {"a no-cors fetch of the same origin", with({{"Sec-Fetch-Mode", "no-cors"}}, {"X-Tovrelin-Key"}),
       "not-a-script-request"},
      {"a client without fetch metadata", with({}, {"Sec-Fetch-Site", "Sec-Fetch-Mode"}), "not-same-origin"},
      {"another Origin", with({{"Origin", "http://127.0.0.1:1"}}), "wrong-origin"},
      {"no Origin", with({}, {"Origin"}), "wrong-origin"},
      {"no key", with({}, {"X-Tovrelin-Key"}), "wrong-key"},
      {"a wrong key", with({{"X-Tovrelin-Key", std::string(64, '8')}}), "wrong-key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string target : {"/sync/append?name=pc1.changes.jsonl&at=4", "/sync/folder?create=1"}) {
      const auto res = send(port_, http::verb::post, target, c.fields, outside_.string());
      EXPECT_EQ(res.result_int(), 403u) << target;
      EXPECT_EQ(errorWord(res), c.word) << target;
      EXPECT_EQ(res["X-Frame-Options"], "DENY");
    }
    Fields getFields = c.fields;
    getFields.erase("Content-Type");
    if (c.word == "wrong-origin" && !getFields.count("Origin")) continue;  // a GET may leave it out
    for (const char* target : {"/sync/list", "/sync/read?name=pc1.changes.jsonl"}) {
      const auto res = send(port_, http::verb::get, target, getFields);
      EXPECT_EQ(res.result_int(), 403u) << target;
      EXPECT_EQ(res.body().find("kept"), std::string::npos);
    }
  }
  EXPECT_EQ(contents(folder_ / "pc1.changes.jsonl"), "kept");
  EXPECT_EQ(get("/sync/folder").body().find(outside_.string()), std::string::npos) << "the folder was moved";

  // The key itself goes to the page's origin only.
  Fields other = with({{"Sec-Fetch-Site", "same-site"}, {"Origin", "http://127.0.0.1:8080"}}, {"X-Tovrelin-Key"});
  other.erase("Content-Type");
  const auto key = send(port_, http::verb::get, "/sync/key", other);
  EXPECT_EQ(key.result_int(), 403u);
  EXPECT_EQ(key.body().find(kSecret), std::string::npos);
}

TEST_F(SyncRoutes, NamesOfOtherKindsAndPathsOutOfTheFolderAreRefused) {
  setFolder();
  std::ofstream(folder_ / "notes.txt") << "private";
  std::ofstream(root_ / "Documents" / "x.changes.jsonl") << "beside";
  const struct {
    const char* route;
    std::string query;
    std::string word;
  } cases[] = {
      {"read", "name=../x.changes.jsonl", "bad-name"},
      {"read", "name=%2e%2e%2fx.changes.jsonl", "bad-name"},
      {"read", "name=%252e%252e%252fx.changes.jsonl", "bad-name"},
      {"read", "name=pictures/../../x.changes.jsonl", "bad-name"},
      {"read", "name=" + (root_ / "Documents" / "x.changes.jsonl").string(), "bad-name"},
      {"read", "name=..%5cx.changes.jsonl", "bad-name"},
      {"read", "name=notes.txt", "bad-name"},
      {"read", "name=pc1.changes.sync-conflict-20240101-120000-ABCDEFG.jsonl", "bad-name"},
      {"read", "name=PC1.changes.jsonl", "bad-name"},
      {"read", "name=pc1.changes.jsonl%00.txt", "bad-name"},
      {"read", "", "bad-query"},
      {"read", "name=a.changes.jsonl&from=-1", "bad-query"},
      {"read", "name=a.changes.jsonl&name=notes.txt", "bad-query"},
      {"read", "name=a.changes.jsonl&path=/etc", "bad-query"},
      {"append", "name=../x.changes.jsonl&at=6", "bad-name"},
      {"append", "name=notes.txt&at=7", "bad-name"},
      {"append", "name=desktop.ini&at=0", "bad-name"},
      {"append", "name=pc1.changes.jsonl", "bad-query"},
      {"append", "name=pc1.snapshot.json&at=0", "not-appendable"},
      {"append", "name=" + kPicture + "&at=0", "not-appendable"},
      {"rename", "from=pc1.snapshot.json.w.tmp&to=notes.txt", "bad-name"},
      {"rename", "from=pc1.snapshot.json.w.tmp&to=pc2.snapshot.json", "bad-rename"},
      {"rename", "from=pc1.snapshot.json.w.tmp&to=pc1.changes.jsonl", "bad-rename"},
      {"rename", "from=pc1.changes.jsonl&to=pc1.snapshot.json", "bad-rename"},
      {"rename", "from=notes.txt&to=pc1.snapshot.json", "bad-name"},
      {"rename", "from=" + kPicture + ".w.tmp&to=pictures/" + std::string(64, 'd') + ".jpg", "bad-rename"},
      {"rename", "from=pc1.snapshot.json.w.tmp", "bad-query"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.route) + "?" + c.query);
    const std::string target = std::string("/sync/") + c.route + "?" + c.query;
    const auto res = c.route == std::string("read") ? get(target) : post(target, "x");
    EXPECT_EQ(res.result_int(), 400u);
    EXPECT_EQ(errorWord(res), c.word);
  }
  EXPECT_EQ(contents(folder_ / "notes.txt"), "private");
  EXPECT_EQ(contents(root_ / "Documents" / "x.changes.jsonl"), "beside");
  EXPECT_FALSE(fs::exists(folder_ / "pc1.snapshot.json"));
}

TEST_F(SyncRoutes, LinksThatLeadOutOfTheFolderAreRefused) {
  setFolder();
  fs::create_symlink(outside_ / "secret.txt", folder_ / "pc2.changes.jsonl");
  fs::create_symlink(outside_ / "secret.txt", folder_ / "pc2.snapshot.json.w.tmp");
  EXPECT_EQ(errorWord(get("/sync/read?name=pc2.changes.jsonl")), "link");
  EXPECT_EQ(errorWord(post("/sync/append?name=pc2.changes.jsonl&at=6", "more")), "link");
  EXPECT_EQ(errorWord(post("/sync/append?name=pc2.snapshot.json.w.tmp&at=0", "over")), "link");
  EXPECT_EQ(errorWord(post("/sync/rename?from=pc2.snapshot.json.w.tmp&to=pc2.snapshot.json")), "link");
  // The pictures' folder leading elsewhere.
  fs::create_directory_symlink(outside_, folder_ / "pictures");
  EXPECT_EQ(errorWord(post("/sync/append?name=" + kPicture + ".w.tmp&at=0", "jpeg")), "link");
  std::ofstream(outside_ / (kSha + ".jpg")) << "outside picture";
  EXPECT_EQ(errorWord(get("/sync/read?name=" + kPicture)), "link");
  for (const auto& e : fs::directory_iterator(outside_)) EXPECT_NE(e.path().extension(), ".tmp");
  EXPECT_EQ(contents(outside_ / "secret.txt"), "secret");
  const auto list = get("/sync/list").body();
  EXPECT_NE(list.find("\"files\":[]"), std::string::npos) << list;
  EXPECT_NE(list.find("\"others\":[\"pc2.changes.jsonl\",\"pc2.snapshot.json.w.tmp\",\"pictures\"]"),
            std::string::npos)
      << list;
}

TEST_F(SyncRoutes, BodiesAreBoundedByTheirRoute) {
  setFolder();
  const std::string most(host::sync::kMaxAppendBytes, 'b');
  EXPECT_EQ(post("/sync/append?name=pc1.changes.jsonl&at=0", most).result_int(), 200u);
  const auto over = post("/sync/append?name=pc1.changes.jsonl&at=" + std::to_string(most.size()), most + "b");
  EXPECT_EQ(over.result_int(), 413u);
  EXPECT_EQ(fs::file_size(folder_ / "pc1.changes.jsonl"), most.size());
  // The file is read in pieces of the read bound.
  ASSERT_EQ(post("/sync/append?name=pc1.changes.jsonl&at=" + std::to_string(most.size()), "tail").result_int(), 200u);
  EXPECT_EQ(get("/sync/read?name=pc1.changes.jsonl").body().size(), host::sync::kMaxReadBytes);
  EXPECT_EQ(get("/sync/read?name=pc1.changes.jsonl&from=" + std::to_string(most.size())).body(), "tail");

  EXPECT_EQ(post("/sync/folder", std::string(4097, '/')).result_int(), 413u);
  EXPECT_EQ(post("/sync/rename?from=pc1.snapshot.json.w.tmp&to=pc1.snapshot.json", "x").result_int(), 413u);
  EXPECT_EQ(send(port_, http::verb::get, "/sync/list", pageFields(port_, http::verb::get), "x").result_int(), 413u);
  // Every other route keeps its bound of 64 KB.
  EXPECT_EQ(send(port_, http::verb::post, "/app", {}, std::string(64 * 1024 + 1, 'a')).result_int(), 413u);
  EXPECT_EQ(send(port_, http::verb::post, "/app", {}, std::string(64 * 1024, 'a')).result_int(), 405u);
  EXPECT_EQ(send(port_, http::verb::post, "/other", {}, std::string(1024 * 1024, 'a')).result_int(), 413u);
}

// A hostile head with a large body is answered at once; its body is never
// waited for.
TEST_F(SyncRoutes, ARefusedHeadIsAnsweredBeforeItsBody) {
  setFolder();
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port_);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const std::string head = "POST /sync/append?name=pc1.changes.jsonl&at=0 HTTP/1.1\r\nHost: 127.0.0.1:" +
                           std::to_string(port_) +
                           "\r\nSec-Fetch-Site: same-origin\r\nSec-Fetch-Mode: cors\r\nOrigin: http://127.0.0.1:" +
                           std::to_string(port_) + "\r\nX-Tovrelin-Key: wrong\r\nContent-Length: 8000000\r\n\r\n";
  ASSERT_EQ(::send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
  pollfd p{fd, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 3000), 1) << "no answer without the body";
  char answer[2048];
  const ssize_t n = recv(fd, answer, sizeof answer, 0);
  close(fd);
  ASSERT_GT(n, 0);
  const std::string text(answer, static_cast<std::size_t>(n));
  EXPECT_EQ(text.rfind("HTTP/1.1 403", 0), 0u) << text;
  EXPECT_NE(text.find("wrong-key"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder_ / "pc1.changes.jsonl"));
}

TEST_F(SyncRoutes, MethodsRoutesAndHostsAreChecked) {
  const Fields getFields = pageFields(port_, http::verb::get);
  const Fields postFields = pageFields(port_, http::verb::post);
  const struct {
    http::verb method;
    const char* target;
    unsigned status;
    const char* allow;
  } cases[] = {
      {http::verb::get, "/sync/append?name=pc1.changes.jsonl&at=0", 405, "POST"},
      {http::verb::put, "/sync/append?name=pc1.changes.jsonl&at=0", 405, "POST"},
      {http::verb::delete_, "/sync/read?name=pc1.changes.jsonl", 405, "GET"},
      {http::verb::post, "/sync/list", 405, "GET"},
      {http::verb::patch, "/sync/folder", 405, "GET, POST"},
      {http::verb::head, "/sync/key", 405, "GET"},
      {http::verb::get, "/sync/delete?name=pc1.changes.jsonl", 404, ""},
      {http::verb::get, "/sync", 404, ""},
      {http::verb::get, "/sync/", 404, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(http::to_string(c.method)) + " " + c.target);
    const auto res = send(port_, c.method, c.target, c.method == http::verb::get ? getFields : postFields);
    EXPECT_EQ(res.result_int(), c.status);
    EXPECT_EQ(res[http::field::allow], c.allow);
    if (c.method == http::verb::head) EXPECT_TRUE(res.body().empty());
  }
  // Another site's name for this address gets nothing, body or not.
  Fields rebound = postFields;
  rebound["Host"] = "evil.example:" + std::to_string(port_);
  EXPECT_EQ(send(port_, http::verb::post, "/sync/folder?create=1", rebound, outside_.string()).result_int(), 421u);
  EXPECT_EQ(send(port_, http::verb::get, "/sync/key", rebound).result_int(), 421u);
  // Outside the interface, the host answers as it always has.
  EXPECT_EQ(send(port_, http::verb::post, "/app", postFields).result_int(), 405u);
  EXPECT_EQ(send(port_, http::verb::get, "/syncx", getFields).result_int(), 302u);
}

TEST_F(SyncRoutes, TheFolderIsTakenOnlyAsAWholeAbsolutePath) {
  EXPECT_EQ(errorWord(post("/sync/folder?create=1", "Documents/Tovrelin")), "bad-path");
  EXPECT_EQ(errorWord(post("/sync/folder?create=1", folder_.string() + "/../../outside")), "bad-path");
  EXPECT_EQ(errorWord(post("/sync/folder?create=1", "")), "bad-path");
  EXPECT_EQ(errorWord(post("/sync/folder?create=yes", folder_.string())), "bad-query");
  EXPECT_EQ(errorWord(post("/sync/folder", folder_.string())), "no-such-folder");
  EXPECT_FALSE(fs::exists(folder_));
  EXPECT_EQ(errorWord(post("/sync/folder?create=1", (outside_ / "secret.txt").string())), "not-a-folder");
  EXPECT_EQ(post("/sync/folder?create=0", outside_.string()).body(),
            "{\"folder\":\"" + outside_.string() + "\",\"created\":false}");
  // A Persian folder name goes through whole.
  const fs::path persian = root_ / "\xd9\xbe\xd9\x88\xd8\xb4\xd9\x87";  // پوشه
  EXPECT_EQ(post("/sync/folder?create=1", persian.string()).result_int(), 200u);
  EXPECT_TRUE(fs::is_directory(persian));
  EXPECT_EQ(post("/sync/append?name=pc1.changes.jsonl&at=0", "x").result_int(), 200u);
  EXPECT_TRUE(fs::exists(persian / "pc1.changes.jsonl"));
  // A folder that went away (a share, a drive) is reported, not made again.
  fs::remove_all(persian);
  EXPECT_EQ(get("/sync/list").result_int(), 503u);
  EXPECT_EQ(errorWord(post("/sync/append?name=pc1.changes.jsonl&at=0", "x")), "folder-unreachable");
  EXPECT_FALSE(fs::exists(persian));
}

// ---- The real host binary ---------------------------------------------------

struct HostRun {
  pid_t pid = -1;
  std::uint16_t port = 0;
  explicit HostRun(const std::string& home) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> env = {"TOVRELIN_PORT=0", "TOVRELIN_NO_BROWSER=1", "HOME=" + home};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(HOST_BINARY), nullptr};
    posix_spawn(&pid, HOST_BINARY, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string line;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    close(fds[0]);
    if (line.rfind("http://127.0.0.1:", 0) == 0) port = static_cast<std::uint16_t>(std::stoi(line.substr(17)));
  }
  ~HostRun() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

TEST(SyncHostBinary, EachStartGivesItsPageANewKeyAndKeepsNoFiles) {
  char pattern[] = "/tmp/sync-home-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path home = pattern;
  std::string keys[2];
  for (auto& key : keys) {
    HostRun run(home.string());
    ASSERT_NE(run.port, 0);
    const Fields asking = {{"Sec-Fetch-Site", "same-origin"}, {"Sec-Fetch-Mode", "cors"}};
    const auto res = send(run.port, http::verb::get, "/sync/key", asking);
    ASSERT_EQ(res.result_int(), 200u);
    key = res.body();
    ASSERT_EQ(key.size(), std::string("{\"key\":\"\"}").size() + 64) << key;
    Fields withKey = asking;
    withKey["X-Tovrelin-Key"] = key.substr(8, 64);
    EXPECT_EQ(send(run.port, http::verb::get, "/sync/folder", withKey).body(),
              "{\"folder\":null,\"defaultFolder\":\"" + (home / "Documents" / "Tovrelin").string() + "\"}");
  }
  EXPECT_NE(keys[0], keys[1]);
  EXPECT_TRUE(fs::is_empty(home)) << "the host made files of its own";
  fs::remove_all(home);
}

}  // namespace
