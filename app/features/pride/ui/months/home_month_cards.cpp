/*
 * Fills two slots on the home screen that are empty for part of each month: the member's own
 * figures for the month before, and the team's highlights. Each slot watches today's date, the
 * pride switch and its own data, and every render clears the slot first, so an early return is
 * what leaves it empty. The month card sets four figures side by side, each with a label that
 * breaks into at most two lines and reports its height for the width it gets. Taps lead to the
 * month's report, the performance months or the share sheet.
 */
#include "app/features/pride/ui/months/home_month_cards.h"

#include "app/core/domain/people/data/people_repository.h"
#include "app/core/widgets/ratings/star_row.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/features/pride/data/pride_months_providers.h"
#include "app/features/pride/ui/months/monthly_report_screen.h"
#include "app/features/pride/ui/months/team_highlights_card.h"
#include "app/features/pride/ui/pride_links.h"
#include "app/features/pride/ui/pride_pieces.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// A thin vertical rule before every figure but the first.
class Rule : public QWidget {
 public:
  Rule() { setFixedWidth(1); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppTheme::colors().hairline); }
};

// Measuring and painting both take the style from here; if they differed, lines found to fit could
// be cut when drawn.
TextStyle labelStyle() { return AppType::style(500, 11.5, AppTheme::colors().muted); }

// A figure's grey label: at most two lines at its style's size, broken between words. Where the words
// need more, or a word is wider than a line, the last line shown takes the rest cut with an ellipsis.
class FigureLabel : public QWidget {
 public:
  explicit FigureLabel(QString text) : text_(std::move(text)) {
    setObjectName(QStringLiteral("month-figure-label"));
    // Lets presses pass through to the card behind, which is tappable as a whole.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The full text stays available to screen readers even when the painted label is cut.
    setAccessibleName(text_);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
  }

  // Fills lines word by word. With room for ten equal characters, "Within usual time" gives
  // "Within" and "usual time", while "Within usual time today" gives "Within" and "usual tim…". An
  // empty text gives no lines.
  [[nodiscard]] QStringList linesAt(double width) const {
    const TextStyle style = labelStyle();
    const auto fits = [&](const QString& line) { return textWidth(style, line) <= width; };
    const QStringList words = text_.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < words.size(); ++i) {
      const QString longer = line.isEmpty() ? words[i] : line + QLatin1Char(' ') + words[i];
      if (fits(longer)) {
        line = longer;
        continue;
      }
      if (!line.isEmpty() && lines.isEmpty()) {  // the word starts the second line
        lines << line;
        line.clear();
        // Steps back so that the loop's increment brings the same word round again, now measured
        // against an empty second line. It can't go below zero, as a word is already on the first
        // line.
        --i;
        continue;
      }
      // Reached when the second line is full or a single word is wider than a line. All that
      // remains, with the words already on this line, is joined and cut, so a too wide first word
      // yields one line in total.
      QStringList rest = words.mid(i);
      if (!line.isEmpty()) rest.prepend(line);
      QString cut = QFontMetricsF(fontFor(style, text_)).elidedText(rest.join(QLatin1Char(' ')), Qt::ElideRight, width);
      // Drops a space left before the ellipsis: "usual …" becomes "usual…". The length test keeps
      // both index reads inside the string.
      if (const qsizetype n = cut.size(); n >= 2 && cut[n - 1] == QChar(0x2026) && cut[n - 2].isSpace()) cut.remove(n - 2, 1);
      lines << cut;
      return lines;
    }
    if (!line.isEmpty()) lines << line;
    return lines;
  }

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  // An empty label still takes one line, so its figure keeps the same shape. Heights are rounded
  // up: two lines of 15.2 need 30.4 and get 31, so the last line is not clipped.
  [[nodiscard]] int heightForWidth(int w) const override {
    return int(std::ceil(labelStyle().lineHeight() * double(std::max<qsizetype>(1, linesAt(w).size()))));
  }
  [[nodiscard]] QSize sizeHint() const override {
    // One pixel more than the rounded-up text width, so that at its natural width the label
    // measures as fitting on one line.
    const int natural = int(std::ceil(textWidth(labelStyle(), text_))) + 1;
    return {natural, heightForWidth(natural)};
  }
  // The zero width lets a narrow row squeeze the label and make it break. Before a first layout
  // there is no width, so 1 is used, which yields a single cut line.
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, heightForWidth(width() > 0 ? width() : 1)}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const TextStyle style = labelStyle();
    const double lh = style.lineHeight();
    // The same breaking as in heightForWidth(), so the lines drawn match the height asked for.
    // They are already broken, hence wrap is off below.
    const QStringList lines = linesAt(width());
    for (qsizetype i = 0; i < lines.size(); ++i)
      drawText(p, QRectF(0, double(i) * lh, width(), lh), style, lines[i],
               {.wrap = false, .direction = layoutDirection(), .quietCut = true});
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    if (e->oldSize().width() != width()) updateGeometry();  // another width may take another number of lines
  }

 private:
  QString text_;
};

// A big figure over its label.
class Figure : public QWidget {
 public:
  Figure(const QString& value, const QString& label, bool star) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->setSpacing(3);
    auto* v = new StyledText(value, [] { return pride_pieces::figures(700, 22); });
    v->setShrinkToFit(true);
    top->addWidget(v, 0, Qt::AlignVCenter);
    if (star) top->addWidget(new StarGlyph(1, 13, StarRow::ratingGold()), 0, Qt::AlignVCenter);
    // Keeps the star right beside the number instead of at the far edge of the column.
    top->addStretch(1);
    col->addLayout(top);
    col->addWidget(new FigureLabel(label));
    // Neighbouring labels may take one line or two; the stretch keeps every number at the top, so
    // the four stay level.
    col->addStretch(1);
  }
};

