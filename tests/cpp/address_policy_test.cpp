#include "address_policy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

using Kind = host::AddressChoice::Kind;
using host::Occupant;

// A fake network: ports taken by this host, ports taken by other programs,
// occupants that stay silent for a number of asks, ports freed meanwhile.
struct FakeNet {
  std::set<std::uint16_t> ours, foreign;
  std::map<std::uint16_t, int> silentFor;  // asks before the occupant answers
  std::map<std::uint16_t, int> goneAfter;  // asks after which the port is free
  bool anyPortFree = true;
  std::vector<std::uint16_t> bindAttempts, asks;
  int pauses = 0;
  // Time passes only while asking and pausing: a silent occupant holds the
  // ask for its whole time-out, a refused connection ends it at once.
  std::chrono::milliseconds clock{0}, silentAskTakes{1500}, pauseTakes{250};

  int asked(std::uint16_t p) const { return static_cast<int>(std::count(asks.begin(), asks.end(), p)); }

  host::AddressChoice choose(const std::vector<std::uint16_t>& candidates) {
    return host::chooseAddress(
        candidates,
        [&](std::uint16_t p) -> std::optional<std::uint16_t> {
          bindAttempts.push_back(p);
          if (p == 0) return anyPortFree ? std::optional<std::uint16_t>(40001) : std::nullopt;
          if (goneAfter.count(p) && asked(p) >= goneAfter[p]) return p;
          if (ours.count(p) || foreign.count(p) || silentFor.count(p)) return std::nullopt;
          return p;
        },
        [&](std::uint16_t p) {
          asks.push_back(p);
          if (silentFor.count(p) && asked(p) <= silentFor[p]) {
            clock += silentAskTakes;
            return Occupant::Silent;
          }
          return ours.count(p) ? Occupant::ThisHost : Occupant::OtherProgram;
        },
        [&] {
          ++pauses;
          clock += pauseTakes;
        },
        [&] { return clock; });
  }
};

constexpr int kForever = 1000;

TEST(AddressPolicy, CandidatesStartAtTheFixedPort) {
  EXPECT_EQ(host::candidatePorts(nullptr),
            (std::vector<std::uint16_t>{host::kFirstPort, host::kFirstPort + 1, host::kFirstPort + 2,
                                        host::kFirstPort + 3, host::kFirstPort + 4}));
  EXPECT_EQ(host::candidatePorts("")[0], host::kFirstPort);
  EXPECT_EQ(host::candidatePorts("20000")[4], 20004);
  EXPECT_TRUE(host::candidatePorts("0").empty());
  EXPECT_EQ(host::candidatePorts("junk")[0], host::kFirstPort);
  EXPECT_EQ(host::candidatePorts("65535")[0], host::kFirstPort);  // list would run past the last port
  EXPECT_LT(host::kFirstPort + host::kPortCount, 32768);
}

TEST(AddressPolicy, FirstStartTakesTheFirstPort) {
  FakeNet net;
  const auto c = net.choose(host::candidatePorts(nullptr));
  EXPECT_EQ(c.kind, Kind::Listening);
  EXPECT_EQ(c.port, host::kFirstPort);
  EXPECT_TRUE(net.asks.empty());
}

TEST(AddressPolicy, SecondStartPointsAtTheFirst) {
  FakeNet net;
  net.ours = {host::kFirstPort};
  const auto c = net.choose(host::candidatePorts(nullptr));
  EXPECT_EQ(c.kind, Kind::AlreadyRunning);
  EXPECT_EQ(c.port, host::kFirstPort);
}

TEST(AddressPolicy, ForeignProgramMovesItToTheNextPortAtOnce) {
  FakeNet net;
  net.foreign = {host::kFirstPort, host::kFirstPort + 1};
  const auto c = net.choose(host::candidatePorts(nullptr));
  EXPECT_EQ(c.kind, Kind::Listening);
  EXPECT_EQ(c.port, host::kFirstPort + 2);
  EXPECT_EQ(net.asks, (std::vector<std::uint16_t>{host::kFirstPort, host::kFirstPort + 1}));
  EXPECT_EQ(net.pauses, 0);
}

