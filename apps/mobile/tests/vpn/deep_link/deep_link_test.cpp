/*
 * Runs ConnectDeepLink::parse over a table of texts and checks two separate results: whether the
 * text counts as a link, and which callback is kept with it. One test body serves every row, and a
 * refused callback must still leave a valid link.
 */
#include <gtest/gtest.h>

#include "vpn/deep_link.h"

namespace tarnel {
namespace {

// A null callback on an accepted row covers both a link without one and a link whose callback is
// dropped.
struct LinkCase {
  const char* text;
  bool isLink;
  const char* callback;  // nullptr: no callback kept
};

class ConnectDeepLinkParse : public testing::TestWithParam<LinkCase> {};

TEST_P(ConnectDeepLinkParse, ReadsTheLinkAndItsCallback) {
  const LinkCase& c = GetParam();
  const auto link = ConnectDeepLink::parse(QString::fromUtf8(c.text));
  // Fatal on a mismatch, so the callback checks below run only when the outcome is the expected
  // one.
  ASSERT_EQ(link.has_value(), c.isLink) << c.text;
  if (!link) return;
  if (c.callback == nullptr) {
    EXPECT_FALSE(link->callbackUrl.has_value()) << c.text;
  } else {
    // Must be fatal, since the next check dereferences the optional.
    ASSERT_TRUE(link->callbackUrl.has_value()) << c.text;
    // The form handed to the native side.
    EXPECT_EQ(link->callbackUrl->toString(QUrl::FullyEncoded).toStdString(), c.callback);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConnectDeepLinkParse,
    testing::Values(
        LinkCase{"tarnel://connect", true, nullptr},
        LinkCase{"  tarnel://connect \n", true, nullptr},
        LinkCase{"TARNEL://CONNECT", true, nullptr},
        LinkCase{"Tarnel://Connect", true, nullptr},
        LinkCase{"tarnel://connect/", true, nullptr},
        LinkCase{"tarnel:///connect", true, nullptr},
        LinkCase{"tarnel:connect", true, nullptr},
        LinkCase{"tarnel://connect#fragment", true, nullptr},
        LinkCase{"tarnel://connect?other=1", true, nullptr},
        LinkCase{"tarnel://connect/now", false, nullptr},
        LinkCase{"tarnel://x/connect", false, nullptr},
        LinkCase{"tarnel:connect%2F", false, nullptr},
        LinkCase{"tarnel:%2Fconnect", false, nullptr},
        LinkCase{"tarnel:%63onnect", true, nullptr},
        LinkCase{"tarnel://", false, nullptr},
        LinkCase{"tarnel://disconnect", false, nullptr},
        LinkCase{"https://connect", false, nullptr},
        LinkCase{"", false, nullptr},
        LinkCase{"connect", false, nullptr},
        // Callbacks: only the companion app's scheme, in any letter case, is kept.
        LinkCase{"tarnel://connect?callback=brinx1%3A%2F%2Fsession%2F42%3Fok%3D1", true,
                 "brinx1://session/42?ok=1"},
        LinkCase{"tarnel://connect?callback=BRINX1://back", true, "brinx1://back"},
        LinkCase{"tarnel://connect?callback=brinx1:done", true, "brinx1:done"},
        LinkCase{"tarnel://connect?callback=https%3A%2F%2Fexample.com", true, nullptr},
        LinkCase{"tarnel://connect?callback=", true, nullptr},
        LinkCase{"tarnel://connect?callback=no-scheme", true, nullptr},
        LinkCase{"tarnel://connect?callback=%25zz", true, nullptr},
        // Escapes: the return URL keeps them (in its encoded form), and a malformed parameter
        // of its own does not void the link.
        LinkCase{"tarnel://connect?callback=brinx1://session/a%20b", true,
                 "brinx1://session/a%20b"},
        LinkCase{"tarnel://connect?callback=brinx1://session/%3Cx%3E", true,
                 "brinx1://session/%3Cx%3E"},
        LinkCase{"tarnel://connect?callback=brinx1%3A%2F%2Fback%2Fa%2520b", true,
                 "brinx1://back/a%20b"},
        LinkCase{"tarnel://connect?callback=brinx1%3A%2F%2Fback%2F100%25", true,
                 "brinx1://back/100%25"},
        LinkCase{"tarnel://connect?x=%zz&callback=brinx1://b", true, "brinx1://b"},
        LinkCase{"tarnel://connect?x=%zz", true, nullptr},
        LinkCase{"tarnel://connect?callback=https://a%20b", true, nullptr}));

}  // namespace
}  // namespace tarnel
