#include "startup_check.h"

#include <gtest/gtest.h>

namespace {

TEST(StartupCheck, SaysWhyTheHostCannotServe) {
  const std::string descriptors = "Tovrelin cannot start: free file descriptors: ";
  const std::string thread = "Tovrelin cannot start: the system gives it no thread to serve the page with.";
  struct Case {
    std::size_t freeDescriptors;
    bool threadStarted;
    std::string startsWith;  // empty: the host can serve
  } cases[] = {
      {0, true, descriptors},
      {4, true, descriptors},
      {host::kDescriptorsToServe - 1, true, descriptors},
      {host::kDescriptorsToServe, true, ""},
      {host::kDescriptorsToServe, false, thread},
      {2, false, descriptors},  // the descriptors are named first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.freeDescriptors) + (c.threadStarted ? " with a thread" : " without a thread"));
    const auto why = host::cannotServe(c.freeDescriptors, c.threadStarted);
    if (c.startsWith.empty()) {
      EXPECT_FALSE(why.has_value()) << *why;
      continue;
    }
    ASSERT_TRUE(why.has_value());
    EXPECT_EQ(why->rfind(c.startsWith, 0), 0u) << *why;
    EXPECT_EQ(why->find('\n'), std::string::npos);
  }
  EXPECT_EQ(*host::cannotServe(5, true),
            "Tovrelin cannot start: free file descriptors: 5 of the 16 that serving the page needs (raise the limit, "
            "for example with ulimit -n).");
}

TEST(StartupCheck, CountsDescriptorsUpToTheAskedNumber) {
  EXPECT_EQ(host::freeDescriptors(8), 8u);
  EXPECT_EQ(host::freeDescriptors(0), 0u);
}

}  // namespace