QWidget* figure(const QString& value, const QString& label, bool star) { return new Figure(value, label, star); }

}  // namespace

void openPerformanceMonths(QWidget* context, pobi::ProviderContainer& container) {
  pobi::Navigator* nav = pobi::Navigator::of(context, true);
  // Does nothing without a navigator or when no maker for the page has been set, so a tap is then
  // simply without effect.
  if (!nav || !performanceMonthsMaker()) return;
  (void)nav->pushPage(performanceMonthsMaker()(container), QStringLiteral("performance-months"));
}

MonthCard::MonthCard(pobi::ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("home-month-slot"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

// Leaves the slot empty unless there is a month worth showing: the first week of the month, pride
// on, data loaded and not empty.
void MonthCard::render() {
  pride_pieces::clearRebuilt(layout());
  const QDate today = prideToday(*watch_).date();
  // Shown on days 1 to 7: on 7 March the card is about February, on 8 March it is gone. The return
  // comes before myMonthProvider is watched, so the month is not asked for on other days.
  if (today.day() >= 8 || !prideIsOn(*watch_)) return;
  const QDate month = previousMonth(today);
  const auto state = watch_->watch(myMonthProvider(month));
  if (!state.valueOrNull() || !*state.valueOrNull()) return;
  const PersonMonth& m = **state.valueOrNull();
  if (m.isEmpty()) return;
  const AppLocalizations& t = uiTexts(this);
  auto* face = new pride_pieces::BorderedCard;
  auto* col = new QVBoxLayout(face);
  col->setContentsMargins(16, 14, 16, 14);
  col->setSpacing(10);
  auto* head = new QHBoxLayout;
  head->addWidget(new StyledText(t.prideMonthTitle(prideMonthName(month, t.localeName())), [] { return AppType::style(700, 16); }), 1);
  head->addWidget(new LumoIcon(LumoGlyph::chevronNext, 14, AppTheme::colors().faint), 0, Qt::AlignVCenter);
  col->addLayout(head);
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  // May be missing, and then a dash is shown instead of a percentage, so that no data does not
  // read as 0%. The star likewise appears only beside an actual rating.
  const std::optional<int> within = m.withinPct();
  const QWidget* figures[4] = {
      figure(QString::number(m.days), t.prideDaysWorked(), false),
      figure(QString::number(m.flats), t.prideFlatsCleaned(), false),
      figure(within ? QString::number(*within) + QLatin1Char('%') : QStringLiteral("\u2014"), t.prideWithinUsual(), false),
      figure(averageOneDecimal(m.ratingAverage), t.prideAverageRating(), m.ratingAverage.has_value())};
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      row->addWidget(new Rule);
      row->addSpacing(10);
    }
    row->addWidget(const_cast<QWidget*>(figures[i]), 1);
    if (i == 0) row->addSpacing(10);
  }
  col->addLayout(row);
  auto* press = new PressFeedback(face, PressKind::card);
  press->setObjectName(QStringLiteral("home-month-card"));
  press->setBorderRadius(20);
  QPointer<MonthCard> self(this);
  // Captures the month shown, not today's, so the report opens on the card's month even if the
  // date has changed since.
  press->setOnTap([self, month] { if (self) openMyMonth(self, self->container_, month); });
  layout()->addWidget(press);
  // The gap below belongs to the card and is added only with it, so an empty slot leaves no space
  // on the home screen.
  static_cast<QVBoxLayout*>(layout())->addSpacing(14);
}

HomeHighlights::HomeHighlights(pobi::ProviderContainer& container, bool admin, QMargins insets, QWidget* parent)
    : QWidget(parent), container_(container), admin_(admin), insets_(insets) {
  setObjectName(QStringLiteral("home-highlights-slot"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

void HomeHighlights::render() {
  pride_pieces::clearRebuilt(layout());
  // The margins of an earlier render are removed first; otherwise a slot that has become empty
  // would still take up the height of its insets.
  layout()->setContentsMargins(0, 0, 0, 0);
  if (!prideIsOn(*watch_)) return;
  const int day = prideToday(*watch_).date().day();
  // Shown from the 28th to the 8th: on 28 March and on 8 April there is a card, from 9 to 27 April
  // there is none.
  if (day >= 9 && day <= 27) return;
  const auto state = watch_->watch(homeHighlightsProvider);
  if (!state.valueOrNull() || !*state.valueOrNull()) return;
  const TeamHighlights highlights = **state.valueOrNull();
  QPointer<HomeHighlights> self(this);
  QWidget* card = nullptr;
  // Admins get the people by id and a tap to the performance months; others get no people and a
  // share action instead. The people are watched only for admins.
  if (admin_) {
    QHash<QString, Profile> people;
    const auto all = watch_->watch(allPeopleProvider);
    // Until the people have loaded, the card is built with an empty map, and a later render fills
    // it in.
    if (all.valueOrNull())
      for (const Profile& p : *all.valueOrNull()) people.insert(p.id(), p);
    card = new TeamHighlightsCard(highlights, people, [self] { if (self) openPerformanceMonths(self, self->container_); });
  } else {
    // Highlights are captured by value, so the share sheet gets the ones on the card that was
    // tapped.
    card = new TeamHighlightsCard(highlights, {}, {}, [self, highlights] {
      if (self) showHighlightsShare(self, self->container_, highlights);
    });
  }
  // Set only now that a card is certain, undoing the zero margins from the start of the render.
  layout()->setContentsMargins(insets_);
  layout()->addWidget(card);
}

}  // namespace app
