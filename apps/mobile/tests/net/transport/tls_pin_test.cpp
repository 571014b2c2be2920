// Pin settings, endpoint checks and the DER walk, against keys and certificates made by openssl.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "support/test_certificates.h"
#include "net/tls_pin.h"

namespace tarnel {
namespace {

using detail::Element;
using testing::CertificateFactory;
using testing::CertificateOptions;
using testing::KeyType;
using testing::TestKey;

const QString kDigits = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
const QString kPin = QStringLiteral("sha256:") + kDigits;
const QString kOtherPin = QStringLiteral("sha256:") + QString(64, QLatin1Char('e'));

struct PinCase {
  const char* name;
  QString setting;
  std::optional<QStringList> pins;
};

TEST(NormalizePins, Table) {
  const QString upper = QStringLiteral("sha256:") + kDigits.toUpper();
  const QChar nbsp(0x00A0), ideographic(0x3000), lineSeparator(0x2028);
  const std::vector<PinCase> cases = {
      {"upper-case digits become lower case", upper, QStringList{kPin}},
      {"prefix in capitals", QStringLiteral("SHA256:") + kDigits, std::nullopt},
      {"63 digits", kPin.chopped(1), std::nullopt},
      {"65 digits", kPin + QLatin1Char('0'), std::nullopt},
      {"a g among the digits", kPin.left(20) + QLatin1Char('g') + kPin.mid(21), std::nullopt},
      {"base64", QStringLiteral("sha256:ASNFZ4mrze8BI0VniavN7wEjRWeJq83vASNFZ4mrze8="), std::nullopt},
      {"same digest twice across separators",
       QStringLiteral(" ") + upper + QStringLiteral(",  ") + kPin + QStringLiteral("\n"), QStringList{kPin}},
      {"unicode spaces separate", kPin + nbsp + kOtherPin + ideographic + lineSeparator + kPin,
       QStringList{kPin, kOtherPin}},
      {"order of first appearance", kOtherPin + QStringLiteral("\t") + kPin, QStringList{kOtherPin, kPin}},
      {"one bad piece spoils the setting", kPin + QStringLiteral(",word"), std::nullopt},
      {"empty", QString(), std::nullopt},
      {"only separators", QStringLiteral(" , ,\t"), std::nullopt},
  };
  for (const PinCase& c : cases) {
    EXPECT_EQ(normalizePins(c.setting), c.pins) << c.name;
  }
}

TEST(NormalizePin, TrimsAndRefusesWhatIsNotOnePin) {
  EXPECT_EQ(normalizePin(QStringLiteral("\t ") + kPin + QChar(0x00A0)), kPin);
  EXPECT_EQ(normalizePin(kPin + QStringLiteral(" ") + kPin), std::nullopt);
  EXPECT_EQ(normalizePin(QStringLiteral("sha256:")), std::nullopt);
}

TEST(CreatePinnedHttpClient, NeedsAValidPin) {
  try {
    createPinnedHttpClient(QStringLiteral(" , "));
    FAIL() << "no error";
  } catch (const FormatException& error) {
    EXPECT_EQ(error.message(), QStringLiteral("A valid TLS SPKI pin is required"));
  }
  EXPECT_EQ(createPinnedHttpClient(kPin + QStringLiteral(" ") + kOtherPin).pins(),
            (QStringList{kPin, kOtherPin}));
}

TEST(RequireHttpsEndpoint, Table) {
  const struct {
    const char* text;
    bool accepted;
  } cases[] = {
      {"https://accounts.tarnel.example:8443", true},
      {"  HTTPS://accounts.tarnel.example:8443/some/path?q=1  ", true},
      {"https://127.0.0.1", true},
      {"https://user:secret@accounts.tarnel.example", false},
      {"https://user@accounts.tarnel.example", false},
      {"http://accounts.tarnel.example", false},
      {"https://", false},
      {"https:///path", false},
      {"https:accounts.tarnel.example", false},
      {"accounts.tarnel.example:8443", false},
      {"", false},
  };
  for (const auto& c : cases) {
    bool accepted = true;
    try {
      requireHttpsEndpoint(QString::fromUtf8(c.text));
    } catch (const FormatException& error) {
      EXPECT_EQ(error.message(), QStringLiteral("A valid HTTPS endpoint is required"));
      accepted = false;
    }
    EXPECT_EQ(accepted, c.accepted) << c.text;
  }
  EXPECT_EQ(requireHttpsEndpoint(QStringLiteral("HTTPS://Example.org:8443")).port(), 8443);
}

QByteArray bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(static_cast<char>(v));
  return out;
}

TEST(ReadElement, Lengths) {
  const struct {
    const char* name;
    QByteArray input;
    qsizetype offset;
    std::optional<Element> element;
  } cases[] = {
      {"short form", bytes({0x04, 0x01, 0xAA}), 0, Element{0x04, 2, 1}},
      {"empty content", bytes({0x05, 0x00}), 0, Element{0x05, 2, 0}},
      {"at an offset", bytes({0xFF, 0x02, 0x01, 0x07}), 1, Element{0x02, 3, 1}},
      {"long form, 1 byte", bytes({0x04, 0x81, 0x01, 0xAA}), 0, Element{0x04, 3, 1}},
      {"long form, 2 bytes", bytes({0x04, 0x82, 0x00, 0x01, 0xAA}), 0, Element{0x04, 4, 1}},
      {"long form, 3 bytes", bytes({0x04, 0x83, 0x00, 0x00, 0x01, 0xAA}), 0, Element{0x04, 5, 1}},
      {"long form, 4 bytes", bytes({0x04, 0x84, 0x00, 0x00, 0x00, 0x01, 0xAA}), 0, Element{0x04, 6, 1}},
      {"indefinite form 0x80", bytes({0x30, 0x80, 0x00, 0x00}), 0, std::nullopt},
      {"five length bytes 0x85", bytes({0x04, 0x85, 0, 0, 0, 0, 1, 0xAA}), 0, std::nullopt},
      {"content past the end", bytes({0x04, 0x03, 0xAA}), 0, std::nullopt},
      {"long length past the end", bytes({0x04, 0x84, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA}), 0, std::nullopt},
      {"length bytes past the end", bytes({0x04, 0x82, 0x01}), 0, std::nullopt},
      {"one byte left", bytes({0x04}), 0, std::nullopt},
      {"offset at the end", bytes({0x04, 0x00}), 2, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(detail::readElement(c.input, c.offset), c.element) << c.name;
  }
}

// DER encoding of one element; `lengthBytes` > 0 forces the long form with that many bytes.
QByteArray tlv(int tag, const QByteArray& content, int lengthBytes = 0) {
  QByteArray out(1, static_cast<char>(tag));
  const auto size = static_cast<quint32>(content.size());
  if (lengthBytes == 0 && size < 0x80) {
    out.append(static_cast<char>(size));
  } else {
    const int n = lengthBytes ? lengthBytes : (size > 0xFFFFFF ? 4 : size > 0xFFFF ? 3 : size > 0xFF ? 2 : 1);
    out.append(static_cast<char>(0x80 | n));
    for (int i = n - 1; i >= 0; --i) out.append(static_cast<char>((size >> (8 * i)) & 0xFF));
  }
  return out + content;
}

// The fields of a tbsCertificate before its key, with placeholder content (not examined).
QByteArray fieldsBeforeKey(int lengthBytes = 0) {
  return tlv(0x02, bytes({0x01}), lengthBytes) + tlv(0x30, bytes({0x06, 0x00}), lengthBytes) +
         tlv(0x30, "issuer", lengthBytes) + tlv(0x30, "validity", lengthBytes) +
         tlv(0x30, "subject", lengthBytes);
}

QByteArray certificateAround(const QByteArray& tbsContent, int lengthBytes = 0) {
  return tlv(0x30, tlv(0x30, tbsContent, lengthBytes) + tlv(0x30, bytes({0x06, 0x00})) +
                       tlv(0x03, bytes({0x00, 0x01})),
             lengthBytes);
}

// A tbsCertificate header that declares `declared` content bytes, followed by `content`.
QByteArray tbsDeclaring(qsizetype declared, const QByteArray& content) {
  return tlv(0x30, QByteArray(declared, '\0')).chopped(declared) + content;
}

int firstTbsTag(const QByteArray& der) {
  const auto tbs = detail::readElement(der, detail::readElement(der, 0)->contentOffset);
  return detail::readElement(der, tbs->contentOffset)->tag;
}

class DerFixtures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    factory_ = new CertificateFactory;
    rsa_ = new TestKey(factory_->makeKey(KeyType::Rsa));
    ec_ = new TestKey(factory_->makeKey(KeyType::Ec));
  }
  static void TearDownTestSuite() {
    delete rsa_;
    delete ec_;
    delete factory_;
  }
  static CertificateFactory* factory_;
  static TestKey* rsa_;
  static TestKey* ec_;
};
CertificateFactory* DerFixtures::factory_ = nullptr;
TestKey* DerFixtures::rsa_ = nullptr;
TestKey* DerFixtures::ec_ = nullptr;

