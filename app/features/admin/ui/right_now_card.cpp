/*
 * Shows who is working now, as a dark card with a large figure, an attendance bar and three small
 * figures, and offers a sheet that splits unfinished work into flats and jobs. The card is built
 * once from its inputs, where a missing count is drawn as a faded dash and a missing callback
 * leaves its part without a tap or out altogether. `barOf` and `fitStats` hold the arithmetic and
 * touch no widget. `StatsRow` measures its figures, lets `fitStats` choose the form and then
 * places them by hand, so the spacings used in measuring and in placing have to agree.
 */
#include "app/features/admin/ui/right_now_card.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/paint/dark_glass_card.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// A count that is not known yet becomes a dash, so it cannot be mistaken for a real 0.
QString countText(std::optional<int> n) { return n ? QString::number(*n) : QStringLiteral("—"); }

// Weighted segments with gaps between them, rounded ends, drawn in one row.
class SegmentBar : public QWidget {
 public:
  // The weight is a share of the summed weights, not a width. Callers pass positive weights, as a
  // zero one would draw nothing and still take up a gap.
  struct Segment {
    int weight;
    QColor color;
  };
  SegmentBar(std::vector<Segment> segments, int height, int gap) : segments_(std::move(segments)), gap_(gap) {
    setFixedHeight(height);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    int total = 0;
    for (const Segment& s : segments_) total += s.weight;
    // Ends before the division by `total`. An empty list stops here too, before `size() - 1` below
    // could wrap around.
    if (total <= 0) return;
    // The gaps come off first and the rest is shared by weight. Width 206, gap 3 and weights 4, 1,
    // 5 leave 200, so the segments are 80, 20 and 100 wide and start at 0, 83 and 106.
    const double room = width() - gap_ * double(segments_.size() - 1);
    double x = 0;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (const Segment& s : segments_) {
      const double w = room * s.weight / total;
      // `x` counts from the start edge; right to left, the same distance is taken from the right.
      const QRectF r(rtl ? width() - x - w : x, 0, w, height());
      fillRounded(p, r, height() / 2.0, s.color);
      x += w + gap_;
    }
  }

 private:
  std::vector<Segment> segments_;
  int gap_;
};

// Callers must place the returned widget, not `child`: with a handler it is the press wrapper
// around the child, without one the child itself, which then gives no press feedback.
QWidget* tapArea(QWidget* child, const std::function<void()>& onTap, const QString& key = {}) {
  if (!onTap) return child;
  auto* press = new PressFeedback(child, PressKind::card);
  press->setOnTap(onTap);
  if (!key.isEmpty()) press->setObjectName(key + QStringLiteral("-tap"));
  return press;
}

// The thin vertical rule between two figures.
class StatRule : public QWidget {
 public:
  // The 13 points are counted again in `StatsRow::arrange`, and twice in the 26 that `fitStats`
  // sets aside; the three must change together.
  explicit StatRule(QWidget* parent = nullptr) : QWidget(parent) { setFixedWidth(13); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRectF(0, 2, 1, height() - 4), AppTheme::alpha(AppTheme::colors().cream, 0.16));
  }
};

// One small figure: its number (with a chevron when it opens a sheet) and its label, either beside
// the number on its baseline or under it; the row places it.
class StatFigure : public QWidget {
 public:
  StatFigure(std::optional<int> n, const QString& label, const QString& key, bool alertWhenSome, bool chevron) {
    // Red starts at one. A count of 0 stays cream, and an unknown count is faded by the test
    // below.
    const bool alert = alertWhenSome && n && *n >= 1;
    const bool known = n.has_value();
    number_ = new StyledText(countText(n), [alert, known] {
      const QColor cream = AppTheme::colors().cream;
      const QColor c = alert ? QColor(0xF2, 0x8B, 0x82) : (known ? cream : AppTheme::alpha(cream, 0.45));
      return AppType::style(600, 20, c, 1.0);
    }, this);
    number_->setObjectName(key);
    number_->setNoWrap(true);
    // Beside a dash it reads as a stray mark: the chevron waits for a number.
    if (chevron && known) {
      chevron_ = new LumoIcon(LumoGlyph::chevronNext, 11, AppTheme::alpha(AppTheme::colors().cream, 0.7), std::nullopt, this);
      chevron_->setObjectName(key + QStringLiteral("-chevron"));
    }
    // A hyphenated word never breaks at its hyphen.
    label_ = new StyledText(QString(label).replace(QLatin1Char('-'), QChar(0x2011)), [] { return labelStyle(12); }, this);
    // Matches the two label lines that `arrange` and the row's height leave room for.
    label_->setMaxLines(2);
  }

