#pragma once
// What each glyph of a PDF's fonts reads as, from the file's character maps: the codes a copy or a
// search of the page gives for it, before any reader's own guesses (some readers turn Arabic's
// joined forms back into letters themselves, others copy them as they are).
#include <QByteArray>
#include <QChar>
#include <QList>
#include <QStringList>

namespace pobitest {

// Every code a glyph of the file maps to, as written ("<0020>", "<06270644>").
inline QList<QByteArray> pdfReadsAs(const QByteArray& pdf) {
  QList<QByteArray> out;
  for (const char* kind : {"bfrange", "bfchar"}) {
    const QByteArray open = QByteArray("begin") + kind, close = QByteArray("end") + kind;
    const int names = QByteArray(kind) == "bfrange" ? 2 : 1;
    for (qsizetype at = pdf.indexOf(open); at >= 0; at = pdf.indexOf(open, at + 1)) {
      const QList<QByteArray> lines = pdf.mid(at + open.size(), pdf.indexOf(close, at) - at - open.size()).split('\n');
      for (const QByteArray& line : lines) {
        const QList<QByteArray> codes = QByteArray(line).replace('[', ' ').replace(']', ' ').simplified().split(' ');
        for (qsizetype i = names; i < codes.size(); ++i) out << codes[i];
      }
    }
  }
  return out;
}

// The streams whose /Length does not end where their data does: past the data and an end of line a
// stream ends with "endstream", or a reader takes it as cut short or running on. Each is named by
// its object ("12 0 obj") and the length it claims. A length may be given in an object of its own.
inline QStringList pdfStreamsOutOfLength(const QByteArray& pdf) {
  QStringList out;
  const auto numberAt = [&pdf](qsizetype at, qsizetype* end = nullptr) {
    while (at < pdf.size() && pdf[at] == ' ') ++at;
    qsizetype to = at;
    while (to < pdf.size() && pdf[to] >= '0' && pdf[to] <= '9') ++to;
    if (end) *end = to;
    return to > at ? pdf.mid(at, to - at).toLongLong() : -1;
  };
  static const QByteArray kOpen = QByteArrayLiteral("stream");
  for (qsizetype at = pdf.indexOf(kOpen); at >= 0; at = pdf.indexOf(kOpen, at + kOpen.size())) {
    if (at >= 3 && pdf.mid(at - 3, 3) == "end") continue;
    qsizetype data = at + kOpen.size();
    if (pdf.mid(data, 2) == "\r\n") data += 2;
    else if (pdf.mid(data, 1) == "\n") data += 1;
    else continue;
    const qsizetype object = pdf.lastIndexOf(" obj", at);
    const qsizetype named = object < 0 ? 0 : pdf.lastIndexOf('\n', object) + 1;
    const QByteArray head = pdf.mid(named, at - named);
    // "/Length", not "/Length1" of a font's file.
    qsizetype key = head.indexOf("/Length");
    while (key >= 0 && key + 7 < head.size() && QChar::fromLatin1(head[key + 7]).isLetterOrNumber())
      key = head.indexOf("/Length", key + 7);
    const QString name = QString::fromLatin1(pdf.mid(named, object + 4 - named));
    if (key < 0) {
      out << name + QStringLiteral(": no length");
      continue;
    }
    qsizetype end = 0;
    qsizetype length = numberAt(named + key + 7, &end);
    // "/Length 7 0 R": the length is the number in object 7.
    qsizetype generation = 0;
    if (const qsizetype g = numberAt(end, &generation); g >= 0 && pdf.mid(generation, 2) == " R") {
      const QByteArray target = "\n" + QByteArray::number(length) + ' ' + QByteArray::number(g) + " obj";
      const qsizetype held = pdf.indexOf(target);
      length = held < 0 ? -1 : numberAt(pdf.indexOf('\n', held + target.size()) + 1);
    }
    qsizetype after = data + length;
    if (pdf.mid(after, 2) == "\r\n") after += 2;
    else if (pdf.mid(after, 1) == "\n" || pdf.mid(after, 1) == "\r") after += 1;
    if (length < 0 || pdf.mid(after, 9) != "endstream") {
      out << name + QStringLiteral(": /Length ") + QString::number(length);
      continue;
    }
    at = after;  // the data may hold anything
  }
  return out;
}

// Whether a code is one of Arabic's presentation forms, which no search for the letters matches.
inline bool isJoinedForm(const QByteArray& code) {
  return code.startsWith("<FB") || code.startsWith("<FC") || code.startsWith("<FD") || code.startsWith("<FE");
}

}  // namespace pobitest
