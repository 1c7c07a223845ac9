// Where painted text lands in each layout direction: measured from the ink of a rendering, so the
// tests hold whatever font metrics the machine has.
#include "app/core/widgets/orders/draft_form_parts.h"
#include "app/core/theme/app_type.h"
#include "app/features/chat/ui/conversation/chat_composer.h"
#include "app/core/ui/fields/text_controller.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/layout_alignment.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace app {
namespace {

constexpr int kW = 320, kH = 80;
const QRectF kBox(10, 10, 300, 60);

// The bounding box of every pixel that is not the white background.
QRect inkOf(const QImage& image) {
  QRect ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 200) ink |= QRect(x, y, 1, 1);
  return ink;
}

QImage blank() {
  QImage image(kW, kH, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

TextStyle plain() { return AppType::style(400, 16, QColor(Qt::black), 1.4, 0); }

QImage drawn(const QString& text, TextLayoutOptions o, const QRectF& box = kBox) {
  QImage image = blank();
  QPainter p(&image);
  drawText(p, box, plain(), text, o);
  return image;
}

enum class Edge { start, end, centre };

// Where the ink sits in the box: against its left, against its right, or about its middle, give or
// take glyph side bearings (and a field's own margin).
void expectAt(const QRect& ink, Qt::LayoutDirection dir, Edge edge, const std::string& what, int kBearing = 4) {
  ASSERT_FALSE(ink.isEmpty()) << what;
  const bool left = (edge == Edge::start) == (dir == Qt::LeftToRight);
  if (edge == Edge::centre) {
    EXPECT_NEAR(ink.center().x(), kBox.center().x(), kBearing) << what;
  } else if (left) {
    EXPECT_LE(std::abs(ink.left() - kBox.left()), kBearing) << what << " at the left";
  } else {
    EXPECT_LE(std::abs(ink.right() + 1 - kBox.right()), kBearing) << what << " at the right";
  }
}

TEST(RtlText, PaintedTextAlignsToTheLayoutsStartWhateverItsOwnDirection) {
  const QString masked = QStringLiteral("+44 \u2022\u2022\u2022\u2022 \u2022\u202223");
  const struct {
    const char* what;
    QString text;
    Qt::Alignment align;
    Edge edge;
  } cases[] = {
      {"a Latin name", QStringLiteral("Anna Kowalska"), Qt::AlignLeading, Edge::start},
      {"a sentence with a full stop", QStringLiteral("Tick both to go on."), Qt::AlignLeading, Edge::start},
      {"a number", QStringLiteral("1 234,50"), Qt::AlignLeading, Edge::start},
      {"a masked phone", masked, Qt::AlignLeading, Edge::start},
      {"an Arabic word", QStringLiteral("\u0645\u0631\u062d\u0628\u0627"), Qt::AlignLeading, Edge::start},
      {"no alignment given", QStringLiteral("Anna"), Qt::Alignment(), Edge::start},
      {"trailing", QStringLiteral("Anna Kowalska"), Qt::AlignTrailing, Edge::end},
      {"centred", QStringLiteral("Anna Kowalska"), Qt::AlignHCenter, Edge::centre},
  };
  for (const auto& c : cases) {
    for (Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
      const std::string what = std::string(c.what) + (dir == Qt::RightToLeft ? " right to left" : " left to right");
      expectAt(inkOf(drawn(c.text, {.align = c.align | Qt::AlignTop, .direction = dir})), dir, c.edge, what);
      TextLayoutOptions one{.align = c.align | Qt::AlignTop, .wrap = false, .direction = dir};
      expectAt(inkOf(drawn(c.text, one)), dir, c.edge, what + ", one line");
    }
  }
  // Absolute alignment is left alone.
  expectAt(inkOf(drawn(QStringLiteral("Anna"), {.align = Qt::AlignLeft | Qt::AlignAbsolute, .direction = Qt::RightToLeft})),
           Qt::LeftToRight, Edge::start, "absolute left");
}

TEST(RtlText, LatinNumbersAndPhonesKeepTheirReadingOrderInARightToLeftLayout) {
  for (const QString& text : {QStringLiteral("+44 7700 900123"), QStringLiteral("+44 \u2022\u2022\u2022\u2022 \u2022\u202223"),
                              QStringLiteral("12:30 - 14:05 (2 h)"), QStringLiteral("Tick both to go on.")}) {
    // In a box as wide as the text, placement cannot differ: only the order of the glyphs can.
    const QRectF tight(kBox.topLeft(), QSizeF(measureText(plain(), text, kBox.width(), {}).width(), kBox.height()));
    const QImage ltr = drawn(text, {.direction = Qt::LeftToRight}, tight);
    EXPECT_EQ(drawn(text, {.direction = Qt::RightToLeft}, tight), ltr) << text.toStdString() << ": in the same order";
  }
  EXPECT_EQ(readingDirection(QStringLiteral("Anna"), Qt::RightToLeft), Qt::LeftToRight);
  EXPECT_EQ(readingDirection(QStringLiteral("Pobi \u0645\u0631\u062d\u0628\u0627"), Qt::RightToLeft), Qt::RightToLeft);
  EXPECT_EQ(readingDirection(QStringLiteral("Pobi \u0645\u0631\u062d\u0628\u0627"), Qt::LeftToRight), Qt::LeftToRight);
  EXPECT_EQ(readingDirection(QStringLiteral("\u0645\u0631\u062d\u0628\u0627 Pobi"), Qt::LeftToRight), Qt::RightToLeft);
}

TEST(RtlText, WrappedCutAndLeadParagraphsStartAtTheRightInARightToLeftLayout) {
  const QString long_ = QStringLiteral("Two flats are waiting for a housekeeper to pick them up today");
  const QRectF narrow(kBox.left(), kBox.top(), 160, 60);
  QImage image = drawn(long_, {.maxLines = 3, .direction = Qt::RightToLeft}, narrow);
  // Every line ends at the right edge of the box.
  const double lh = plain().lineHeight();
  for (int line = 0; line < 2; ++line) {
    const QRect ink = inkOf(image.copy(0, int(narrow.top() + line * lh), kW, int(lh)));
    ASSERT_FALSE(ink.isEmpty()) << line;
    EXPECT_LE(std::abs(ink.right() + 1 - narrow.right()), 4) << "line " << line;
    EXPECT_GT(ink.left(), narrow.left()) << "line " << line;
  }
  // A cut line fills the box and ends at its right edge.
  const QRect cut = inkOf(drawn(long_, {.wrap = false, .direction = Qt::RightToLeft}, narrow));
  EXPECT_LE(std::abs(cut.right() + 1 - narrow.right()), 4);
  EXPECT_LE(cut.left() - narrow.left(), 6);

  for (Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
    QImage lead = blank();
    QPainter p(&lead);
    drawLeadParagraph(p, kBox, plain(), 700, QStringLiteral("2 flats"), QStringLiteral("are waiting."), dir);
    p.end();
    expectAt(inkOf(lead), dir, Edge::start, dir == Qt::RightToLeft ? "lead paragraph rtl" : "lead paragraph ltr");
  }
}

// A text cut to its lines paints those lines and nothing under them: what did not fit ends the last
// one with an ellipsis instead of running into whatever stands below.
TEST(RtlText, ACutTextPaintsNothingBelowItsLastLine) {
  const QString long_ = QStringLiteral("Two flats are waiting for a housekeeper to pick them up today");
  const QRectF narrow(kBox.left(), kBox.top(), 160, 60);
  const double lh = plain().lineHeight();
  for (Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
    for (int lines : {1, 2}) {
      const QImage image = drawn(long_, {.maxLines = lines, .direction = dir}, narrow);
      const int below = int(std::ceil(narrow.top() + lines * lh));
      EXPECT_TRUE(inkOf(image.copy(0, below, kW, kH - below)).isEmpty()) << lines << " lines, " << int(dir);
      EXPECT_FALSE(inkOf(image.copy(0, int(narrow.top() + (lines - 1) * lh), kW, int(lh))).isEmpty())
          << lines << " lines, " << int(dir) << ": the last line is painted";
      EXPECT_EQ(measureText(plain(), long_, narrow.width(), {.maxLines = lines}).height(), lines * lh);
    }
  }
}

// Laid-out texts are kept between paints: each thing that changes a layout gives another one, and
// going back gives the first again.
TEST(RtlText, ATextLaidOutAgainFollowsItsBoxStyleAndDirection) {
  const QString text = QStringLiteral("Two flats are waiting for a housekeeper today");
  // Reads left to right in a left-to-right layout and right to left in the other.
  const QString mixed = QStringLiteral("Pobi \u0634\u0642\u062a\u0627\u0646 \u062a\u0646\u062a\u0638\u0631\u0627\u0646 \u0639\u0627\u0645\u0644\u0629 \u0627\u0644\u062a\u0646\u0638\u064a\u0641 \u0627\u0644\u064a\u0648\u0645");
  struct Side {
    QString text;
    TextStyle style;
    QRectF box;
    TextLayoutOptions o;
  };
  const TextStyle bold = AppType::style(700, 16, QColor(Qt::black), 1.4, 0);
  const TextStyle tall = AppType::style(400, 16, QColor(Qt::black), 2.0, 0);
  const QRectF narrow(kBox.left(), kBox.top(), 120, 60);
  const struct Case {
    const char* what;
    Side a, b;
  } cases[] = {
      {"box width", {text, plain(), kBox, {}}, {text, plain(), narrow, {}}},
      {"weight", {text, plain(), kBox, {}}, {text, bold, kBox, {}}},
      {"line height", {text, plain(), narrow, {}}, {text, tall, narrow, {}}},
      {"wrapping", {text, plain(), narrow, {}}, {text, plain(), narrow, {.wrap = false}}},
      {"line limit", {text, plain(), narrow, {}}, {text, plain(), narrow, {.maxLines = 1}}},
      {"layout direction",
       {mixed, plain(), kBox, {.direction = Qt::LeftToRight}},
       {mixed, plain(), kBox, {.direction = Qt::RightToLeft}}},
  };
  auto draw = [](const Side& s) {
    QImage image = blank();
    QPainter p(&image);
    drawText(p, s.box, s.style, s.text, s.o);
    return image;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QImage first = draw(c.a);
    const QSizeF measured = measureText(c.a.style, c.a.text, c.a.box.width(), c.a.o);
    EXPECT_NE(draw(c.b), first);
    EXPECT_EQ(draw(c.a), first);
    EXPECT_EQ(measureText(c.a.style, c.a.text, c.a.box.width(), c.a.o), measured);
  }
  // A one-line cut follows the box it is cut to.
  const TextLayoutOptions oneLine{.wrap = false};
  const QRect wide = inkOf(drawn(text, oneLine, QRectF(10, 10, 200, 60)));
  const QRect cut = inkOf(drawn(text, oneLine, QRectF(10, 10, 100, 60)));
  EXPECT_LE(cut.right(), 112);
  EXPECT_GT(wide.right(), cut.right() + 50);
}

// Renders `w` as a screenshot does.
QImage grabbed(QWidget& w) {
  QImage image = blank();
  w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// A view that paints with the helpers' defaults, as most kit views do.
class Painted : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    drawText(p, rect(), plain(), QStringLiteral("Anna Kowalska"));
  }
};

struct AppDirection {
  explicit AppDirection(Qt::LayoutDirection d) { QApplication::setLayoutDirection(d); }
  ~AppDirection() { QApplication::setLayoutDirection(Qt::LeftToRight); }
};

// A line break in a text starts a new line wherever the kit lays text out: a text that runs its
// lines together reads "Photoor video".
TEST(RtlText, LineBreaksInATextStartNewLines) {
  const double lh = plain().lineHeight();
  struct Case {
    const char* text;
    int lines;
  } cases[] = {{"Photo\nor video", 2}, {"First.\n\nThen.", 3}, {"• one\n• two\n• three", 3}, {"One line", 1}};
  for (const Case& c : cases) {
    for (const bool wrap : {true, false}) {
      TextLayoutOptions o;
      o.wrap = wrap;
      EXPECT_DOUBLE_EQ(measureText(plain(), c.text, 300, o).height(), c.lines * lh) << c.text << " wrap " << wrap;
    }
  }
  TextLayoutOptions o;
  const QRect ink = inkOf(drawn(QStringLiteral("Photo\nor video"), o));
  EXPECT_GT(ink.height(), lh) << "drawn on two lines";
  EXPECT_LT(ink.width(), inkOf(drawn(QStringLiteral("Photo or video"), o)).width());
  // A view of such a text asks for every line, also when it does not wrap.
  for (const bool noWrap : {false, true}) {
    StyledText two(QStringLiteral("3 Std.\n0 Min."), [] { return plain(); });
    two.setNoWrap(noWrap);
    EXPECT_EQ(two.heightForWidth(two.sizeHint().width()), int(std::ceil(2 * lh))) << "no wrap " << noWrap;
    if (noWrap) {
      EXPECT_EQ(two.sizeHint().height(), int(std::ceil(2 * lh)));
    }
  }
}

// A line too short for the range of numbers at its end moves the whole range to the next line: it
// never leaves the start and the dash behind ("08:00–" over "12:00").
TEST(RtlText, ARangeOfNumbersMovesToTheNextLineWhole) {
  const double lh = plain().lineHeight();
  struct Case {
    const char* name;
    QString before;  // what leads up to the range, with its space
    QString from, dash, to;
    Qt::LayoutDirection dir;
  } cases[] = {
      {"times", QStringLiteral("Every Tue \u00b7 "), QStringLiteral("08:00"), QStringLiteral("\u2013"), QStringLiteral("12:00"),
       Qt::LeftToRight},
      {"spaced times", QStringLiteral("Tue 4 Mar \u00b7 "), QStringLiteral("09:00"), QStringLiteral(" \u2013 "),
       QStringLiteral("17:30"), Qt::LeftToRight},
      {"days", QStringLiteral("Off all week \u00b7 "), QStringLiteral("3"), QStringLiteral("\u2013"), QStringLiteral("5 Mar"),
       Qt::LeftToRight},
      {"Arabic, the times kept left to right",
       QStringLiteral("\u0643\u0644 \u0627\u0644\u062b\u0644\u0627\u062b\u0627\u0621 \u00b7 \u2066"), QStringLiteral("08:00"),
       QStringLiteral("\u2013"), QStringLiteral("12:00\u2069"), Qt::RightToLeft},
  };
  for (const Case& c : cases) {
    const QString text = c.before + c.from + c.dash + c.to;
    // Room for all up to the dash, not for the end of the range.
    const double upToDash = textWidth(plain(), c.before + c.from + c.dash);
    ASSERT_LT(upToDash + 4, textWidth(plain(), text)) << c.name;
    const QRectF box(kBox.left(), kBox.top(), upToDash + 2, 2 * lh);
    const QImage image = drawn(text, {.direction = c.dir}, box);
    EXPECT_DOUBLE_EQ(measureText(plain(), text, box.width(), {.direction = c.dir}).height(), 2 * lh) << c.name;
    const QRect second = inkOf(image.copy(0, int(box.top() + lh), kW, int(lh)));
    EXPECT_GE(second.width(), textWidth(plain(), c.from + c.dash + c.to) - 4)
        << c.name << ": the second line holds the whole range";
  }
}

// A balanced title that wraps keeps as many lines but leaves no word alone on its last: the camera
// sheet's Arabic title, the handyman's day banner and an English one; a title that fits keeps one line.
TEST(RtlText, ABalancedTextLeavesNoWordAloneOnItsLastLine) {
  const struct Case {
    const char* name;
    QString text;
    double size;
  } cases[] = {
      {"the camera sheet's title", QStringLiteral("إضافة صورة أو فيديو"), 24},
      {"the day banner", QStringLiteral("أعمالك ليوم الأربعاء 30 ديسمبر"), 16},
      {"English", QStringLiteral("Choose who works on this shift tomorrow"), 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextStyle style = AppType::style(600, c.size, QColor(Qt::black), 1.2, 0);
    const QStringList words = c.text.split(QLatin1Char(' '));
    // Room for all but the last word on the first line.
    const double width = textWidth(style, c.text.left(c.text.lastIndexOf(QLatin1Char(' ')))) + 2;
    const QStringList plainLines = wrappedLines(style, c.text, width);
    ASSERT_EQ(plainLines.size(), 2);
    ASSERT_EQ(plainLines.last(), words.last()) << "the fixture leaves the last word alone";
    const TextLayoutOptions balanced{.balanced = true};
    const QStringList lines = wrappedLines(style, c.text, width, balanced);
    ASSERT_EQ(lines.size(), 2) << "as many lines";
    EXPECT_GE(lines.last().split(QLatin1Char(' ')).size(), 2) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines.join(QLatin1Char(' ')), c.text) << "every word kept whole";
    EXPECT_DOUBLE_EQ(measureText(style, c.text, width, balanced).height(), 2 * style.lineHeight());
    EXPECT_EQ(wrappedLines(style, c.text, textWidth(style, c.text) + 2, balanced).size(), 1) << "one line stays one";
  }
}

// A wrapped text never ends a paragraph on a line of one word or one time: the texts that did (a
// sheet's subtitle broken after "sign-", a setup intro's "it.", the Arabic chooser card's last word, a
// missed clock-in row's time, a check's duration) keep their number of lines and take a word more
// on the last; a text whose last line already holds two words keeps its breaks, and a " · " stays
// with the part before it. A StyledText draws its wrapped text so.
TEST(RtlText, AWrappedTextEndsOnNoLoneWord) {
  const struct Case {
    const char* name;
    QString text;
    double size;
  } cases[] = {
      {"a sheet's subtitle", QStringLiteral("Somebody already with you on Pobi elsewhere. They keep their own sign-in."), 15},
      {"a setup intro", QStringLiteral("The areas your flats are in. Put a flat in an area from its own form, and the List can group by it."),
       13.5},
      {"a chooser card's title", QStringLiteral("\u0625\u0636\u0627\u0641\u0629 \u0645\u0646 \u0645\u0624\u0633\u0633\u0627\u062a\u0643 "
                                                "\u0627\u0644\u0623\u062e\u0631\u0649"),
       16},
      {"a missed clock-in row", QStringLiteral("Missed clock-in \u00b7 shift began 11:35"), 13},
      {"a check's duration", QStringLiteral("Cleaned by Hana Novak \u00b7 took 40m"), 13},
  };
  const TextLayoutOptions plain;
  const TextLayoutOptions noLone{.noLoneWord = true};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextStyle style = AppType::style(400, c.size, QColor(Qt::black), 1.3, 0);
    // Room for all but the last word on the last line.
    double width = textWidth(style, c.text) + 2;
    while (width > 40 && wrappedLines(style, c.text, width - 1).size() < 2) width -= 1;
    for (; width > 40; width -= 1) {
      const QStringList lines = wrappedLines(style, c.text, width);
      if (lines.size() >= 2 && !lines.last().contains(QLatin1Char(' '))) break;
    }
    const QStringList before = wrappedLines(style, c.text, width, plain);
    ASSERT_GE(before.size(), 2);
    ASSERT_FALSE(before.last().contains(QLatin1Char(' '))) << "the fixture ends on one word: " << before.join('|').toStdString();
    const QStringList after = wrappedLines(style, c.text, width, noLone);
    EXPECT_EQ(after.size(), before.size()) << "as many lines";
    EXPECT_TRUE(after.last().contains(QLatin1Char(' '))) << after.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(measureText(style, c.text, width, noLone).height(), measureText(style, c.text, width, plain).height());
    for (const QString& line : after) EXPECT_FALSE(line.startsWith(QChar(0x00b7))) << "a line ends on its dot, none starts with one";
    // A little wider the last line holds two words: nothing moves.
    for (double wider = width + 1; wider < width + 200; wider += 1) {
      const QStringList lines = wrappedLines(style, c.text, wider, plain);
      if (lines.size() >= 2 && lines.last().contains(QLatin1Char(' '))) {
        EXPECT_EQ(wrappedLines(style, c.text, wider, noLone), lines) << "at " << wider;
        break;
      }
    }
    // A StyledText at that width paints what the option lays out.
    StyledText view(c.text, [style] { return style; });
    view.resize(int(std::ceil(width)), view.heightForWidth(int(std::ceil(width))));
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const auto drawn = [&](const TextLayoutOptions& o) {
      QImage image(shown.size(), QImage::Format_ARGB32);
      image.fill(shown.pixel(0, 0));
      QPainter p(&image);
      p.setRenderHint(QPainter::TextAntialiasing);
      TextLayoutOptions options = o;
      options.direction = view.layoutDirection();
      drawText(p, QRectF(view.contentsRect()), style, c.text, options);
      return image;
    };
    EXPECT_EQ(shown, drawn(noLone)) << "the view ends on no lone word";
    EXPECT_NE(shown, drawn(plain));
  }
}