  // Used for drawing and for measuring alike, so the widths `StatsRow` works out hold for the
  // label on screen.
  static TextStyle labelStyle(double size) {
    return AppType::style(400, size, AppTheme::alpha(AppTheme::colors().cream, 0.7), 1.2);
  }
  // For measuring only the font and line height count. They must stay equal to the style given to
  // `number_` in the constructor, which differs in colour alone.
  [[nodiscard]] static TextStyle numberStyle() { return AppType::style(600, 20, AppTheme::colors().cream, 1.0); }
  [[nodiscard]] QString labelText() const { return label_->text(); }
  [[nodiscard]] QString numberText() const { return number_->text(); }
  [[nodiscard]] bool hasChevron() const { return chevron_ != nullptr; }

  // Arranges directly, because a change of form or label size at an unchanged widget size brings
  // no resize event.
  void place(bool beside, double labelSize, int height) {
    beside_ = beside;
    label_->setStyle([labelSize] { return labelStyle(labelSize); });
    setFixedHeight(height);
    arrange();
  }

 protected:
  void resizeEvent(QResizeEvent*) override { arrange(); }

 public:
  // How far below the number's top a label beside it starts, so both share a baseline.
  [[nodiscard]] static double besideDrop(double labelSize) {
    // If the number's baseline lies 17 below its top and the label's 11, the label starts 6 lower.
    // A label with the deeper baseline stays at the top instead of moving above it.
    return std::max(0.0, firstBaseline(numberStyle()) - firstBaseline(labelStyle(labelSize)));
  }

 private:
  static double firstBaseline(const TextStyle& s) {
    // The font's height is centred in the line height, then the ascent leads down to the baseline.
    // A line height of 20 with a font height of 24 and an ascent of 19 gives -2 + 19 = 17.
    const QFontMetricsF fm(s.font);
    return (s.lineHeight() - fm.height()) / 2 + fm.ascent();
  }
  void arrange() {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double room = std::max(0, width() - 10);  // 10 points at the figure's end
    const TextStyle ns = number_->style();
    const double numberWidth = std::ceil(textWidth(ns, number_->text()));
    // Takes `x` from the start edge and mirrors it for right to left, so the code below needs one
    // set of positions. Rounding goes outwards to whole pixels, which keeps fractions from
    // clipping text.
    const auto at = [&](QWidget* w, double x, double y, double wide, double high) {
      w->setGeometry(QRectF(rtl ? width() - x - wide : x, y, wide, high).toAlignedRect());
    };
    at(number_, 0, 0, numberWidth + 1, ns.lineHeight());
    double after = numberWidth;
    if (chevron_) {
      // A gap of 3 and a width of 11 make the 14 added to `after`, the same 14 that `StatsRow`
      // adds to the need of a figure with a chevron.
      at(chevron_, numberWidth + 3, (ns.lineHeight() - 11) / 2, 11, 11);
      after += 14;
    }
    const TextStyle ls = label_->style();
    if (beside_) {
      // For a figure 120 wide with a number of 23 and a chevron, `after` is 37 and the label
      // starts at 44, leaving it 66 of the 110 points of room.
      const double x = after + 7;
      at(label_, x, besideDrop(ls.size), std::max(0.0, room - x), 2 * ls.lineHeight());
    } else {
      at(label_, 0, ns.lineHeight() + 4, room, 2 * ls.lineHeight());
    }
  }

