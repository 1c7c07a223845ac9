/*
 * Turns rating figures into widgets, built once in the constructors and never updated afterwards,
 * so new figures need new widgets; clearRatingRows empties a layout for that. RatingSummaryCard
 * nests a RatingAverage, which shows its stars through StarRow and gets the length of each
 * ShareBar from barFill. A total of zero takes its own branch: the average and the badge collapse
 * to no size, while the summary card shows a text instead. The bars and the bordered card paint
 * themselves, reading the theme's colours on each paint and mirroring fills for right-to-left
 * layouts.
 */
#include "app/core/widgets/ratings/rating_summaries.h"

#include "app/core/widgets/ratings/star_row.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace app {

void clearRatingRows(QLayout* layout) {
  // takeAt hands over the item and moves the rest up, so index 0 is taken until the layout is
  // empty and returns null.
  while (QLayoutItem* item = layout->takeAt(0)) {
    // deleteLater keeps the view alive until the event loop runs again, so a rebuild started by a
    // click in one of these rows does not destroy the sender in mid-call. hide takes it off the
    // screen at once.
    if (QWidget* w = item->widget()) w->deleteLater(), w->hide();
    // For a nested row, `inner` and `item` are the same object, so its views have to be taken out
    // before the delete below.
    if (QLayout* inner = item->layout()) clearRatingRows(inner);
    delete item;
  }
}

namespace {

// A rounded bar filled from the start edge.
class ShareBar : public QWidget {
 public:
  // The clamp keeps a share outside 0..1 from painting past the bar's ends.
  explicit ShareBar(double fill) : fill_(std::clamp(fill, 0.0, 1.0)) {
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  [[nodiscard]] double fill() const { return fill_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::colors().sand);
    p.drawRoundedRect(QRectF(rect()), 3, 3);
    if (fill_ <= 0) return;
    // The least width is twice the corner radius, so a tiny share still shows as a round dot: 0.01
    // of a 200 wide bar would be 2 and is drawn as 6. A share of zero has already returned and
    // shows the sand track alone.
    const double w = std::max(6.0, width() * fill_);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    p.setBrush(StarRow::ratingGold());
    p.drawRoundedRect(QRectF(rtl ? width() - w : 0, 0, w, height()), 3, 3);
  }

 private:
  double fill_;
};

}  // namespace

RatingsCard::RatingsCard(QWidget* child, double radius, QMargins padding, QWidget* parent)
    : QWidget(parent), radius_(radius) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(padding);
  l->addWidget(child);
}

void RatingsCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(AppTheme::colors().hairline, 1));
  p.setBrush(AppTheme::colors().surface);
  // The 1 wide pen is centred on the path, so the half pixel inset keeps the whole border inside
  // the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
}

QWidget* ratingsHairline() {
  auto* rule = new QWidget;
  rule->setFixedHeight(1);
  // A plain QWidget paints its palette's Window colour only with this set; without it the rule
  // could not be seen.
  rule->setAutoFillBackground(true);
  QPalette pal = rule->palette();
  pal.setColor(QPalette::Window, AppTheme::colors().hairline);
  rule->setPalette(pal);
  return rule;
}

SplitBar::SplitBar(int good, int bad, Look look, QWidget* parent)
    : QWidget(parent), good_(good), bad_(bad), look_(look) {
  setFixedHeight(look.height);
}

void SplitBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // The gap is taken off the width before the split, so the two parts and the gap add up to the
  // whole bar. With a width of 102, good 3 and bad 1, the room is 100, the dark part takes 0 to 75
  // and the red part 77 to 102.
  const double gap = good_ > 0 && bad_ > 0 ? 2 : 0;
  const double room = std::max(0.0, width() - gap);
  const int total = std::max(1, good_ + bad_);
  const double w = room * good_ / total;
  const double radius = height() / 2.0;
  // The clip rounds the bar's outer ends, which lets the parts below be filled as plain rectangles
  // with square inner edges.
  if (!look_.roundEachPart) {
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius, radius);
    p.setClipPath(clip);
  }
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // `x` counts from the start edge and is mirrored here for right-to-left: in a bar 102 wide, a
  // part at 77 with width 25 lands at 0.
  auto part = [&](double x, double width, QColor c) {
    if (width <= 0) return;
    const QRectF box(rtl ? this->width() - x - width : x, 0, width, height());
    if (!look_.roundEachPart) {
      p.fillRect(box, c);
      return;
    }
    p.setBrush(c);
    p.drawRoundedRect(box, radius, radius);
  };
  part(0, w, AppTheme::colors().ink);
  part(w + gap, room - w, AppTheme::alpha(AppTheme::colors().danger, look_.redOpacity));
}

QString averageText(double average) { return QString::number(average, 'f', 1); }

// A place that is missing or empty and a missing work day are left out, so the separator stands
// only between two real parts; with neither, the line is an empty string.
QString ratingPlaceLine(const WorkRating& rating, const QString& localeName) {
  QStringList parts;
  if (rating.place && !rating.place->isEmpty()) parts << *rating.place;
  if (rating.workDate) parts << formatWallPattern(WallTime(*rating.workDate), QStringLiteral("EEE d MMM"), localeName);
  return parts.join(QStringLiteral(" · "));
}

