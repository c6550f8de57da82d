// One client connection of the listener: reads requests within the time-outs,
// answers them from the route table, refuses bad ones with their status.
// Every connection lives on the listener's one thread, so none of this locks.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string_view>

#include "server.h"

namespace host {

class Connection;

// The open connections, least recently active first, so that the listener
// can make room for a fresh one by closing the one that has waited longest.
class ConnectionTable {
 public:
  std::size_t size() const { return open_.size(); }
  // Closes the least recently active connection; false when none is open.
  bool closeLeastRecent();

 private:
  friend class Connection;
  std::list<Connection*> open_;
};

// What every connection of one listener shares.
struct ServingContext {
  std::string_view page;
  std::uint16_t port = 0;  // the one its Host header must name
  Limits limits;
  ConnectionTable table;
};

// Takes on an accepted socket; the connection keeps itself alive through its
// pending operations and closes when it is done or evicted.
void serveConnection(boost::asio::ip::tcp::socket socket, ServingContext& context);

}  // namespace host