  StyledText* number_;
  LumoIcon* chevron_ = nullptr;
  StyledText* label_;
  bool beside_ = false;
};

// The three figures and their rules, laid out again at every width.
class StatsRow : public QWidget {
 public:
  // Each pair holds the figure, which is measured, and the view, which is placed; they differ when
  // `tapArea` wrapped the figure. No layout is used, so the views need their parent set here.
  explicit StatsRow(std::array<std::pair<StatFigure*, QWidget*>, 3> figures) : figures_(figures) {
    setObjectName(QStringLiteral("home-stats"));
    for (auto& [figure, view] : figures_) view->setParent(this);
    for (auto*& rule : rules_) rule = new StatRule(this);
    // Stacked until the first layout tells the width.
    const TextStyle ls = StatFigure::labelStyle(12);
    setFixedHeight(int(std::ceil(StatFigure::numberStyle().lineHeight() + 4 + 2 * ls.lineHeight())));
  }
  [[nodiscard]] bool beside() const { return fit_.beside; }

 protected:
  void resizeEvent(QResizeEvent*) override { arrange(); }
  // A new font or direction changes the measures or the sides without changing the size, so no
  // resize event would follow.
  void changeEvent(QEvent* e) override {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::LayoutDirectionChange) arrange();
  }

 private:
  // Measures the figures at label size 12, asks `fitStats` for the form, sets the row's height and
  // only then places everything from the start edge.
  void arrange() {
    std::array<double, 3> needs{}, words{};
    const TextStyle ns = StatFigure::numberStyle();
    const TextStyle ls = StatFigure::labelStyle(12);
    for (int i = 0; i < 3; ++i) {
      StatFigure* f = figures_[i].first;
      double widest = 0;
      // A label may wrap between words but not inside one, so its widest word sets the least width
      // it needs.
      for (const QString& word : f->labelText().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        widest = std::max(widest, textWidth(ls, word));
      words[i] = widest;
      // Adds up what `StatFigure::arrange` uses beside the number: the number, 14 for a chevron, a
      // gap of 7, the widest word and 10 at the end. A number of 23 with a chevron and a word of
      // 60 needs 114.
      needs[i] = std::ceil(textWidth(ns, f->numberText())) + (f->hasChevron() ? 14 : 0) + 7 + widest + 10;
    }
    fit_ = RightNowCard::fitStats(width(), needs, words);
    const double numberHeight = ns.lineHeight();
    const double twoLines = 2 * ls.lineHeight();
    // Beside, the taller of the number and the lowered two-line label decides; stacked, both add
    // up with the gap of 4. The label is taken at size 12, and as `fitStats` computes only smaller
    // sizes, shrinking does not change the height.
    const int high =
        int(std::ceil(fit_.beside ? std::max(twoLines + StatFigure::besideDrop(12), numberHeight) : numberHeight + 4 + twoLines));
    // Setting the height causes another resize and so another `arrange`. The height does not
    // depend on the row's own height, so the second pass finds it equal and the recursion ends.
    if (height() != high) setFixedHeight(high);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    double x = 0;
    const auto put = [&](QWidget* w, double wide) {
      w->setGeometry(QRectF(rtl ? width() - x - wide : x, 0, wide, high).toAlignedRect());
      x += wide;
    };
    for (int i = 0; i < 3; ++i) {
      figures_[i].first->place(fit_.beside, fit_.labelSizes[i], high);
      put(figures_[i].second, fit_.widths[i]);
      if (i < 2) put(rules_[i], 13);
    }
  }

  std::array<std::pair<StatFigure*, QWidget*>, 3> figures_;
  std::array<QWidget*, 2> rules_{};
  RightNowCard::StatsFit fit_;
};


}  // namespace