TEST_F(DerFixtures, VersionOneAndThreeGiveTheKeysPin) {
  for (const TestKey* key : {rsa_, ec_}) {
    const QByteArray v1 = factory_->selfSigned(*key, CertificateOptions{.version3 = false}).der;
    const QByteArray v3 = factory_->selfSigned(*key, CertificateOptions{.version3 = true}).der;
    EXPECT_EQ(firstTbsTag(v1), 0x02) << "version 1: the serial number comes first";
    EXPECT_EQ(firstTbsTag(v3), 0xA0) << "version 3: the explicit [0] version comes first";
    EXPECT_EQ(pinOfCertificate(v1), key->pin);
    EXPECT_EQ(pinOfCertificate(v3), key->pin);
    EXPECT_EQ(detail::subjectPublicKeyInfo(v3)->toByteArray(), key->spkiDer);
  }
}

TEST_F(DerFixtures, SpkiIsAViewIntoTheInput) {
  const QByteArray der = factory_->selfSigned(*ec_).der;
  const std::optional<QByteArrayView> spki = detail::subjectPublicKeyInfo(der);
  ASSERT_TRUE(spki);
  EXPECT_GE(spki->data(), der.constData());
  EXPECT_LE(spki->data() + spki->size(), der.constData() + der.size());
}