// Whether a line opens with an en dash or a middle dot, past the spaces and marks a break leaves.
bool opensOnDashOrDot(const QString& line) {
  for (const QChar c : line) {
    if (c.isSpace() || c.category() == QChar::Other_Format) continue;
    return c == QChar(0x2013) || c == QChar(0x00b7);
  }
  return false;
}

// A balanced wrap, and one that ends on no lone word, never starts a line with a dash or a dot: the
// time requests' spans, the inbox's shift rows, the next-shift card, the Arabic change sheet, and the
// board's and birthday rows whose first part is one long word (where the narrowest balanced lines
// would break between the word and its dot) keep them at the end of the line before, at every width;
// where every balanced break would start a line so, the lines stay as plain wrapping gives them.
TEST(RtlText, NoBalancedLineStartsWithADashOrADot) {
  const WallTime in(2026, 3, 2, 22, 0), out(2026, 3, 3, 6, 30);
  const QString stamp = QStringLiteral("EEE d MMM, HH:mm");
  const auto ar = lookupAppLocalizations(L10nLocale(QStringLiteral("ar")));
  const auto en = lookupAppLocalizations(L10nLocale(QStringLiteral("en")));
  const struct Case {
    const char* name;
    QString text;
    Qt::LayoutDirection dir;
  } cases[] = {
      {"a time request's span",
       formatWallPattern(in, stamp, "en") + QStringLiteral("\u00a0\u2013 ") + formatWallPattern(out, stamp, "en"),
       Qt::LeftToRight},
      {"an inbox shift row", QStringLiteral("Shift changed \u00b7 Mon 2 Mar, 22:00 \u2013 Tue 06:30 London"), Qt::LeftToRight},
      {"the next-shift card", QStringLiteral("Next shift \u00b7 Mon 2 Mar, 22:00 \u2013 Tue 06:30 London"), Qt::LeftToRight},
      {"the Arabic change sheet",
       ar->tsRecordedAt(formatWallPattern(in, stamp, "ar") + QStringLiteral(" \u2013 ") + formatWallPattern(out, stamp, "ar")),
       Qt::RightToLeft},
      {"a board row's long first job", en->boardJobMore(QStringLiteral("Housekeeping"), 2), Qt::LeftToRight},
      {"a birthday line's long name", en->homeBirthdayLine(QStringLiteral("Featherstonehaugh")), Qt::LeftToRight},
      {"an Arabic board row's long first job",
       ar->boardJobMore(QStringLiteral("\u0627\u0644\u0645\u0633\u062a\u0648\u062f\u0639\u0627\u062a"), 2),
       Qt::RightToLeft},
  };
  const TextStyle style = AppType::style(500, 14, QColor(Qt::black), 1.3, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextLayoutOptions plainWrap{.direction = c.dir};
    int moved = 0;
    for (const bool lone : {false, true}) {
      const TextLayoutOptions o{.direction = c.dir, .balanced = !lone, .noLoneWord = lone};
      for (double width = 80; width < textWidth(style, c.text) + 2; width += 1) {
        const QStringList plain = wrappedLines(style, c.text, width, plainWrap);
        const QStringList lines = wrappedLines(style, c.text, width, o);
        ASSERT_EQ(lines.size(), plain.size()) << "at " << width;
        if (lines == plain) continue;
        ++moved;
        for (qsizetype i = 1; i < lines.size(); ++i)
          EXPECT_FALSE(opensOnDashOrDot(lines[i])) << "at " << width << ": " << lines.join(QLatin1Char('|')).toStdString();
      }
    }
    EXPECT_GT(moved, 0) << "the fixture is balanced at some widths";
  }
  // Two days joined by a dash, at room for all but the last word: the narrowest balanced lines start
  // the second with the dash, so the next ones that keep it on the first are taken; with no other,
  // the lines stay as plain wrapping gives them.
  const struct Fallback {
    const char* name;
    QString text;
    QStringList lines;
  } fallbacks[] = {
      {"another balanced break", QStringLiteral("Mon 2 Mar \u2013 Tue 3 Mar"),
       {QStringLiteral("Mon 2 Mar \u2013"), QStringLiteral("Tue 3 Mar")}},
      {"plain wrapping's lines", QStringLiteral("Wednesday \u2013 Thursday"),
       {QStringLiteral("Wednesday \u2013"), QStringLiteral("Thursday")}},
  };
  for (const Fallback& f : fallbacks) {
    SCOPED_TRACE(f.name);
    const double width = textWidth(style, f.text.left(f.text.lastIndexOf(QLatin1Char(' ')))) + 2;
    ASSERT_EQ(wrappedLines(style, f.text, width).size(), 2);
    ASSERT_EQ(wrappedLines(style, f.text, width).last().count(QLatin1Char(' ')), 0) << "the fixture ends on one word";
    for (const TextLayoutOptions& o : {TextLayoutOptions{.balanced = true}, TextLayoutOptions{.noLoneWord = true}})
      EXPECT_EQ(wrappedLines(style, f.text, width, o).join(QLatin1Char('|')), f.lines.join(QLatin1Char('|')));
  }
}