// Running includes those on pause, so 7 running, 2 paused and 10 staff give 5 working, 2 paused
// and 3 off. Unknown counts are taken as 0. Running and staff must not be negative, since they
// serve as upper bounds of the clamps.
RightNowCard::Bar RightNowCard::barOf(std::optional<int> running, std::optional<int> staff, std::optional<int> paused) {
  const int r = running.value_or(0);
  const int s = staff.value_or(0);
  const int pz = paused.value_or(0);
  Bar bar;
  bar.working = std::clamp(r - pz, 0, r);
  bar.paused = std::max(pz, 0);
  const int off = std::clamp(s - r, 0, s);
  // With nobody running and no staff known, `off` becomes 1 so the bar still has a segment to
  // draw. With 5 running and 3 staff, `off` is 0 and no off part is set.
  if (off > 0 || r == 0) bar.off = off > 0 ? off : 1;
  return bar;
}

// Works on plain numbers. `needs` is the width each figure takes with its label beside the number,
// and `widestWords` the widest label word, both measured at size 12.
RightNowCard::StatsFit RightNowCard::fitStats(double width, const std::array<double, 3>& needs,
                                              const std::array<double, 3>& widestWords) {
  StatsFit fit;
  const double room = width - 26;  // the two rules
  const double sum = needs[0] + needs[1] + needs[2];
  // All three figures share one form: if the needs do not fit together, every figure is stacked.
  fit.beside = room > 0 && sum <= room;
  for (int i = 0; i < 3; ++i) {
    if (fit.beside) {
      // Spare room is split evenly on top of each need. Width 386 leaves 360; needs of 100, 110
      // and 90 sum to 300, so the widths become 120, 130 and 110.
      fit.widths[i] = needs[i] + (room - sum) / 3;
      continue;
    }
    fit.widths[i] = std::max(0.0, room / 3);
    // A row not given its width yet has no room to shrink a label into: it keeps its size.
    const double x = room / 3 - 11;
    // The label shrinks just enough for its widest word. Width 326 gives columns of 100 and `x`
    // 89, so a word 106.8 wide at size 12 is set at size 10. The 11 taken off covers the 10 points
    // at the figure's end and one to spare.
    if (widestWords[i] > x && widestWords[i] > 0 && x > 0) fit.labelSizes[i] = 12 * x / widestWords[i];
  }
  return fit;
}

