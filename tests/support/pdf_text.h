#pragma once
// The text a reader finds on every page of a PDF, page after page.
#include <QBuffer>
#include <QByteArray>
#include <QPdfDocument>
#include <QString>

namespace pobitest {

inline QString pdfText(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QPdfDocument pdf;
  pdf.load(&buffer);
  QString all;
  for (int page = 0; page < pdf.pageCount(); ++page) all += pdf.getAllText(page).text() + QLatin1Char('\n');
  return all;
}

}  // namespace pobitest