TEST(RtlText, ViewsFollowTheApplicationsDirection) {
  AppDirection arabic(Qt::RightToLeft);
  QWidget window;
  window.resize(kW, kH);
  window.setAutoFillBackground(false);
  auto* text = new StyledText(QStringLiteral("Anna Kowalska"), [] { return AppType::style(400, 16, QColor(Qt::black)); },
                              &window);
  text->setGeometry(kBox.toRect());
  window.show();
  expectAt(inkOf(grabbed(window)), Qt::RightToLeft, Edge::start, "styled text");
  text->setLayoutDirection(Qt::LeftToRight);
  expectAt(inkOf(grabbed(window)), Qt::LeftToRight, Edge::start, "styled text set left to right");
  text->hide();
  auto* painted = new Painted(&window);
  painted->setGeometry(kBox.toRect());
  painted->show();
  expectAt(inkOf(grabbed(window)), Qt::RightToLeft, Edge::start, "painted with the defaults");
  painted->setLayoutDirection(Qt::LeftToRight);
  expectAt(inkOf(grabbed(window)), Qt::LeftToRight, Edge::start, "painted with the defaults, set left to right");

  // Labels, plain and rich, and a centred one that stays centred.
  const struct {
    QString text;
    Qt::TextFormat format;
    std::optional<Qt::Alignment> align;
    Edge edge;
  } labels[] = {{QStringLiteral("Tick both to go on."), Qt::PlainText, {}, Edge::start},
                {QStringLiteral("I agree to the <b>Terms</b>"), Qt::RichText, {}, Edge::start},
                {QStringLiteral("Tick both to go on."), Qt::PlainText, Qt::AlignHCenter, Edge::centre}};
  for (const auto& l : labels) {
    QWidget holder;
    holder.resize(kW, kH);
    auto* label = new QLabel(l.text, &holder);
    label->setTextFormat(l.format);
    label->setWordWrap(true);
    label->setGeometry(kBox.toRect());
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(pal);
    alignByLayout(label);
    if (l.align) label->setAlignment(*l.align);
    holder.show();
    expectAt(inkOf(grabbed(holder)), Qt::RightToLeft, l.edge, l.text.toStdString());
    holder.setLayoutDirection(Qt::LeftToRight);
    expectAt(inkOf(grabbed(holder)), Qt::LeftToRight, l.edge, l.text.toStdString() + " left to right");
  }
}

