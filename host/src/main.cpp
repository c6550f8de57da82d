// The application host: serves the price-list page on the loopback address
// and opens the browser at it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>

#include "address_policy.h"
#include "browser.h"
#include "embedded_files.h"
#include "probe.h"
#include "server.h"
#include "startup_check.h"
#include "sync_start.h"

namespace {
constexpr int kCannotListen = 2;
constexpr int kCannotServe = 3;

// Three asks of a silent occupant take about five seconds; a port that stays
// silent is asked on for the rest of the patience the address policy gives.
constexpr std::chrono::milliseconds kAskTimeout{1500};
constexpr std::chrono::milliseconds kPauseBetweenAsks{250};

bool browserWanted() {
  // Tests start many hosts; they ask for no browser.
  const char* v = std::getenv("TOVRELIN_NO_BROWSER");
  return !(v && *v && std::string(v) != "0");
}

int sayWhy(const std::string& line, int status) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  return status;
}

void announce(std::uint16_t port) {
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  std::printf("%s\n", url.c_str());
  std::fflush(stdout);
  if (browserWanted()) host::openBrowser(url);
}

int run() {
  if (const auto why = host::cannotServe(host::freeDescriptors(host::kDescriptorsToServe), host::threadCanStart()))
    return sayWhy(*why, kCannotServe);

  const auto page = embedded::find("web/index.html").value_or(std::string_view{});

  std::unique_ptr<host::Listener> listener;
  const auto started = std::chrono::steady_clock::now();
  const auto choice = host::chooseAddress(
      host::candidatePorts(std::getenv("TOVRELIN_PORT")),
      [&](std::uint16_t port) -> std::optional<std::uint16_t> {
        listener = host::Listener::open(port);
        if (!listener) return std::nullopt;
        return listener->port();
      },
      [](std::uint16_t port) { return host::askOccupant(port, kAskTimeout); },
      [] { std::this_thread::sleep_for(kPauseBetweenAsks); },
      [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
      });

  switch (choice.kind) {
    case host::AddressChoice::Kind::CannotListen:
      return sayWhy("Tovrelin cannot start: it could not listen on any port of 127.0.0.1.", kCannotListen);
    case host::AddressChoice::Kind::AlreadyRunning:
      announce(choice.port);
      return 0;
    case host::AddressChoice::Kind::Listening: {
      const auto folderInterface = host::sync::startSyncInterface();
      announce(choice.port);
      listener->serve(page, {}, folderInterface.get());
      return 1;
    }
  }
  return 1;
}
}  // namespace

int main() {
  try {
    return run();
  } catch (const std::exception& e) {
    // Resources that ran out after the check above: a line, not an abort.
    return sayWhy(std::string("Tovrelin stopped: ") + e.what(), kCannotServe);
  }
}