// The callbacks go into the widgets built here and the counts are turned into text and weights at
// once, so later counts need a new card.
RightNowCard::RightNowCard(Inputs in, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("right-now"));
  const auto& t = uiTexts(this);
  auto* body = new QWidget;
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);

  // Head: the figure and its three lines, then the live board pill.
  auto* head = new QWidget;
  auto* row = new QHBoxLayout(head);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  auto* who = new QWidget;
  auto* wr = new QHBoxLayout(who);
  wr->setContentsMargins(0, 0, 0, 0);
  wr->setSpacing(12);
  const bool known = in.running.has_value();
  auto* main = new StyledText(countText(in.running), [known] {
    const QColor cream = AppTheme::colors().cream;
    return AppType::style(600, 42, known ? cream : AppTheme::alpha(cream, 0.45), 0.9);
  });
  main->setObjectName(QStringLiteral("home-running"));
  wr->addWidget(main, 0, Qt::AlignVCenter);
  auto* lines = new QWidget;
  auto* lv = new QVBoxLayout(lines);
  lv->setContentsMargins(0, 0, 0, 0);
  lv->setSpacing(2);
  auto* eyebrow = new StyledText(t.homeRightNow().toUpper(), [] { return AppType::style(700, 11, AppTheme::colors().gold, 1.4, 1.5); });
  eyebrow->setShrinkToFit(true);
  lv->addWidget(eyebrow);
  auto* onClock = new StyledText(t.homeOnTheClock(), [] { return AppType::style(600, 16, AppTheme::colors().cream); });
  onClock->setShrinkToFit(true);
  lv->addWidget(onClock);
  const QString pause = t.homeToolOnPause(in.paused.value_or(0));
  // An unknown staff count drops its part and the separator, while an unknown pause count is
  // worded as 0.
  auto* of = new StyledText(in.staff ? t.homeOfStaff(*in.staff) + QStringLiteral(" · ") + pause : pause,
                            [] { return AppType::style(400, 13, AppTheme::alpha(AppTheme::colors().cream, 0.7)); });
  of->setShrinkToFit(true);
  of->setObjectName(QStringLiteral("home-of-staff"));
  lv->addWidget(of);
  wr->addWidget(lines, 1, Qt::AlignVCenter);
  // The tap covers the figure and its lines but not the live board pill, which sits outside the
  // wrapper with its own action.
  row->addWidget(tapArea(who, in.onRunning, QStringLiteral("home-running")), 1);
  if (in.onLiveBoard) {
    auto* pill = new ActionPill(t.homeLiveBoard(), in.onLiveBoard, LumoGlyph::arrowUpRight, false);
    pill->setObjectName(QStringLiteral("home-live-board"));
    pill->setMaximumWidth(150);
    row->addWidget(pill, 0, Qt::AlignVCenter);
  }
  v->addWidget(head);

  // Attendance: working in amber, paused in a darker brown, off in a dark neutral.
  const Bar bar = barOf(in.running, in.staff, in.paused);
  std::vector<SegmentBar::Segment> segments;
  // Empty parts are skipped so that they cost no gap. `barOf` leaves at least one part above zero,
  // so the bar is not blank.
  if (bar.working > 0) segments.push_back({bar.working, AppTheme::colors().amber});
  if (bar.paused > 0) segments.push_back({bar.paused, AppTheme::colors().shadeBrown});
  if (bar.off > 0) segments.push_back({bar.off, AppTheme::alpha(AppTheme::colors().cream, 0.14)});
  auto* attendance = new SegmentBar(std::move(segments), 5, 3);
  attendance->setObjectName(QStringLiteral("home-attendance-bar"));
  v->addWidget(attendance);

  // Keeps the bare figure next to its possible wrapper, as `StatsRow` needs the first to measure
  // and the second to place.
  const auto figure = [](StatFigure* f, const std::function<void()>& onTap, const QString& key) {
    return std::pair<StatFigure*, QWidget*>{f, tapArea(f, onTap, key)};
  };
  // Missed is the one figure that turns red, and unfinished the one that can get a chevron, when
  // it has a handler. All three take a tap if their callback is set.
  auto* stats = new StatsRow(
      {figure(new StatFigure(in.missed, t.homeStatMissed(), QStringLiteral("home-stat-missed"), true, false), in.onMissed,
              QStringLiteral("home-stat-missed")),
       figure(new StatFigure(in.unfinished, t.homeStatUnfinished(), QStringLiteral("home-stat-unfinished"), false,
                             bool(in.onUnfinished)),
              in.onUnfinished, QStringLiteral("home-stat-unfinished")),
       figure(new StatFigure(in.longShifts, t.homeStatLong(), QStringLiteral("home-stat-long"), false, false),
              in.onLongShifts, QStringLiteral("home-stat-long"))});
  v->addWidget(stats);

  if (in.onRetry) {
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("home-counts-retry"));
    auto* fr = new QHBoxLayout(footer);
    fr->setContentsMargins(0, 10, 0, 0);
    fr->setSpacing(8);
    fr->addWidget(new LumoIcon(LumoGlyph::alertCircle, 16, AppTheme::alpha(AppTheme::colors().cream, 0.7)), 0, Qt::AlignVCenter);
    auto* words = new StyledText(t.homeSomeCountsFailed(), [] { return AppType::style(400, 13, AppTheme::alpha(AppTheme::colors().cream, 0.7)); });
    fr->addWidget(words, 1, Qt::AlignVCenter);
    auto* retry = new ActionPill(t.commonRetry(), in.onRetry, LumoGlyph::refresh, false);
    retry->setObjectName(QStringLiteral("home-counts-retry-button"));
    retry->setMaximumWidth(140);
    fr->addWidget(retry, 0, Qt::AlignVCenter);
    v->addWidget(footer);
  }

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(new DarkGlassCard(body, QMargins(20, 18, 20, 18), QStringLiteral("home-right-now")));
}

