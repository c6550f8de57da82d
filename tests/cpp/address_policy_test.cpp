#include "address_policy.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Kind = host::AddressChoice::Kind;

// A fake network: ports taken by this host, ports taken by other programs.
struct FakeNet {
  std::set<std::uint16_t> ours, foreign;
  bool anyPortFree = true;
  std::vector<std::uint16_t> bindAttempts;

  host::AddressChoice choose(const std::vector<std::uint16_t>& candidates) {
    return host::chooseAddress(
        candidates,
        [&](std::uint16_t p) -> std::optional<std::uint16_t> {
          bindAttempts.push_back(p);
          if (p == 0) return anyPortFree ? std::optional<std::uint16_t>(40001) : std::nullopt;
          if (ours.count(p) || foreign.count(p)) return std::nullopt;
          return p;
        },
        [&](std::uint16_t p) { return ours.count(p) > 0; });
  }
};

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
}

TEST(AddressPolicy, SecondStartPointsAtTheFirst) {
  FakeNet net;
  net.ours = {host::kFirstPort};
  const auto c = net.choose(host::candidatePorts(nullptr));
  EXPECT_EQ(c.kind, Kind::AlreadyRunning);
  EXPECT_EQ(c.port, host::kFirstPort);
}

TEST(AddressPolicy, ForeignProgramMovesItToTheNextPort) {
  FakeNet net;
  net.foreign = {host::kFirstPort, host::kFirstPort + 1};
  const auto c = net.choose(host::candidatePorts(nullptr));
  EXPECT_EQ(c.kind, Kind::Listening);
  EXPECT_EQ(c.port, host::kFirstPort + 2);
}

TEST(AddressPolicy, OurCopyBehindAForeignPortIsFound) {
  FakeNet net;
  net.foreign = {host::kFirstPort};
  net.ours = {host::kFirstPort + 1};
  const auto c = net.choose(host::candidatePorts(nullptr));
  EXPECT_EQ(c.kind, Kind::AlreadyRunning);
  EXPECT_EQ(c.port, host::kFirstPort + 1);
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