TEST(AddressPolicy, OurCopyBehindAForeignPortIsFound) {
  FakeNet net;
  net.foreign = {host::kFirstPort};
  net.ours = {host::kFirstPort + 1};
  const auto c = net.choose(host::candidatePorts(nullptr));
  EXPECT_EQ(c.kind, Kind::AlreadyRunning);
  EXPECT_EQ(c.port, host::kFirstPort + 1);
}

TEST(AddressPolicy, SilentOccupantIsAskedAgainBeforeThePortIsGivenUp) {
  using namespace std::chrono_literals;
  const std::uint16_t p = host::kFirstPort;
  struct Case {
    const char* name;
    bool ours;
    int silentFor, goneAfter;
    std::chrono::milliseconds askTakes;
    Kind kind;
    std::uint16_t port;
    int asks, pauses;
  } cases[] = {
      // A busy copy of this host keeps its address.
      {"busy host answers the second ask", true, 1, kForever, 1500ms, Kind::AlreadyRunning, p, 2, 1},
      {"busy host answers the third ask", true, host::kOccupantAsks - 1, kForever, 1500ms, Kind::AlreadyRunning, p, 3,
       2},
      {"busy host answers after twelve seconds", true, 7, kForever, 1500ms, Kind::AlreadyRunning, p, 8, 7},
      // An occupant that ends while asked leaves the port to this start.
      {"occupant ends after the first ask", true, kForever, 1, 1500ms, Kind::Listening, p, 1, 1},
      // Right after an upgrade: nothing listens, yet the old copy's closed
      // connections keep the port refused for some seconds.
      {"port refused for twelve seconds", true, kForever, 49, 0ms, Kind::Listening, p, 49, 49},
      // Given up once three asks are made and the patience has passed:
      // 9 asks of 1.5 s with 8 pauses of 0.25 s end at 15.5 s.
      {"silent throughout", true, kForever, kForever, 1500ms, Kind::Listening, p + 1, 9, 8},
      // 61 asks that take no time, 60 pauses: 15 s.
      {"refused throughout", true, kForever, kForever, 0ms, Kind::Listening, p + 1, 61, 60},
      {"foreign program silent at first", false, 1, kForever, 1500ms, Kind::Listening, p + 1, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeNet net;
    net.silentAskTakes = c.askTakes;
    if (c.ours) net.ours = {p};
    net.silentFor[p] = c.silentFor;
    if (c.goneAfter != kForever) net.goneAfter[p] = c.goneAfter;
    const auto choice = net.choose(host::candidatePorts(nullptr));
    EXPECT_EQ(choice.kind, c.kind);
    EXPECT_EQ(choice.port, c.port);
    EXPECT_EQ(net.asked(p), c.asks);
    EXPECT_EQ(net.pauses, c.pauses);
    // The port is tried again after every pause: its occupant may have ended.
    EXPECT_EQ(std::count(net.bindAttempts.begin(), net.bindAttempts.end(), p), c.pauses + 1);
  }
}

TEST(AddressPolicy, PatienceCountsFromTheStartNotPerPort) {
  // The home port used it up; the next silent port gets the three asks only,
  // so a start never waits much longer than the patience in all.
  FakeNet net;
  net.silentFor = {{host::kFirstPort, kForever}, {host::kFirstPort + 1, kForever}};
  const auto c = net.choose(host::candidatePorts(nullptr));
  EXPECT_EQ(c.kind, Kind::Listening);
  EXPECT_EQ(c.port, host::kFirstPort + 2);
  EXPECT_EQ(net.asked(host::kFirstPort), 9);
  EXPECT_EQ(net.asked(host::kFirstPort + 1), host::kOccupantAsks);
}

TEST(AddressPolicy, AllTakenFallsBackToASystemPort) {
  FakeNet net;
  for (auto p : host::candidatePorts(nullptr)) net.foreign.insert(p);
  const auto c = net.choose(host::candidatePorts(nullptr));
  EXPECT_EQ(c.kind, Kind::Listening);
  EXPECT_EQ(c.port, 40001);
  EXPECT_EQ(net.bindAttempts.back(), 0);
}

TEST(AddressPolicy, NothingFreeMeansCannotListen) {
  FakeNet net;
  net.anyPortFree = false;
  for (auto p : host::candidatePorts(nullptr)) net.foreign.insert(p);
  EXPECT_EQ(net.choose(host::candidatePorts(nullptr)).kind, Kind::CannotListen);
}

}  // namespace
