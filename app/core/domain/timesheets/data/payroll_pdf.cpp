/*
 * Turns a payroll report into an A4 PDF, or into a list of placed texts when there is no painter.
 * The wording is gathered first, then hours and money become strings, and the strings become
 * blocks with a fixed height and a paint closure. Blocks are stacked into pages before anything is
 * painted, so the footers can name the page count. Layout and PDF share this one path, which keeps
 * them in step. Measuring and painting also share a memo of shaped texts, held by an object that
 * refers to the job without copying it.
 */
#include "app/core/domain/timesheets/data/payroll_pdf.h"

#include "app/core/i18n/resolve_locale.h"
#include "app/core/money/currency.h"
#include "app/core/util/bidi_isolate.h"
#include "app/core/util/pdf_pages.h"
#include "app/l10n/app_localizations.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <unordered_map>

namespace app {

namespace {

// These two go into the translation as numbers and are found again as text, so they must match the
// literals passed to payrollPageOf, and the translation must print them without digit grouping.
const QString kPagePlaceholder = QStringLiteral("900001");
const QString kCountPlaceholder = QStringLiteral("900002");
const QString kAmountPlaceholder = QStringLiteral("\u00a7AMOUNT\u00a7");

}  // namespace

// Resolves the wording up front, so the layout code needs no AppLocalizations. Sentences that take
// a value known only later are kept as templates with placeholders, which pageOf() and paidAhead()
// fill in.
PayrollWords PayrollWords::of(const AppLocalizations& t, const PayrollReport& report, const QString& madeAtText) {
  PayrollWords w;
  w.title = report.withPay ? t.payrollTitle() : t.payrollHoursTitle();
  w.madeBy = t.payrollMadeBy(madeAtText, isolatedRun(t.localeName(), report.madeBy));
  w.pageOfTemplate = t.payrollPageOf(900001, 900002);
  w.person = t.tsChangeFieldPerson();
  w.basis = t.payrollColBasis();
  w.hours = t.planHours();
  w.daysFlats = t.payrollColDaysFlats();
  w.gross = t.payrollColGross();
  w.bonuses = t.payrollColBonuses();
  w.deductions = t.payrollColDeductions();
  w.net = t.payrollColNet();
  w.paid = t.payrollColPaid();
  w.owed = t.payrollColOwed();
  w.total = t.payrollTotal();
  // Left unset for a count of zero; notes() then leaves the red paragraph out.
  if (report.missingCount != 0) w.missing = t.payrollMissing(report.missingCount);
  w.paidNote = t.payrollPaidNote();
  w.day = t.tsChangeFieldDay();
  w.in = t.payrollIn();
  w.out = t.payrollOut();
  w.working = t.payrollWorking();
  w.rate = t.payrollRate();
  w.paidAheadTemplate = t.payrollPaidAhead(kAmountPlaceholder);
  w.noTime = t.payrollNoTime();
  w.stillIn = t.payrollStillIn();
  // The keys must be spelled as in basisLabel(); a key not found there gives an empty label, not
  // an error.
  w.basisLabels = {{QStringLiteral("hourly"), t.payBasisHourly()},
                   {QStringLiteral("perDay"), t.payBasisPerDay()},
                   {QStringLiteral("perFlat"), t.payBasisPerFlat()},
                   {QStringLiteral("salary"), t.payBasisSalary()}};
  // payrollSummaryCells reads this flag while PayrollPages reads the job's own rtl, so the two
  // have to agree for one document.
  w.rtl = isRightToLeftLanguage(t.localeName());
  return w;
}

// With a template "Page 900001 of 900002", page 2 of 5 gives "Page 2 of 5". Pages count from 1
// here.
QString PayrollWords::pageOf(int page, int count) const {
  QString out = pageOfTemplate;
  return out.replace(kPagePlaceholder, QString::number(page)).replace(kCountPlaceholder, QString::number(count));
}

QString PayrollWords::paidAhead(const QString& amount) const {
  QString out = paidAheadTemplate;
  return out.replace(kAmountPlaceholder, amount);
}

QString PayrollWords::basisLabel(PayBasis basis) const {
  switch (basis) {
    case PayBasis::hourly: return basisLabels.value(QStringLiteral("hourly"));
    case PayBasis::perDay: return basisLabels.value(QStringLiteral("perDay"));
    case PayBasis::perFlat: return basisLabels.value(QStringLiteral("perFlat"));
    case PayBasis::salary: return basisLabels.value(QStringLiteral("salary"));
  }
  // Reached only by a value that none of the cases names.
  return {};
}

namespace payroll_pdf {

// 125 minutes give "2:05" as a clock and "2h 05m" otherwise; 120 give "2:00" and "2h". The clock
// form keeps Latin unit letters out of right-to-left pages. Minutes are expected not to be
// negative, since quotient and remainder would both carry the sign.
QString payrollHours(qint64 minutes, bool clock) {
  const qint64 hours = minutes / 60;
  const qint64 rest = minutes - 60 * hours;
  const QString restText = QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0'));
  if (clock) return QString::number(hours) + QLatin1Char(':') + restText;
  if (rest != 0) return QString::number(hours) + QStringLiteral("h ") + restText + QLatin1Char('m');
  return QString::number(hours) + QLatin1Char('h');
}

// -1234567 pence has the magnitude 12,345.67. With a one-character symbol the sign comes first, as
// in "-£12,345.67"; with a longer one such as "XYZ" it stands by the number, "XYZ -12,345.67".
QString payrollMoney(qint64 pence, const QString& currency) {
  // Negated as unsigned, where wrapping is defined: the lowest qint64 has no positive counterpart
  // and would overflow if negated as signed.
  const quint64 magnitude = pence < 0 ? quint64(0) - quint64(pence) : quint64(pence);
  const QString digits = QString::number(magnitude / 100);
  QString whole;
  for (qsizetype i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: in "12345" that is
    // before index 2, giving "12,345".
    if (i > 0 && (digits.size() - i) % 3 == 0) whole.append(QLatin1Char(','));
    whole.append(digits.at(i));
  }
  const QString number = whole + QLatin1Char('.') + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
  const QString symbol = currencySymbol(currency);
  const QString sign = pence < 0 ? QStringLiteral("-") : QString();
  if (symbol.size() == 1) return sign + symbol + number;
  return symbol + QLatin1Char(' ') + sign + number;
}

namespace {

QString moneyOr(const std::optional<qint64>& pence, const PayrollWords& w, const QString& currency) {
  return pence ? payrollMoney(*pence, currency) : w.dash;
}

// A negative value means more was paid than earned. Net 10000 and paid 12000 arrive as -2000 and
// come out as the paid-ahead sentence around a positive 20.00. An unknown value becomes the dash,
// which keeps it apart from a true zero.
QString owedText(const std::optional<qint64>& value, const PayrollWords& w, const QString& currency) {
  if (!value) return w.dash;
  if (*value >= 0) return payrollMoney(*value, currency);
  return w.paidAhead(payrollMoney(-*value, currency));
}

// A text of nothing but spaces counts as none, so it does not leave an empty second line or a
// stray separator.
bool hasText(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }

// Names and notes keep their own order inside a right-to-left line: "Co." keeps its full stop at the end.
QString own(bool rtl, const QString& text) {
  // U+2068 opens an isolate that takes its direction from its own first strong letter, and U+2069
  // closes it. Empty text stays empty, because the header tests org_.isEmpty() to drop that line.
  return rtl && !text.isEmpty() ? QChar(0x2068) + text + QChar(0x2069) : text;
}

}  // namespace

// Builds the summary table as plain strings, without any layout. There are 4 columns for an hours
// report and 10 with pay. Heads, rows and totals must be extended in the same order, and the
// indexes in numeric have to follow, since they decide alignment, wrapping and shrinking.
SummaryCells payrollSummaryCells(const PayrollReport& report, const PayrollWords& w, const QString& currency) {
  // The figure in the days-and-flats column depends on the basis: flats, days worked, or for
  // hourly and salary the number of day entries. A missing count shows as 0.
  const auto units = [](const PayrollPerson& p) {
    switch (p.basis) {
      case PayBasis::perFlat: return qint64(p.flats.value_or(0));
      case PayBasis::perDay: return qint64(p.daysWorked.value_or(0));
      case PayBasis::hourly:
      case PayBasis::salary: break;
    }
    return qint64(p.days.size());
  };
  SummaryCells cells;
  cells.heads = {w.person, w.basis, w.hours, w.daysFlats};
  cells.numeric = {2, 3};
  if (report.withPay) {
    cells.heads << w.gross << w.bonuses << w.deductions << w.net << w.paid << w.owed;
    for (int i = 4; i <= 9; ++i) cells.numeric.insert(i);
  }
  for (const PayrollPerson& p : report.people) {
    // The job title goes on a second line of the same cell. naturalWidth() measures such lines
    // apart, and laidOut() turns the newline into a real line break.
    QStringList row{hasText(p.title) ? own(w.rtl, p.name) + QLatin1Char('\n') + own(w.rtl, p.title->trimmed())
                                     : own(w.rtl, p.name),
                    w.basisLabel(p.basis),
                    payrollHours(p.minutes, w.rtl), QString::number(units(p))};
    if (report.withPay) {
      // Gross and net may be unknown and then show the dash. Owed is net less paid, so it is
      // unknown whenever net is: net 50000 and paid 20000 leave 300.00 owed.
      row << moneyOr(p.grossPence, w, currency) << payrollMoney(p.bonusesPence, currency)
          << payrollMoney(p.deductionsPence, currency) << moneyOr(p.netPence, w, currency)
          << payrollMoney(p.paidPence, currency)
          << owedText(p.netPence ? std::optional<qint64>(*p.netPence - p.paidPence) : std::nullopt, w, currency);
    }
    cells.rows.append(row);
  }
  // The days-and-flats total stays blank because its rows count flats for some people and days for
  // others, so a sum would mix units.
  cells.totals = {w.total, QString(), payrollHours(report.totalMinutes(), w.rtl), QString()};
  if (report.withPay) {
    cells.totals << payrollMoney(report.totalGross(), currency) << payrollMoney(report.totalBonuses(), currency)
                 << payrollMoney(report.totalDeductions(), currency) << payrollMoney(report.totalNet(), currency)
                 << payrollMoney(report.totalPaid(), currency) << owedText(report.totalOwed(), w, currency);
  }
  return cells;
}

namespace {

const QColor kInk(0x1A, 0x1A, 0x18);
const QColor kGrey(0x70, 0x70, 0x6A);
const QColor kRed(0xB3, 0x26, 0x1E);
const QColor kBrown(0x8A, 0x6A, 0x3A);
const QColor kRule(0xE3, 0xDE, 0xD3);
const QColor kTint(0xF7, 0xF4, 0xEE);

// Page measures are in points. Text layouts are measured in dots and divided by kDotsPerPoint
// before they meet these.
constexpr double kPageW = pdf_pages::kA4Width;
constexpr double kPageH = pdf_pages::kA4Height;
constexpr double kSide = 36;
constexpr double kTopBottom = 30;
constexpr double kCellPad = 4;
using pdf_pages::Align;
using pdf_pages::kDotsPerPoint;

// One unbreakable piece of a page: a row, a line, a gap.
struct Block {
  // Pages are filled by this height alone, so what paint draws has to fit in it.
  double height = 0;
  // Empty for a gap. The painter may be null, and the closure then records its texts instead of
  // drawing. The page counts from 0 and y is the block's top in points. The closures capture the
  // PayrollPages object, so a block must not outlive it.
  std::function<void(QPainter*, int page, double y)> paint;
};

// What a laid-out text depends on: the fonts made here differ only in family, size and weight.
struct LayoutKey {
  QString text;
  // Only the first family of the font's list. That is enough within one PayrollPages, where the
  // first family and the weight together settle the rest of the list.
  QString family;
  int pixels = 0;
  int weight = 0;
  double width = 0;
  Align align = Align::start;
  bool wrap = true;
  bool operator==(const LayoutKey&) const = default;
};

// A field added to the key joins the defaulted == by itself, but has to be listed here to spread
// the hash.
struct LayoutKeyHash {
  std::size_t operator()(const LayoutKey& k) const noexcept {
    return qHashMulti(0, k.text, k.family, k.pixels, k.weight, k.width, int(k.align), k.wrap);
  }
};

// Serves one document. It holds references into the job, so the job must outlive it. The measuring
// methods are const yet fill the layout memo, so one object must not be used from two threads at
// once.
class PayrollPages {
 public:
  explicit PayrollPages(const PayrollJob& job)
      : job_(job), w_(job.words), r_(job.report), locale_(formattingLocaleFor(job.localeName)), measure_(pdf_pages::measuringImage()) {
    const QString inter = pdf_pages::fontFamily(job.interRegular);
    const QString interBold = pdf_pages::fontFamily(job.interSemiBold);
    const QString arabic = pdf_pages::fontFamily(job.arabicRegular);
    const QString arabicBold = pdf_pages::fontFamily(job.arabicSemiBold);
    // The first family sets the look and the line height; the others supply glyphs it lacks, such
    // as an Arabic name on a Latin page.
    regular_ = job.rtl ? QStringList{arabic, inter, interBold} : QStringList{inter, arabic, arabicBold};
    bold_ = job.rtl ? QStringList{arabicBold, inter, interBold} : QStringList{interBold, arabic, arabicBold};
    latinRegular_ = {inter, arabic, arabicBold};
    latinBold_ = {interBold, arabic, arabicBold};
    // Empty or undecodable data gives a null image; the header then has no logo and the title
    // starts at the margin.
    logo_ = QImage::fromData(job.logo);
    org_ = own(job.rtl, r_.orgName);
    // The year is written once, with the end date: "1 Mar – 31 Mar 2024" in English.
    range_ = shortDate(r_.start) + QStringLiteral(" \u2013 ") + locale_.toString(r_.end, QStringLiteral("d MMM yyyy"));
    // Measures the title, organisation, range and logo, so the families and these members must be
    // set before this call.
    header_ = headerHeight();
    // Measured on sample numbers, because the real page count is known only once the blocks are
    // placed, and placing them needs this height.
    footerLine_ = textHeight(w_.pageOf(1, 1), font(false, 8), contentWidth());
    contentTop_ = kTopBottom + header_;
    // Leaves 10 points clear between the last block and the footer.
    contentBottom_ = kPageH - kTopBottom - footerLine_ - 10;
  }

