// Response bytes as JSON text: UTF-8 as Qt's strict decoder takes it, the byte-order mark and
// blank bodies as the decoded text has them.
#include "net/json_reading.h"

#include <gtest/gtest.h>

#include <QStringDecoder>

namespace tarnel {
namespace {

// What the strict decoder makes of `bytes`: the text as UTF-8, or nothing for an error.
std::optional<QByteArray> decoded(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text.toUtf8();
}

const QByteArray kBytes[] = {
    "", "plain", "\xC3\xA9", "\xC3\x28", "\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF", "\xE0\xA0\x80",
    "\xED\x9F\xBF", "\xED\xA0\x80", "\xED\xBF\xBF", "\xEF\xBF\xBE", "\xEF\xBF\xBF", "\xEF\xB7\x90",
    "\xF0\x8F\xBF\xBF", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",
    "\xFF", "\x80", "\xE2\x82", "a\xF0\x9F\x98", "\xEF\xBB\xBF", "\xEF\xBB\xBF\xEF\xBB\xBFx",
    " \xEF\xBB\xBF", "\xC2\xA0", "\xE3\x80\x80", "\xC2\x85", QByteArray("a\0b", 3),
};

TEST(JsonReading, Utf8AsTheStrictDecoderTakesIt) {
  for (const QByteArray& bytes : kBytes) {
    EXPECT_EQ(isUtf8({bytes.constData(), static_cast<std::size_t>(bytes.size())}), decoded(bytes).has_value())
        << bytes.toHex().constData();
  }
}

TEST(JsonReading, TextAsTheDecoderGivesIt) {
  for (const QByteArray& bytes : kBytes) {
    const std::optional<QByteArray> text = decoded(bytes);
    if (!text) continue;
    const std::optional<std::string_view> read = nonBlankText(bytes);
    const bool blank = QString::fromUtf8(*text).trimmed().isEmpty();
    ASSERT_EQ(read.has_value(), !blank) << bytes.toHex().constData();
    if (read) {
      EXPECT_EQ(QByteArray(read->data(), static_cast<qsizetype>(read->size())), *text) << bytes.toHex().constData();
    }
  }
}

}  // namespace
}  // namespace tarnel