// Ends with the kind whose card was tapped, or with none when the sheet is closed without a
// choice. Opening the chosen list is left to the caller.
QCoro::Task<std::optional<UnfinishedKind>> showUnfinishedWorkSheet(QWidget* context, int flats, int jobs,
                                                                   bool offerFlats, bool offerJobs) {
  const auto& t = uiTexts(context);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("unfinished-sheet"));
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(16);
  auto* head = new QHBoxLayout;
  head->setSpacing(12);
  auto* words = new QVBoxLayout;
  words->setSpacing(4);
  auto* eyebrow = new StyledText(t.homeFromEarlierDays().toUpper(), [] { return AppType::style(700, 11, AppTheme::colors().muted, 1.4, 1.5); });
  eyebrow->setShrinkToFit(true);
  words->addWidget(eyebrow);
  auto* totalLine = new QHBoxLayout;
  totalLine->setSpacing(10);
  // The total and the bar below count both kinds, even when only one of them is offered as a card.
  auto* total = new StyledText(QString::number(flats + jobs), [] { return AppType::style(600, 44, AppTheme::colors().inkText, 1.0); });
  total->setObjectName(QStringLiteral("unfinished-total"));
  totalLine->addWidget(total, 0, Qt::AlignBottom);
  auto* label = new StyledText(t.homeStatUnfinished(), [] { return AppType::style(500, 16, AppTheme::colors().softInk); });
  label->setShrinkToFit(true);
  totalLine->addWidget(label, 1, Qt::AlignBottom);
  words->addLayout(totalLine);
  head->addLayout(words, 1);
  QPointer<QWidget> sheet(content);
  // Closes without a value, which the caller receives as no choice.
  head->addWidget(new GlassCloseDisc([sheet] { if (sheet) popSheet(sheet); }, QStringLiteral("unfinished-close")), 0, Qt::AlignTop);
  v->addLayout(head);

  std::vector<SegmentBar::Segment> segments;
  if (flats > 0) segments.push_back({flats, AppTheme::colors().amber});
  if (jobs > 0) segments.push_back({jobs, AppTheme::colors().sand});
  // With nothing unfinished, a single hairline segment keeps the bar in place, where an empty list
  // would draw nothing. Otherwise 6 flats and 2 jobs on a width of 324 share 320 points as 240 and
  // 80.
  if (segments.empty()) segments.push_back({1, AppTheme::colors().hairline});
  auto* split = new SegmentBar(std::move(segments), 6, 4);
  split->setObjectName(QStringLiteral("unfinished-split-bar"));
  v->addWidget(split);

  auto card = [&](LumoGlyph glyph, double size, const QString& title, const QString& line, int n, UnfinishedKind kind,
                  const QString& key) {
    // `onTap` runs long after this helper has returned, so it copies the guarded sheet pointer and
    // the kind.
    auto* c = new GlassDestinationCard({.label = title + QStringLiteral(" · ") + QString::number(n),
                                        .line = line,
                                        .glyph = glyph,
                                        .iconSize = size,
                                        .onTap = [sheet, kind] { if (sheet) popSheet(sheet, QVariant::fromValue(kind)); },
                                        .key = key});
    v->addWidget(c);
  };
  // The flag decides, not the count: an offered kind with nothing unfinished still gets its card,
  // ending in 0.
  if (offerFlats)
    card(LumoGlyph::flat, 22, t.checklistTargetFlats(), t.homeNotMarkedCleaned(), flats, UnfinishedKind::flats,
         QStringLiteral("unfinished-flats-line"));
  if (offerJobs)
    card(LumoGlyph::maintenance, 21, t.homeUnfinishedJobs(), t.homeNotMarkedDone(), jobs, UnfinishedKind::jobs,
         QStringLiteral("unfinished-jobs-line"));
  co_return co_await showLiquidGlassSheet<UnfinishedKind>(context, content);
}

}  // namespace app