TEST_F(DerFixtures, LongFormLengthsOfOneToFourBytes) {
  for (int lengthBytes = 1; lengthBytes <= 4; ++lengthBytes) {
    const QByteArray version = tlv(0xA0, tlv(0x02, bytes({0x02}), lengthBytes), lengthBytes);
    const QByteArray der = certificateAround(version + fieldsBeforeKey(lengthBytes) + ec_->spkiDer +
                                                 tlv(0xA3, "extensions", lengthBytes),
                                             lengthBytes);
    EXPECT_EQ(pinOfCertificate(der), ec_->pin) << lengthBytes;
  }
}

TEST_F(DerFixtures, MalformedCertificatesGiveNothing) {
  const QByteArray real = factory_->selfSigned(*ec_).der;
  const QByteArray fields = fieldsBeforeKey();
  const QByteArray subject = tlv(0x30, "subject");
  const QByteArray signature = tlv(0x30, bytes({0x06, 0x00})) + tlv(0x03, bytes({0x00, 0x01}));
  // The tbsCertificate's declared end falls inside the subject, or inside the key.
  const QByteArray subjectBeyond =
      tlv(0x30, tbsDeclaring(fields.size() - 2, fields + ec_->spkiDer) + signature);
  const QByteArray keyBeyond =
      tlv(0x30, tbsDeclaring(fields.size() + 10, fields + ec_->spkiDer) + signature);
  const struct {
    const char* name;
    QByteArray der;
  } cases[] = {
      {"cut inside the key", real.left(real.size() / 2)},
      {"cut after the tbsCertificate's header", real.left(8)},
      {"subject beyond the tbsCertificate", subjectBeyond},
      {"key beyond the tbsCertificate", keyBeyond},
      {"outer element not a SEQUENCE", tlv(0x31, real.mid(detail::readElement(real, 0)->contentOffset))},
      {"key not a SEQUENCE", certificateAround(fields + tlv(0x04, "key"))},
      {"too few fields", certificateAround(fields.left(fields.size() - subject.size()))},
      {"indefinite length", bytes({0x30, 0x80, 0x30, 0x80, 0x00, 0x00, 0x00, 0x00})},
      {"empty", QByteArray()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pinOfCertificate(c.der), std::nullopt) << c.name;
    EXPECT_FALSE(detail::matchesAny(c.der, {ec_->pin})) << c.name;
  }
}

TEST_F(DerFixtures, MatchesAnyPinOfTheList) {
  const QByteArray der = factory_->selfSigned(*rsa_).der;
  const QString ownPin = *pinOfCertificate(der);
  EXPECT_TRUE(detail::matchesAny(der, {ownPin}));
  EXPECT_TRUE(detail::matchesAny(der, {kPin, ownPin, kOtherPin}));
  EXPECT_FALSE(detail::matchesAny(der, {kPin, kOtherPin}));
  EXPECT_FALSE(detail::matchesAny(der, {ownPin.chopped(1)}));
  EXPECT_FALSE(detail::matchesAny(der, {ownPin.toUpper()}));
  EXPECT_FALSE(detail::matchesAny(der, {}));
}

}  // namespace
}  // namespace tarnel
