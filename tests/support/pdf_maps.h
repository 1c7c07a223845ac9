#pragma once
// What each glyph of a PDF's fonts reads as, from the file's character maps: the codes a copy or a
// search of the page gives for it, before any reader's own guesses (some readers turn Arabic's
// joined forms back into letters themselves, others copy them as they are).
#include <QByteArray>
#include <QList>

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

// Whether a code is one of Arabic's presentation forms, which no search for the letters matches.
inline bool isJoinedForm(const QByteArray& code) {
  return code.startsWith("<FB") || code.startsWith("<FC") || code.startsWith("<FD") || code.startsWith("<FE");
}

}  // namespace pobitest