TEST(RtlText, EmptyFieldsPutCaretAndHintAtTheStart) {
  AppDirection arabic(Qt::RightToLeft);
  TextController controller;
  const struct {
    const char* what;
    QString text;
    QString hint;
  } cases[] = {{"the hint", {}, QStringLiteral("Password")},
               {"the caret", {}, {}},
               {"typed Latin", QStringLiteral("Anna"), {}}};
  for (const auto& c : cases) {
    for (Qt::LayoutDirection dir : {Qt::RightToLeft, Qt::LeftToRight}) {
      QWidget holder;
      holder.setLayoutDirection(dir);
      holder.resize(kW, kH);
      auto* field = new BoundLineEdit(&controller, {}, &holder);
      field->setFrame(false);
      field->setGeometry(kBox.toRect());
      QPalette pal = field->palette();
      for (auto role : {QPalette::Text, QPalette::PlaceholderText}) pal.setColor(role, Qt::black);
      pal.setColor(QPalette::Base, Qt::white);
      field->setPalette(pal);
      field->setPlaceholderText(c.hint);
      controller.setText(c.text);
      holder.show();
      field->setFocus();
      const std::string what = std::string(c.what) + (dir == Qt::RightToLeft ? " right to left" : " left to right");
      QImage image = blank();
      field->render(&image, field->pos(), QRegion(), QWidget::DrawChildren);  // a paint places the caret too
      if (!c.text.isEmpty() || !c.hint.isEmpty()) expectAt(inkOf(image), dir, Edge::start, what, 6);
      const QRect caret = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().translated(field->pos());
      if (c.text.isEmpty()) expectAt(caret, dir, Edge::start, what + ": caret", 6);
    }
  }
}