  // Takes the plain organisation name rather than org_, which may carry isolate marks that have no
  // place in a PDF's title.
  [[nodiscard]] QString documentTitle() const {
    return w_.title + QStringLiteral(" \u00b7 ") + r_.orgName + QStringLiteral(" \u00b7 ") + range_;
  }

  // Lays the sections out; with a painter also paints them, page after page.
  PayrollLayout run(QPainter* painter, QPdfWriter* writer) {
    // Starts afresh, so a second run does not add to the texts of the first.
    texts_.clear();
    // Must stay alive and unchanged until painting ends: the placed entries below point at blocks
    // inside these lists.
    const QList<QList<Block>> sections = buildSections();
    struct Placed {
      int page;
      double y;
      const Block* block;
    };
    QList<Placed> placed;
    // The first section raises this to 0. buildSections() gives at least one section even for a
    // report without people, so there is at least one page.
    int page = -1;
    double y = 0;
    for (const QList<Block>& section : sections) {
      ++page;
      y = contentTop_;
      for (const Block& b : section) {
        // A block that would cross the bottom moves whole to the next page. The second test covers
        // a block taller than a page: already at the top, it is placed there anyway, since moving
        // on would only leave a blank page behind.
        if (y + b.height > contentBottom_ && y > contentTop_) {
          ++page;
          y = contentTop_;
        }
        placed.append({page, y, &b});
        y += b.height;
      }
    }
    const int count = page + 1;
    // Entries were placed in page order, so a single cursor walks the list once across the pages.
    qsizetype next = 0;
    for (int p = 0; p < count; ++p) {
      // The writer starts with its first page open, so a new one is asked for from the second page
      // on.
      if (p > 0 && writer) writer->newPage();
      paintHeader(painter, p);
      for (; next < placed.size() && placed[next].page == p; ++next)
        if (placed[next].block->paint) placed[next].block->paint(painter, p, placed[next].y);
      text(painter, p, QRectF(kSide, kPageH - kTopBottom - footerLine_, contentWidth(), footerLine_),
           w_.pageOf(p + 1, count), font(false, 8), kGrey, Align::end);
    }
    PayrollLayout out;
    out.pageCount = count;
    out.pageRect = QRectF(0, 0, kPageW, kPageH);
    // The page within its margins, header and footer included; the band that blocks may fill is
    // the narrower contentTop_ to contentBottom_.
    out.contentRect = QRectF(kSide, kTopBottom, contentWidth(), kPageH - 2 * kTopBottom);
    out.texts = texts_;
    return out;
  }

