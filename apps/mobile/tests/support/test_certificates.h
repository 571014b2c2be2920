// Keys and certificates made with the openssl command-line tool for the TLS tests, and their
// pins as `openssl ... | sha256sum` computes them.
#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTemporaryDir>

namespace tarnel::testing {

enum class KeyType { Rsa, Ec };

struct TestKey {
  KeyType type = KeyType::Ec;
  QByteArray pem;        // PKCS#8 private key
  QByteArray spkiDer;    // the public key's SubjectPublicKeyInfo
  QString pin;           // "sha256:" + sha256sum of spkiDer

  QSslKey sslKey() const;
};

struct CertificateOptions {
  QString commonName = QStringLiteral("localhost");
  bool version3 = true;   // false: a version 1 certificate, with no [0] version field
  bool expired = false;   // validity ended years ago
};

struct TestCertificate {
  QByteArray pem;
  QByteArray der;
  QSslCertificate certificate() const { return QSslCertificate(pem, QSsl::Pem); }
};

// Runs `openssl` (or a shell pipeline) in a private directory; failures end the test program.
class CertificateFactory {
 public:
  CertificateFactory();

  TestKey makeKey(KeyType type);
  TestCertificate selfSigned(const TestKey& key, const CertificateOptions& options = {});

  QString path() const { return dir_.path(); }

 private:
  QByteArray shell(const QString& script);
  QTemporaryDir dir_;
  int counter_ = 0;
};

}  // namespace tarnel::testing
