// One client connection, served on a thread of its own: reads requests
// within the time-outs, answers them from the route table, refuses bad ones
// with their status.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string_view>

#include "server.h"
#include "socket_io.h"
#include "sync_interface.h"

namespace host {

// The open connections, least recently active first, so that the listener
// can make room for a fresh one by closing the one that has waited longest
// for its client.
class ConnectionTable {
 public:
  // A connection's place in the table; it outlives its listing.
  struct Entry {
    socket_io::Handle socket{};
    bool listed = false;
    std::list<Entry*>::iterator place;
  };

  std::size_t size();
  void add(Entry& entry);
  // The connection waits for its client again: it becomes the most recent.
  void touch(Entry& entry);
  // Called by the connection before it closes its socket.
  void remove(Entry& entry);
  // Shuts down the least recently active connection, which wakes its thread
  // to close it, and drops it from the table; false when none is open.
  bool closeLeastRecent();

 private:
  std::mutex mutex_;
  std::list<Entry*> open_;
};

// What every connection of one listener shares.
struct ServingContext {
  std::string_view page;
  std::uint16_t port = 0;  // the one its Host header must name
  Limits limits;
  sync::SyncInterface* sync = nullptr;  // the folder interface, when it is served
  ConnectionTable table;
  std::atomic<std::size_t> threads{0};  // serving connections, closed ones included until they end
};

// Serves an accepted socket, listed in the table as `entry`, on the calling
// thread until the connection ends; then takes it off the table and closes
// it. Throws only for lack of memory, after doing the same.
void serveConnection(boost::asio::ip::tcp::socket& socket, ConnectionTable::Entry& entry, ServingContext& context);

}  // namespace host