 private:
  [[nodiscard]] static double contentWidth() { return kPageW - 2 * kSide; }

  [[nodiscard]] QFont font(bool bold, double points) const {
    QFont f;
    f.setFamilies(bold ? bold_ : regular_);
    // In dots, so the size holds on any device the layout is drawn on.
    f.setPixelSize(qRound(points * kDotsPerPoint));
    // fontFor() reads this weight back to pick the matching Latin list.
    f.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
  }

  // Arabic's tall lines are kept for texts that hold Arabic: a cell of figures or a Latin name takes
  // the Latin family's height on a right-to-left page too, and its glyphs are the same either way.
  [[nodiscard]] QFont fontFor(const QFont& font, const QString& text) const {
    // Left-to-right pages need no swap, as their lists already start with the Latin family.
    if (!job_.rtl || holdsArabic(text)) return font;
    QFont latin = font;
    latin.setFamilies(font.weight() >= QFont::DemiBold ? latinBold_ : latinRegular_);
    return latin;
  }

  // Tests the Arabic block, its supplement, Extended-A and the two presentation-form blocks. One
  // such letter is enough, so a mixed name keeps the Arabic font.
  [[nodiscard]] static bool holdsArabic(const QString& text) {
    for (const QChar c : text) {
      const char16_t u = c.unicode();
      if ((u >= 0x0600 && u <= 0x06FF) || (u >= 0x0750 && u <= 0x077F) || (u >= 0x08A0 && u <= 0x08FF) ||
          (u >= 0xFB50 && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF))
        return true;
    }
    return false;
  }