// `counts` starts at one star, so five stars are read from index 4: 3 of 12 ratings give 0.25. The
// guard prevents both a division by zero and an index outside the five values.
double RatingAverage::barFill(const RatingStats& stats, int stars) {
  if (stats.total <= 0 || stars < 1 || stars > 5) return 0;
  return double(stats.counts[size_t(stars - 1)]) / double(stats.total);
}

RatingAverage::RatingAverage(const RatingStats& stats, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("rating-average"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  // The layout is already installed but stays empty, and the fixed height of 0 keeps an unrated
  // worker's average from taking up room.
  if (stats.total == 0) {
    setFixedHeight(0);
    return;
  }
  const AppLocalizations& t = uiTexts(this);
  auto* head = new QHBoxLayout;
  head->setSpacing(14);
  auto* big = new StyledText(averageText(stats.average), [] {
    TextStyle s = AppType::style(600, 40, AppTheme::colors().inkText, 1.1, -1.0);
    s.tabularFigures = true;
    return s;
  });
  big->setObjectName(QStringLiteral("rating-average-value"));
  head->addWidget(big, 0, Qt::AlignVCenter);
  auto* side = new QVBoxLayout;
  side->setSpacing(4);
  side->addWidget(new StarRow({.average = stats.average, .size = 20}));
  auto* count = new StyledText(t.ratingsCount(stats.total), [] { return AppType::bodySmall(); });
  count->setObjectName(QStringLiteral("rating-average-count"));
  side->addWidget(count);
  head->addLayout(side);
  head->addStretch(1);
  col->addLayout(head);
  // The rows run from five stars down to one. The fixed widths of the star number and the count
  // leave each bar the same stretch between them, so the bars line up and their lengths can be
  // compared.
  for (int stars = 5; stars >= 1; --stars) {
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    auto* value = new StyledText(QString::number(stars), [] { return AppType::style(500, 13, AppTheme::colors().muted); });
    value->setFixedWidth(12);
    line->addWidget(value);
    auto* bar = new ShareBar(barFill(stats, stars));
    bar->setObjectName(QStringLiteral("rating-bar-%1").arg(stars));
    line->addWidget(bar, 1, Qt::AlignVCenter);
    auto* n = new StyledText(QString::number(stats.counts[size_t(stars - 1)]), [] {
      TextStyle s = AppType::style(500, 13, AppTheme::colors().muted);
      // Digits of equal width keep the counts aligned under one another.
      s.tabularFigures = true;
      return s;
    });
    n->setAlignment(Qt::AlignTrailing);
    n->setFixedWidth(28);
    line->addWidget(n);
    col->addLayout(line);
  }
}

RatingBadge::RatingBadge(const RatingStats& stats, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("rating-badge"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(3);
  if (stats.total == 0) {
    setFixedSize(0, 0);
    return;
  }
  row->addWidget(new StyledText(averageText(stats.average), [] { return AppType::style(700, 14); }), 0, Qt::AlignVCenter);
  // The star is a full one whatever the average; only the number beside it carries the value.
  row->addWidget(new StarGlyph(1, 16, StarRow::ratingGold()), 0, Qt::AlignVCenter);
}

RatingSummaryCard::RatingSummaryCard(const RatingStats& stats, const QList<WorkRating>& latest,
                                     std::function<void()> onSeeAll, std::optional<QString> title, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("rating-summary"));
  const AppLocalizations& t = uiTexts(this);
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(10);
  // Stays null without ratings: the section card then gets no action, and `onSeeAll` is dropped
  // unused.
  QWidget* seeAll = nullptr;
  if (stats.total > 0) {
    seeAll = new ActionPill(t.ratingsSeeAll(), std::move(onSeeAll), LumoGlyph::chevronNext, true);
    seeAll->setObjectName(QStringLiteral("ratings-see-all"));
    col->addWidget(new RatingAverage(stats));
    // The rule is added only when entries follow it, so the card does not end on a bare line.
    if (!latest.isEmpty()) col->addWidget(ratingsHairline());
    // Entries appear in the order given and none are cut off, so the caller decides the sorting
    // and how many to show.
    for (const WorkRating& r : latest) {
      auto* entry = new QWidget;
      entry->setObjectName(QStringLiteral("rating-entry-") + r.id);
      auto* e = new QVBoxLayout(entry);
      e->setContentsMargins(0, 0, 0, 0);
      e->setSpacing(2);
      auto* top = new QHBoxLayout;
      top->setSpacing(8);
      top->addWidget(new StarRow({.stars = r.stars, .size = 16}), 0, Qt::AlignVCenter);
      auto* where = new StyledText(ratingPlaceLine(r, t.localeName()), [] { return AppType::style(500, 14); });
      where->setNoWrap(true);
      top->addWidget(where, 1, Qt::AlignVCenter);
      e->addLayout(top);
      if (r.note && !r.note->isEmpty()) {
        auto* note = new StyledText(*r.note, [] { return AppType::bodySmall(); });
        note->setObjectName(QStringLiteral("rating-entry-note"));
        e->addWidget(note);
      }
      col->addWidget(entry);
    }
  } else {
    auto* none = new StyledText(t.profileNoRatings(), [] { return AppType::titleSmall(); });
    none->setObjectName(QStringLiteral("ratings-none"));
    col->addWidget(none);
    col->addWidget(new StyledText(t.ratingsEmptyBody(), [] { return AppType::bodySmall(); }));
  }
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new SectionCard(body, title.value_or(t.ratingsPdfColCount()), seeAll));
}

}  // namespace app
