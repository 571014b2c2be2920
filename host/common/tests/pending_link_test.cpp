/*
 * Checks with a table of argument lists which one is picked as the deep link, if any.
 */
#include <gtest/gtest.h>

#include "tarnel/host/pending_link.h"

namespace tarnel::host {
namespace {

TEST(PickPendingLink, TakesTheFirstArgumentThatBeginsWithTheScheme) {
  struct Case {
    std::vector<std::string> args;
    std::string link;
  };
  // The bare scheme counts as a link, while a missing slash, capitals or a leading blank rule an
  // argument out. The last row skips two such arguments before its match.
  const std::vector<Case> cases = {
      {{}, ""},
      {{"--verbose", "file.txt"}, ""},
      {{"--x", "tarnel://connect?callback=brinx1%3A%2F%2Fback"},
       "tarnel://connect?callback=brinx1%3A%2F%2Fback"},
      {{"tarnel://first", "tarnel://second"}, "tarnel://first"},
      {{"tarnel://"}, "tarnel://"},
      {{"tarnel:/"}, ""},
      {{"TARNEL://x"}, ""},
      {{" tarnel://x"}, ""},
      {{"", "TARNEL://x", "tarnel://x"}, "tarnel://x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PickPendingLink(c.args), c.link) << ::testing::PrintToString(c.args);
  }
}

}  // namespace
}  // namespace tarnel::host