  [[nodiscard]] QString shortDate(const QDate& d) const { return locale_.toString(d, QStringLiteral("d MMM")); }
  [[nodiscard]] QString dayText(const QDate& d) const { return locale_.toString(d, QStringLiteral("ddd d MMM")); }
  [[nodiscard]] QString timeText(const WallTime& t) const { return locale_.toString(t.time(), QStringLiteral("HH:mm")); }
  [[nodiscard]] QString money(const std::optional<qint64>& pence) const { return moneyOr(pence, w_, job_.currency); }
  // The sign stays before the sum on a right-to-left page too.
  [[nodiscard]] QString withSign(QChar sign, const std::optional<qint64>& pence) const {
    // U+2066 opens a left-to-right isolate, closed by U+2069. An unknown amount would come out as
    // a sign before the dash, so callers test for it first.
    const QString text = sign + money(pence);
    return job_.rtl ? QChar(0x2066) + text + QChar(0x2069) : text;
  }
  [[nodiscard]] QString hours(qint64 minutes) const { return payrollHours(minutes, job_.rtl); }

  // The x of a box as the page shows it: right-to-left pages mirror the whole layout.
  [[nodiscard]] QRectF place(const QRectF& logical) const {
    // On a mirrored page the distance from the left edge becomes the distance from the right: a
    // box from 36 to 136 at the left margin ends 36 short of the page's right edge. The width does
    // not change.
    if (!job_.rtl) return logical;
    return QRectF(2 * kSide + contentWidth() - logical.right(), logical.y(), logical.width(), logical.height());
  }

  // Shaping is most of a document's cost, and a month of shifts repeats the same days, times and
  // sums thousands of times: each text is laid out once per font, width and alignment. The memo is
  // emptied when it grows past a bound, so a long document does not hold every layout it made.
  const QTextLayout& laidOut(const QString& text, const QFont& font, double width, Align align,
                             bool wrap = true) const {
    // The font is settled before the key is built, so figures and Latin text on a right-to-left
    // page are stored under the Latin family they are really set in.
    const QFont used = fontFor(font, text);
    LayoutKey key{text, used.families().value(0), used.pixelSize(), used.weight(), width, align, wrap};
    if (const auto it = layouts_.find(key); it != layouts_.end()) return *it->second;
    // Clearing destroys the layouts, so a returned reference holds good only until the next call.
    // Callers must finish with one layout before asking for another.
    if (layouts_.size() >= kLayoutsKept) layouts_.clear();
    // The constructor wants a non-const paint device, hence the cast; the image is there to give
    // the layout its metrics.
    auto layout = std::make_unique<QTextLayout>(QString(), used, const_cast<QImage*>(&measure_));
    // Keeps the shaped glyphs past the layout, so painting the text does not shape it again.
    layout->setCacheEnabled(true);
    QString shown = text;
    // QTextLayout breaks at the line separator character, not at a newline. The key keeps the text
    // as it was given.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    pdf_pages::layOut(*layout, shown, used, width, align, job_.rtl ? Qt::RightToLeft : Qt::LeftToRight, wrap);
    return *layouts_.emplace(std::move(key), std::move(layout)).first->second;
  }

