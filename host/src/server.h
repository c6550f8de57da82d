// The HTTP side of the host: a loopback listener that serves each connection
// on a thread of its own, within time-outs and a cap.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace host {

namespace sync {
class SyncInterface;
}

// The header that marks every answer of this host, so that a second start
// can tell its own kind from another program on the same port.
constexpr std::string_view kMarkHeader = "X-Tovrelin-Host";
constexpr std::string_view kMarkValue = "1";

// What a client may take of the host. Tests shorten the time-outs.
struct Limits {
  // For the request head, from the connection's opening or from the first
  // byte of a further request on a kept connection.
  std::chrono::milliseconds head{10000};
  // For the request body, from the end of its head.
  std::chrono::milliseconds body{10000};
  // For a kept connection between two requests, and for a client to take
  // its answer.
  std::chrono::milliseconds idle{30000};
  // The host takes no bodies; forms and uploads never reach it.
  std::size_t maxBodyBytes = 64 * 1024;
  // Open connections at one time. A connection beyond it closes the one that
  // has waited longest for its client, so a fresh request is always served.
  std::size_t maxConnections = 256;
};

class Listener {
 public:
  // Binds 127.0.0.1:port exclusively and listens; nothing on failure.
  static std::unique_ptr<Listener> open(std::uint16_t port);
  virtual ~Listener() = default;
  virtual std::uint16_t port() const = 0;
  // Serves the route table, accepting on the calling thread; returns only
  // when accepting fails for good. A connection that fails (time-out, bad
  // request, no memory, no thread to serve it) is closed alone. With `sync`,
  // the paths under /sync/ are its interface.
  virtual void serve(std::string_view page, const Limits& limits = {}, sync::SyncInterface* sync = nullptr) = 0;
};

}  // namespace host
