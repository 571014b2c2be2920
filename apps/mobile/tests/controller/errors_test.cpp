// The user text and the diagnostic text of every kind of error.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/errors.h"
#include "controller/home_controller.h"
#include "l10n/l10n.h"

namespace tarnel {
namespace {

// A format error of a derived kind is not "exactly that kind" and takes the later rows.
class DerivedFormatException : public FormatException {
 public:
  using FormatException::FormatException;
};

// Wraps a value as a caught exception would arrive, without a throw and catch in each row. E is
// deduced from the argument, so a DerivedFormatException keeps its own type inside the pointer; a
// parameter of the base type would slice it and the derived rows would test a plain
// FormatException.
template <typename E>
std::exception_ptr error(E value) {
  return std::make_exception_ptr(std::move(value));
}

class ErrorTextTest : public ::testing::Test {
 protected:
  // The language is shared by the tests, and HumanErrorIsLocalised ends with Catalan set. Setting
  // Spanish before each test keeps the expected texts below independent of the order the tests run
  // in.
  void SetUp() override { L::setLang(AppLang::es); }
};

// Many of these texts could match more than one rule, so the table pins which rule wins.
// "Connection refused" becomes the translated sentence when it comes from a NetworkException, but
// stays "E: Connection refused" from a PlatformException, because the native answer is decided
// earlier.
TEST_F(ErrorTextTest, HumanErrorRowsInOrder) {
  const QString noNative = QStringLiteral("VPN nativa no incluida en esta build");
  const QString refused = QStringLiteral("El servidor no escucha en esa URL");
  const QString noAnswer = QStringLiteral("Sin respuesta del servidor");
  const channels::EncodableValue none;

  // The prefix rows fix the order of the cuts. "Error: FormatException: bad" gives "Error: bad" if
  // "FormatException: " goes before "Exception: "; the other way round would leave "Error:
  // Formatbad". In "NetworkException: NetworkException: q" one cut takes the first
  // "NetworkException: ", and the cut for "Exception: " then shortens what is left to "Networkq".
  // The int 42 covers a thrown value that has no message to read; its text stays English though
  // the language is Spanish.
  const struct {
    const char* name;
    // The name is scoped to the struct, so error(...) in the rows still calls the helper template.
    std::exception_ptr error;
    QString text;
  } cases[] = {
      // 1: a format error's message, unchanged, even when it looks like another row.
      {"format", error(FormatException(QStringLiteral("Código: timed out"))),
       QStringLiteral("Código: timed out")},
      // 2: the native side's error answer.
      {"platform", error(PlatformException(QStringLiteral("E_VPN"), QStringLiteral("  no tunnel \t"), none)),
       QStringLiteral("E_VPN: no tunnel")},
      {"platform blank message", error(PlatformException(QStringLiteral("E_VPN"), QStringLiteral(" \n "), none)),
       QStringLiteral("E_VPN")},
      {"platform no message", error(PlatformException(QStringLiteral("E_VPN"), {}, none, false)),
       QStringLiteral("E_VPN")},
      {"platform refused", error(PlatformException(QStringLiteral("E"), QStringLiteral("Connection refused"), none)),
       QStringLiteral("E: Connection refused")},
      // 3: no native handler, recognised by the marker.
      {"missing plugin", error(MissingPluginException(QStringLiteral("status"), QString::fromUtf8(kVpnChannel))),
       noNative},
      {"marker in other text", error(std::runtime_error("x No native implementation for method y")), noNative},
      // 4 and 5: before the type prefixes of 6.
      {"refused", error(NetworkException(QStringLiteral("Connection refused"))), refused},
      {"derived format refused", error(DerivedFormatException(QStringLiteral("FormatException: Connection refused"))), refused},
      {"timed out", error(std::runtime_error("connect: Operation timed out")), noAnswer},
      {"run limit", error(TimeoutException(QStringLiteral("The action timed out after 15 seconds"))), noAnswer},
      {"case-sensitive", error(std::runtime_error("connection REFUSED")), QStringLiteral("connection REFUSED")},
      // 6: the first occurrence of each prefix, in order.
      {"network prefix", error(NetworkException(QStringLiteral("Host not found"))), QStringLiteral("Host not found")},
      {"internal format prefix", error(std::runtime_error("tarnel::FormatException: bad")), QStringLiteral("bad")},
      {"format prefix inside", error(std::runtime_error("Error: FormatException: bad")), QStringLiteral("Error: bad")},
      {"prefix order", error(std::runtime_error("Exception: FormatException: z")), QStringLiteral("z")},
      {"only first occurrence", error(std::runtime_error("NetworkException: NetworkException: q")),
       QStringLiteral("Networkq")},
      {"derived format", error(DerivedFormatException(QStringLiteral("Exception: odd"))), QStringLiteral("odd")},
      {"account api", error(AccountApiException(409, QStringLiteral("Email already used"))),
       QStringLiteral("Email already used")},
      {"account api empty message", error(AccountApiException(503, QString())), QStringLiteral("HTTP 503")},
      {"account switch", error(AccountSwitchException(QStringLiteral("Esta cuenta no tiene una sesión guardada."))),
       QStringLiteral("Esta cuenta no tiene una sesión guardada.")},
      {"not an exception", std::make_exception_ptr(42), QStringLiteral("Unknown error")},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every wrong row, each by
  // its name.
  for (const auto& c : cases) {
    EXPECT_EQ(MeshHomePageState::humanError(c.error), c.text) << c.name;
  }
}

// The same two rules as the "refused" and "timed out" rows, in other languages: the match is on
// the English error text, whatever language the answer is in.
TEST_F(ErrorTextTest, HumanErrorIsLocalised) {
  L::setLang(AppLang::en);
  EXPECT_EQ(MeshHomePageState::humanError(error(NetworkException(QStringLiteral("Connection refused")))),
            QStringLiteral("The server is not listening on that URL"));
  L::setLang(AppLang::ca);
  EXPECT_EQ(MeshHomePageState::humanError(error(std::runtime_error("timed out"))),
            QStringLiteral("Sense resposta del servidor"));
}

TEST_F(ErrorTextTest, ErrorDebugOnlyForNativeErrors) {
  // Written with engine first but expected with code first: the text follows the order of the
  // keys, not of insertion.
  const channels::EncodableValue details = channels::EncodableMap{
      {channels::EncodableValue("engine"), channels::EncodableValue("stopped")},
      {channels::EncodableValue("code"), channels::EncodableValue(std::int32_t{7})}};
  EXPECT_EQ(MeshHomePageState::errorDebug(error(PlatformException(QStringLiteral("E"), QStringLiteral("m"), details))),
            QStringLiteral("{code: 7, engine: stopped}"));
  // Details that are a string are trimmed, unlike the message used in their place below, which
  // keeps its spaces.
  EXPECT_EQ(MeshHomePageState::errorDebug(error(PlatformException(
                QStringLiteral("E"), QStringLiteral("m"), channels::EncodableValue("  trace \n")))),
            QStringLiteral("trace"));
  // Blank or absent details: the message, as it is.
  EXPECT_EQ(MeshHomePageState::errorDebug(error(PlatformException(
                QStringLiteral("E"), QStringLiteral(" m "), channels::EncodableValue("   ")))),
            QStringLiteral(" m "));
  // With neither details nor a message the result is nullopt, not an empty string.
  EXPECT_EQ(MeshHomePageState::errorDebug(error(PlatformException(QStringLiteral("E"), {}, {}, false))),
            std::nullopt);
  // Other kinds give nullopt even though they carry a message; that text is left to humanError.
  EXPECT_EQ(MeshHomePageState::errorDebug(error(NetworkException(QStringLiteral("Connection refused")))),
            std::nullopt);
  EXPECT_EQ(MeshHomePageState::errorDebug(error(FormatException(QStringLiteral("x")))), std::nullopt);
}

}  // namespace
}  // namespace tarnel