  // Height in points once the text is wrapped to this width. Painting must use the same font and
  // width, or the text may take more lines than were reserved.
  [[nodiscard]] double textHeight(const QString& text, const QFont& font, double width) const {
    return laidOut(text, font, width, Align::start).boundingRect().height() / kDotsPerPoint;
  }

  // Width of the widest line when nothing wraps; the 10000 is merely more room than a line is
  // expected to need.
  [[nodiscard]] double naturalWidth(const QString& text, const QFont& font) const {
    double widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
      const QTextLayout& layout = laidOut(line, font, 10000, Align::start, false);
      for (int i = 0; i < layout.lineCount(); ++i)
        widest = std::max(widest, layout.lineAt(i).naturalTextRect().width() / kDotsPerPoint);
    }
    // Rounded up to a hundredth with another hundredth added, so that a box of this width does not
    // wrap its own text through rounding: 41.237 becomes 41.25.
    return std::ceil(widest * 100) / 100 + 0.01;
  }

  // A text in its logical box, centred down the box: painted, or, laying out without a painter,
  // recorded with where its ink fell.
  void text(QPainter* painter, int page, const QRectF& logical, const QString& text, const QFont& font,
            const QColor& color, Align align, bool centreDown = true, bool wrap = true) {
    // Mirroring happens here, so callers pass logical boxes; placing a box beforehand would mirror
    // it twice.
    const QRectF box = place(logical);
    const QTextLayout& layout = laidOut(text, font, box.width(), align, wrap);
    const double height = layout.boundingRect().height() / kDotsPerPoint;
    // A text 12 high in a box 20 high starts 4 down. A text taller than its box starts above it by
    // half the excess.
    const QPointF origin(box.x(), box.y() + (centreDown ? (box.height() - height) / 2 : 0));
    if (painter) pdf_pages::paint(*painter, layout, origin, color);
    else texts_.append(PlacedText{page, box, pdf_pages::inkOf(layout).translated(origin), text});
  }

  void rule(QPainter* painter, double y, double thickness) const {
    // Spans the full content width, so it needs no mirroring.
    if (painter) pdf_pages::fill(*painter, QRectF(kSide, y, contentWidth(), thickness), kRule);
  }

  [[nodiscard]] double headerRightWidth() const {
    double widest = std::max(naturalWidth(range_, font(true, 10)), naturalWidth(w_.madeBy, font(false, 8)));
    if (!org_.isEmpty()) widest = std::max(widest, naturalWidth(org_, font(true, 11)));
    // Capped at half the width, so a long organisation name wraps instead of pushing the title
    // out.
    return std::min(widest, contentWidth() * 0.5);
  }

  // The logo is set 14 points high and keeps its proportions: 200 by 50 pixels give a width of 56.
  // The null test also avoids dividing by a zero height.
  [[nodiscard]] double logoWidth() const { return logo_.isNull() ? 0 : 14.0 * logo_.width() / logo_.height(); }

  // What the right column leaves, less the logo with its 8-point gap and 12 points between the two
  // sides.
  [[nodiscard]] double titleWidth() const {
    return contentWidth() - headerRightWidth() - (logo_.isNull() ? 0 : logoWidth() + 8) - 12;
  }

  struct HeaderParts {
    double org = 0;
    double range = 0;
    double madeBy = 0;
    double right = 0;
    double left = 0;
    double row = 0;
  };

  // Measures both sides of the header; the taller one sets the row. With organisation 14, range 12
  // and made-by 10 the right side is 14 + 2 + 12 + 2 + 10 = 40, so a title of 25 gives a row of
  // 40. Without an organisation its line and its gap both go.
  [[nodiscard]] HeaderParts headerParts() const {
    const double rw = headerRightWidth();
    HeaderParts h;
    h.org = org_.isEmpty() ? 0 : textHeight(org_, font(true, 11), rw);
    h.range = textHeight(range_, font(true, 10), rw);
    h.madeBy = textHeight(w_.madeBy, font(false, 8), rw);
    h.right = (h.org > 0 ? h.org + 2 : 0) + h.range + 2 + h.madeBy;
    h.left = std::max(14.0, textHeight(w_.title, font(true, 20), titleWidth()));
    h.row = std::max(h.left, h.right);
    return h;
  }

  // Row, 10 points of air, the 0.8 rule, then 14 before the content. The 10 and 0.8 are repeated
  // where paintHeader() draws the rule and must change together.
  [[nodiscard]] double headerHeight() const { return headerParts().row + 10 + 0.8 + 14; }

