#pragma once
// An A4 document of a title, an optional line under it and one table that breaks between rows onto
// as many pages as it needs: the drawing both team exports share. Fonts travel as bytes, so it runs on
// any thread.

#include "app/core/util/pdf_pages.h"

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QPainter;
class QPdfWriter;

namespace app::table_pdf {

using Align = pdf_pages::Align;

// A column of a fixed width in points, else a share of what the fixed ones leave.
struct Column {
  double fixed = 0;
  double weight = 1;
  Align align = Align::start;
};

struct Fonts {
  QByteArray regular;
  QByteArray semiBold;
  QByteArray arabicRegular;
  QByteArray arabicSemiBold;
};

struct Table {
  QString title;
  std::optional<QString> subtitle;
  std::vector<Column> columns;
  QStringList head;
  QList<QStringList> rows;
  Fonts fonts;
  bool rtl = false;
};

// One text as laid out: its cell or line box and the ink its lines take, in points on its page.
using PlacedText = pdf_pages::PlacedText;

struct Layout {
  int pageCount = 0;
  QRectF contentRect;
  QList<PlacedText> texts;
};

// Where everything lands, without the PDF; throws on unusable fonts.
[[nodiscard]] Layout layoutTable(const Table& table);
// The document's bytes, with the title as its metadata.
[[nodiscard]] QByteArray renderTable(const Table& table);

}  // namespace app::table_pdf
