// The HTTP side of the host: a loopback listener, one thread per connection,
// and the probe that recognises another copy of this host on a port.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace host {

// The header that marks every answer of this host, so that a second start
// can tell its own kind from another program on the same port.
constexpr std::string_view kMarkHeader = "X-Tovrelin-Host";
constexpr std::string_view kMarkValue = "1";

class Listener {
 public:
  // Binds 127.0.0.1:port exclusively and listens; nothing on failure.
  static std::unique_ptr<Listener> open(std::uint16_t port);
  virtual ~Listener() = default;
  virtual std::uint16_t port() const = 0;
  // Accepts connections until the listener fails, each served on its own
  // thread with the route table; returns when accepting fails for good.
  virtual void serve(std::string_view page) = 0;
};

// True when the program listening on 127.0.0.1:port answers "/app" as this
// host does, within a short time.
bool answersAsHost(std::uint16_t port);

}  // namespace host