  void paintHeader(QPainter* painter, int page) {
    const HeaderParts h = headerParts();
    // Both sides stand on this line, so a short title sits level with the last line on the right.
    const double bottom = kTopBottom + h.row;
    double x = kSide;
    if (!logo_.isNull()) {
      // Centred against the title's height. Images do not go through text(), so the box has to be
      // mirrored here.
      const QRectF box = place(QRectF(x, bottom - h.left + (h.left - 14) / 2, logoWidth(), 14));
      if (painter) pdf_pages::image(*painter, box, logo_);
      x += logoWidth() + 8;
    }
    text(painter, page, QRectF(x, bottom - h.left, titleWidth(), h.left), w_.title, font(true, 20), kInk, Align::start);

    const double rw = headerRightWidth();
    const double rx = kSide + contentWidth() - rw;
    double y = bottom - h.right;
    if (h.org > 0) {
      text(painter, page, QRectF(rx, y, rw, h.org), org_, font(true, 11), kBrown, Align::end);
      y += h.org + 2;
    }
    text(painter, page, QRectF(rx, y, rw, h.range), range_, font(true, 10), kInk, Align::end);
    y += h.range + 2;
    text(painter, page, QRectF(rx, y, rw, h.madeBy), w_.madeBy, font(false, 8), kGrey, Align::end);
    rule(painter, bottom + 10, 0.8);
  }

  [[nodiscard]] static Block gap(double height) { return Block{height, {}}; }

  [[nodiscard]] Block paragraph(const QString& content, const QFont& f, const QColor& color) {
    const double height = textHeight(content, f, contentWidth());
    // Copies the text, font and colour, because the closure runs after this call has returned. The
    // height is the one measured above, so the box fits the wrapped text.
    return Block{height, [this, content, f, color, height](QPainter* p, int page, double y) {
                   text(p, page, QRectF(kSide, y, contentWidth(), height), content, f, color, Align::start, false);
                 }};
  }

  // The value takes its natural width, up to half the line, and the label wraps in the rest less 8
  // points. The taller of the two sets the height, with 2 points above and below.
  [[nodiscard]] Block kv(const QString& label, const QString& value, bool strong = false) {
    const QFont lf = font(false, 9);
    const QFont vf = strong ? font(true, 10.5) : font(false, 9);
    const double vw = std::min(naturalWidth(value, vf), contentWidth() * 0.5);
    const double lw = contentWidth() - vw - 8;
    const double inner = std::max(textHeight(label, lf, lw), textHeight(value, vf, vw));
    return Block{inner + 4, [this, label, value, lf, vf, vw, lw, inner](QPainter* p, int page, double y) {
                   text(p, page, QRectF(kSide, y + 2, lw, inner), label, lf, kGrey, Align::start);
                   text(p, page, QRectF(kSide + contentWidth() - vw, y + 2, vw, inner), value, vf, kInk, Align::end);
                 }};
  }

  // Shares the content width among the columns. Given flex weights decide alone and must number
  // one per heading; otherwise the natural widths are stretched to fill the line, or squeezed when
  // they do not fit.
  [[nodiscard]] QList<double> columnWidths(const QStringList& heads, const QList<QStringList>& rows,
                                           const QSet<int>& numeric, const std::optional<QStringList>& totals,
                                           const std::optional<QList<double>>& flex) const {
    const double total = contentWidth();
    const qsizetype n = heads.size();
    QList<double> widths(n, 0);
    if (flex) {
      double sum = 0;
      for (double f : *flex) sum += f;
      // Weights 2.2, 1, 1, 1 add up to 5.2, so the first column gets about 42 percent of the line.
      for (qsizetype i = 0; i < n; ++i) widths[i] = total * flex->at(i) / sum;
      return widths;
    }
    QList<double> natural(n, 0);
    for (qsizetype i = 0; i < n; ++i) {
      // A figure's heading may wrap between its words; the figures themselves never do.
      const bool figure = numeric.contains(int(i));
      for (const QString& word : figure ? heads[i].split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList{heads[i]})
        natural[i] = std::max(natural[i], naturalWidth(word, font(true, 8)));
      // A row shorter than the headings reads as empty cells here rather than failing.
      for (const QStringList& row : rows) natural[i] = std::max(natural[i], naturalWidth(row.value(i), font(false, 8.5)));
      if (totals) natural[i] = std::max(natural[i], naturalWidth(totals->value(i), font(true, 8.5)));
      natural[i] += 2 * kCellPad;
    }
    double figures = 0;
    double words = 0;
    for (qsizetype i = 0; i < n; ++i) (numeric.contains(int(i)) ? figures : words) += natural[i];
    if (figures + words <= total) {
      // Spare room is shared in proportion: natural widths 100 and 150 on a line of 500 become 200
      // and 300.
      for (qsizetype i = 0; i < n; ++i) widths[i] = natural[i] * total / (figures + words);
      return widths;
    }
    // Too wide: the figures keep their width while they can; the text columns wrap in what is left,
    // each keeping its longest word when it can, the rest going to the ones that want more.
    QList<double> least(n, 0);
    double leastSum = 0;
    for (qsizetype i = 0; i < n; ++i) {
      if (numeric.contains(int(i))) continue;
      QStringList pieces{heads[i]};
      for (const QStringList& row : rows) pieces << row.value(i);
      for (const QString& piece : pieces)
        for (const QString& word : piece.split(QRegularExpression(QStringLiteral("[\\s-]+")), Qt::SkipEmptyParts))
          least[i] = std::max(least[i], naturalWidth(word, font(true, 8.5)) + 2 * kCellPad);
      least[i] = std::min(least[i], natural[i]);
      leastSum += least[i];
    }
    // Text columns get what the figures leave, but no less than a quarter of the line, or their
    // natural width if that is smaller. With a line of 500, figures 450 and words 200, that is
    // max(50, 125) = 125, and the figures shrink to 375.
    const double wordsRoom = words <= 0 ? 0 : std::max(total - figures, std::min(words, total * 0.25));
    const double figureScale = figures <= 0 ? 1 : std::min(1.0, (total - wordsRoom) / figures);
    const double spare = std::max(0.0, wordsRoom - leastSum);
    const double leastScale = leastSum > wordsRoom ? wordsRoom / leastSum : 1.0;
    // Continuing with 125 of room and least widths 50 and 30, 45 is spare and 120 is wanted.
    // Natural widths 120 and 80 then give 50 + 45 × 70 / 120 = 76.25 and 30 + 45 × 50 / 120 =
    // 48.75, again 125. If even the least widths do not fit, nothing is spare and they are scaled
    // down together.
    const double wanting = words - leastSum;
    for (qsizetype i = 0; i < n; ++i) {
      if (numeric.contains(int(i))) widths[i] = natural[i] * figureScale;
      else widths[i] = least[i] * leastScale + (wanting > 0 ? spare * (natural[i] - least[i]) / wanting : 0);
    }
    return widths;
  }

