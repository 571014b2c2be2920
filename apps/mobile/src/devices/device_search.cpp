#include "devices/device_search.h"

#include <iterator>
#include <utility>

namespace tarnel {

namespace {

bool isAscii(QStringView text) {
  for (const QChar c : text) {
    if (c.unicode() >= 0x80) return false;
  }
  return true;
}

// One character as the search sees it; ASCII (nearly every name and every address) needs no
// decomposition.
QString foldedChar(QStringView character) {
  if (character.size() == 1 && character[0].unicode() < 0x80) return character.toString().toLower();
  QString out;
  for (const QChar c : character.toString().normalized(QString::NormalizationForm_D)) {
    if (c.category() != QChar::Mark_NonSpacing) out += c;
  }
  return out.toCaseFolded();
}

}  // namespace

QString searchFolded(QString text) {
  if (isAscii(text)) return std::move(text).toLower();  // in place
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    out += foldedChar(QStringView(text).mid(i, length));
    i += length;
  }
  return out;
}

namespace {

// Typed text never holds control characters; dropping them keeps a query from reaching across
// the line breaks between a device's fields.
QString withoutControls(QString text) {
  text.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
  return text;
}

}  // namespace

DeviceSearch::DeviceSearch(const QString& query)
    : folded_(searchFolded(withoutControls(query).trimmed())), matcher_(folded_) {}

QString DeviceSearch::haystack(const MeshDevice& device) {
  // One line per field, so that a match never spans two of them; built in one allocation, as
  // a long list makes one for every device.
  const QString label = device.systemLabel();
  const QString* fields[] = {&device.name(), &device.ip(), &device.dnsName(), &label, &device.osVersion()};
  qsizetype size = std::size(fields) - 1;
  for (const QString* field : fields) size += field->size();
  QString text;
  text.reserve(size);
  for (const QString* field : fields) {
    if (field != fields[0]) text += u'\n';
    text += *field;
  }
  return searchFolded(std::move(text));
}

bool DeviceSearch::matches(const QString& haystack) const {
  return folded_.isEmpty() || matcher_.indexIn(haystack) >= 0;
}

QString DeviceSearch::highlighted(const QString& text) const {
  // Fold character by character, remembering where each folded character came from, so that
  // a match in the folded text marks the original characters.
  QString folded;
  QList<qsizetype> origin;  // per folded character: index of its original character
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString piece = foldedChar(QStringView(text).mid(i, length));
    folded += piece;
    for (qsizetype k = 0; k < piece.size(); ++k) origin.append(i);
    i += length;
  }
  origin.append(text.size());

  QList<bool> marked(text.size(), false);
  if (!folded_.isEmpty()) {
    for (qsizetype at = folded.indexOf(folded_); at >= 0; at = folded.indexOf(folded_, at + folded_.size())) {
      const qsizetype end = at + folded_.size();
      // The match ends with the last original character that any of its folded ones came from.
      qsizetype last = origin[end - 1];
      while (last + 1 < text.size() && origin[end] > last + 1) ++last;  // a surrogate pair
      for (qsizetype k = origin[at]; k <= last; ++k) marked[k] = true;
    }
  }

  QString out;
  bool bold = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (marked[i] != bold) {
      out += bold ? QStringLiteral("</b>") : QStringLiteral("<b>");
      bold = marked[i];
    }
    out += QString(text[i]).toHtmlEscaped();
  }
  if (bold) out += QStringLiteral("</b>");
  return out;
}

}  // namespace tarnel