// Fields built outside the boxed kit field: their hint and an empty field's caret stand at the start
// of the layout in both directions, as in the kit's own fields.
TEST(RtlText, FieldsBuiltByScreensPutCaretAndHintAtTheStart) {
  const QString arabicHint = QStringLiteral("\u0627\u0643\u062a\u0628 \u0631\u0633\u0627\u0644\u0629");
  const struct {
    const char* what;
    std::function<QWidget*(QWidget*)> make;
  } cases[] = {
      {"chat composer", [](QWidget* holder) { return new ComposerField(holder); }},
      {"order line, Latin hint",
       [](QWidget* holder) {
         QLineEdit* e = draftPlainLine(QStringLiteral("Note"), QStringLiteral("line"));
         e->setParent(holder);
         return e;
       }},
      {"order line, Arabic hint",
       [&arabicHint](QWidget* holder) {
         QLineEdit* e = draftPlainLine(arabicHint, QStringLiteral("line"));
         e->setParent(holder);
         return e;
       }},
  };
  for (const auto& c : cases) {
    for (Qt::LayoutDirection dir : {Qt::RightToLeft, Qt::LeftToRight}) {
      AppDirection app(dir);
      QWidget holder;
      holder.resize(kW, kH);
      QWidget* field = c.make(&holder);
      field->setGeometry(kBox.toRect());
      holder.show();
      field->setFocus();
      const std::string what = std::string(c.what) + (dir == Qt::RightToLeft ? " right to left" : " left to right");
      QImage image = blank();
      field->render(&image, field->pos(), QRegion(), QWidget::DrawChildren);
      // The composer keeps 14 inside its box.
      expectAt(inkOf(image), dir, Edge::start, what + ": hint", 20);
      QRect caret = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
      if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) caret.translate(plain->viewport()->pos());
      expectAt(caret.translated(field->pos()), dir, Edge::start, what + ": caret", 20);
    }
  }
}

}  // namespace
}  // namespace app