  // Gives one block per row, so a table can break across pages between rows but not within one.
  // The widths are worked out once for the whole table, which keeps the columns aligned from page
  // to page.
  [[nodiscard]] QList<Block> table(const QStringList& heads, const QList<QStringList>& rows, const QSet<int>& numeric,
                                   const std::optional<QStringList>& totals = std::nullopt,
                                   const std::optional<QList<double>>& flex = std::nullopt) {
    const QList<double> widths = columnWidths(heads, rows, numeric, totals, flex);
    // The set is copied in, because the paint closures keep this lambda after table() has
    // returned.
    const auto alignOf = [numeric](qsizetype i) { return numeric.contains(int(i)) ? Align::end : Align::start; };
    // A figure too wide for its column is set smaller rather than broken: split, it would misread.
    const auto fontsOf = [this, widths, numeric](const QStringList& cells, const QFont& f, bool heading) {
      QList<QFont> fonts;
      for (qsizetype i = 0; i < widths.size(); ++i) {
        QFont cellFont = f;
        const double room = widths[i] - 2 * kCellPad;
        // A heading may wrap between its words, never inside one.
        double need = 0;
        for (const QString& piece : heading ? cells.value(i).split(QLatin1Char(' ')) : QStringList{cells.value(i)})
          need = std::max(need, naturalWidth(piece, f));
        // With 40 of room, 50 needed and a size of 100 pixels, the font becomes 78. The 2 percent
        // allows for widths that do not scale exactly with size, and the floor of 1 is there
        // because a pixel size must be above zero. Text columns are left alone, as they can wrap.
        if (numeric.contains(int(i)) && need > room && need > 0)
          cellFont.setPixelSize(std::max(1, int(f.pixelSize() * room / need * 0.98)));
        fonts.append(cellFont);
      }
      return fonts;
    };
    const auto rowBlock = [this, widths, alignOf, fontsOf](const QStringList& cells, const QFont& f,
                                                           const QColor& color, bool tinted, bool ruled) {
      // The ruled flag doubles as the mark of a heading row: it allows wrapping between words and
      // adds a point of height for the line.
      const QList<QFont> fonts = fontsOf(cells, f, ruled);
      double inner = 0;
      for (qsizetype i = 0; i < widths.size(); ++i)
        inner = std::max(inner, textHeight(cells.value(i), fonts[i], widths[i] - 2 * kCellPad));
      const double height = inner + 2 * kCellPad + (ruled ? 1 : 0);
      return Block{height, [this, cells, fonts, color, tinted, ruled, widths, alignOf, inner, height](
                               QPainter* p, int page, double y) {
                     // Filled before the cells so that it lies beneath their text; without a
                     // painter there is nothing to record for it.
                     if (tinted && p) pdf_pages::fill(*p, QRectF(kSide, y, contentWidth(), height), kTint);
                     double x = kSide;
                     for (qsizetype i = 0; i < widths.size(); ++i) {
                       // Figures stay on one line: their font was fitted to the column.
                       text(p, page, QRectF(x + kCellPad, y + kCellPad, widths[i] - 2 * kCellPad, inner),
                            cells.value(i), fonts[i], color, alignOf(i), true, ruled || alignOf(i) == Align::start);
                       x += widths[i];
                     }
                     if (ruled) rule(p, y + height - 1, 1);
                   }};
    };
    // The heading is an ordinary block placed once, so a continued page starts straight with the
    // next row.
    QList<Block> out{rowBlock(heads, font(true, 8), kGrey, false, true)};
    int index = 0;
    // Tints the second, fourth and later even rows. The totals row carries on the count: after
    // three rows it is the fourth and is tinted.
    for (const QStringList& row : rows) out.append(rowBlock(row, font(false, 8.5), kInk, ++index % 2 == 0, false));
    if (totals) out.append(rowBlock(*totals, font(true, 8.5), kInk, ++index % 2 == 0, false));
    return out;
  }

  [[nodiscard]] QList<Block> notes() {
    QList<Block> out;
    // The missing note does not depend on pay, so an hours report can carry it too.
    if (w_.missing) out << gap(10) << paragraph(*w_.missing, font(false, 9), kRed);
    if (r_.withPay) out << gap(8) << paragraph(w_.paidNote, font(false, 7.5), kGrey);
    return out;
  }

