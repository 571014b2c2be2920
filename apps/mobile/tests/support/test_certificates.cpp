/*
 * Makes keys and self-signed certificates by running openssl commands through /bin/sh in a
 * temporary directory, then reads the resulting files back as bytes. Key and certificate creation
 * both go through one shell helper, which aborts the program on failure, so callers get complete
 * results and have no errors to check. One counter numbers the key files and the certificate
 * directories, so nothing made by the same factory overwrites an earlier result.
 */
#include "support/test_certificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <cstdlib>

namespace tarnel::testing {

namespace {

// Aborting rather than returning lets callers go straight on after a check; the message goes to
// stderr first.
[[noreturn]] void die(const QString& what) {
  std::fprintf(stderr, "test certificates: %s\n", qPrintable(what));
  std::abort();
}

// A self-signing `openssl ca` set-up: it writes version 1 certificates unless an extension
// section is named, and takes any start and end dates.
constexpr const char kCaConfig[] = R"([ca]
default_ca = local
[local]
database = index.txt
new_certs_dir = .
serial = serial
default_md = sha256
policy = any
unique_subject = no
[any]
commonName = supplied
[v3]
basicConstraints = CA:FALSE
subjectKeyIdentifier = hash
)";

}  // namespace

// QSslKey has to be told the algorithm, so type must match what the PEM holds; a mismatch gives a
// null key and ends the program here.
QSslKey TestKey::sslKey() const {
  QSslKey key(pem, type == KeyType::Rsa ? QSsl::Rsa : QSsl::Ec, QSsl::Pem);
  if (key.isNull()) die(QStringLiteral("Qt could not load the test key"));
  return key;
}

CertificateFactory::CertificateFactory() {
  if (!dir_.isValid()) die(QStringLiteral("no temporary directory"));
}

// With -e the shell stops at the first failing command, so a script cannot succeed on a half-done
// job. In a pipeline just the last command's status counts. Blocks for up to 60 seconds.
QByteArray CertificateFactory::shell(const QString& script) {
  QProcess process;
  process.setWorkingDirectory(dir_.path());
  process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-ec"), script});
  if (!process.waitForFinished(60000) || process.exitCode() != 0) {
    die(script + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAllStandardError()));
  }
  return process.readAllStandardOutput();
}

TestKey CertificateFactory::makeKey(KeyType type) {
  const QString name = QStringLiteral("key%1.pem").arg(++counter_);
  const QString algorithm = type == KeyType::Rsa
                                ? QStringLiteral("-algorithm RSA -pkeyopt rsa_keygen_bits:2048")
                                : QStringLiteral("-algorithm EC -pkeyopt ec_paramgen_curve:prime256v1");
  shell(QStringLiteral("openssl genpkey %1 -out %2").arg(algorithm, name));
  TestKey key;
  key.type = type;
  key.pem = shell(QStringLiteral("cat %1").arg(name));
  key.spkiDer = shell(QStringLiteral("openssl pkey -in %1 -pubout -outform DER").arg(name));
  // sha256sum prints 64 hex digits, then spaces and a file name; keeping the first 64 characters
  // leaves the digest, so the pin is 7 + 64 = 71 characters long.
  const QByteArray sum = shell(QStringLiteral("openssl pkey -in %1 -pubout -outform DER | sha256sum").arg(name));
  key.pin = QStringLiteral("sha256:") + QString::fromLatin1(sum.left(64));
  return key;
}

// Each certificate gets its own directory with a fresh CA database, so earlier ones with the same
// subject or serial cannot make openssl refuse.
TestCertificate CertificateFactory::selfSigned(const TestKey& key, const CertificateOptions& options) {
  const QString sub = QStringLiteral("cert%1").arg(++counter_);
  QDir(dir_.path()).mkpath(sub);
  const QString root = dir_.path() + QLatin1Char('/') + sub;
  const auto write = [&](const QString& file, const QByteArray& data) {
    QFile out(root + QLatin1Char('/') + file);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size()) die(file);
  };
  write(QStringLiteral("ca.cnf"), kCaConfig);
  write(QStringLiteral("index.txt"), {});
  // openssl reads this file as hexadecimal, so every certificate made here has serial 0x1000,
  // which is 4096.
  write(QStringLiteral("serial"), "1000\n");
  write(QStringLiteral("key.pem"), key.pem);

  // Fixed dates in the past keep the certificate expired whatever the clock of the machine says;
  // the other case starts now and lasts 30 days.
  const QString dates = options.expired
                            ? QStringLiteral("-startdate 20200101000000Z -enddate 20200201000000Z")
                            : QStringLiteral("-days 30");
  const QString extensions = options.version3 ? QStringLiteral("-extensions v3") : QString();
  // The configuration names its files relative to the current directory, hence the cd. The
  // multi-argument arg() fills all the places in one pass, so a percent sign in a name is not
  // taken for another place.
  shell(QStringLiteral("cd %1 && openssl req -new -key key.pem -subj /CN=%2 -out req.csr && "
                       "openssl ca -batch -notext -config ca.cnf -selfsign -keyfile key.pem "
                       "-in req.csr %3 %4 -out cert.pem 2>/dev/null")
            .arg(sub, options.commonName, dates, extensions));
  TestCertificate certificate;
  certificate.pem = shell(QStringLiteral("cat %1/cert.pem").arg(sub));
  certificate.der = shell(QStringLiteral("openssl x509 -in %1/cert.pem -outform DER").arg(sub));
  return certificate;
}

}  // namespace tarnel::testing