  [[nodiscard]] QList<Block> personPage(const PayrollPerson& person) {
    QList<Block> out{paragraph(own(job_.rtl, person.name), font(true, 15), kInk), gap(2)};
    QStringList meta;
    if (hasText(person.title)) meta << own(job_.rtl, person.title->trimmed());
    meta << w_.basisLabel(person.basis) << hours(person.minutes);
    out << paragraph(meta.join(QStringLiteral(" \u00b7 ")), font(false, 9), kGrey) << gap(12);
    if (!person.days.isEmpty()) {
      QList<QStringList> rows;
      // A day without a last out time shows the still-in wording in its place.
      for (const PayrollDay& d : person.days)
        rows.append({dayText(d.date), timeText(d.firstIn), d.lastOut ? timeText(*d.lastOut) : w_.stillIn, hours(d.minutes)});
      // Fixed weights rather than measured widths, so the day tables line up from one person to
      // the next whatever they hold.
      out << table({w_.day, w_.in, w_.out, w_.hours}, rows, {1, 2, 3},
                   QStringList{w_.total, QString(), QString(), hours(person.minutes)}, QList<double>{2.2, 1, 1, 1});
    } else {
      out << paragraph(w_.noTime, font(false, 9), kGrey);
    }
    // An hours report ends here, before the working of the pay.
    if (!r_.withPay) return out;
    out << gap(16) << paragraph(w_.working, font(true, 10), kInk) << gap(6);
    if (person.ratePence) out << kv(w_.rate, money(person.ratePence));
    out << kv(w_.gross, money(person.grossPence));
    // Builds labels such as "heading · Tue 5 Mar · note"; the note is isolated on right-to-left
    // pages so that it keeps its own order.
    const auto lineLabel = [this](const QString& heading, const PayrollLine& line) {
      QString label = heading + QStringLiteral(" \u00b7 ") + dayText(line.date.date());
      if (line.note) label += QStringLiteral(" \u00b7 ") + own(job_.rtl, *line.note);
      return label;
    };
    // An unknown amount shows a bare dash, without a plus or minus before it.
    for (const PayrollLine& b : person.bonuses)
      out << kv(lineLabel(w_.bonuses, b), b.amountPence ? withSign(QLatin1Char('+'), b.amountPence) : w_.dash);
    for (const PayrollLine& d : person.deductions)
      out << kv(lineLabel(w_.deductions, d), d.amountPence ? withSign(QLatin1Char('-'), d.amountPence) : w_.dash);
    out << kv(w_.net, money(person.netPence), true);
    for (const PayrollLine& pay : person.payments) out << kv(lineLabel(w_.paid, pay), money(pay.amountPence));
    // The same sum as in payrollSummaryCells; change both together, or a person's page and their
    // summary row will disagree.
    out << kv(w_.owed,
              owedText(person.netPence ? std::optional<qint64>(*person.netPence - person.paidPence) : std::nullopt, w_,
                       job_.currency),
              true);
    return out;
  }

  [[nodiscard]] QList<QList<Block>> buildSections() {
    QList<QList<Block>> sections;
    // A single person gets no summary table, and the notes move to the foot of their own section.
    // With no people the summary still appears, with its headings and totals.
    const bool one = r_.people.size() == 1;
    if (!one) {
      const SummaryCells cells = payrollSummaryCells(r_, w_, job_.currency);
      sections.append(table(cells.heads, cells.rows, cells.numeric, cells.totals) + notes());
    }
    for (const PayrollPerson& person : r_.people) sections.append(personPage(person) + (one ? notes() : QList<Block>()));
    return sections;
  }

  const PayrollJob& job_;
  const PayrollWords& w_;
  const PayrollReport& r_;
  QLocale locale_;
  QImage measure_;
  QStringList regular_;
  QStringList bold_;
  QStringList latinRegular_;
  QStringList latinBold_;
  QImage logo_;
  QString org_;
  QString range_;
  double header_ = 0;
  double footerLine_ = 0;
  double contentTop_ = 0;
  double contentBottom_ = 0;
  // Filled by text() when there is no painter; a run that paints leaves it empty.
  QList<PlacedText> texts_;
  static constexpr std::size_t kLayoutsKept = 4096;
  // Declared after measure_, so the layouts are destroyed before the image they refer to. Mutable
  // because the const measuring methods fill it.
  mutable std::unordered_map<LayoutKey, std::unique_ptr<QTextLayout>, LayoutKeyHash> layouts_;
};

}  // namespace

// Runs the same steps as the PDF without drawing, so page breaks and boxes can be checked from the
// returned texts.
PayrollLayout layoutPayroll(const PayrollJob& job) {
  PayrollPages pages(job);
  return pages.run(nullptr, nullptr);
}

QByteArray renderPayrollPdf(const PayrollJob& job) {
  PayrollPages pages(job);
  return pdf_pages::writeA4(pages.documentTitle(),
                            [&](QPainter& painter, QPdfWriter& writer) { pages.run(&painter, &writer); });
}

// Takes the job by value, since the caller may be gone before the work ends. It is moved into the
// closure, which keeps it alive while PayrollPages refers to it.
QCoro::Task<QByteArray> makePayrollPdf(PayrollJob job) {
  auto making = pdf_pages::offThread([job = std::move(job)] { return renderPayrollPdf(job); });
  co_return co_await std::move(making);
}

}  // namespace payroll_pdf

}  // namespace app
