#include "app/features/reports/ui/day_report_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/data/card_folds.h"
#include "app/core/data/providers_of.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/datetime/day_picker.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/ui/text/ui_texts.h"
#include "app/features/assistant/ui/assistant_screen.h"
#include "app/features/housekeeping/data/housekeeping_providers.h"
#include "app/features/housekeeping/logic/elapsed_label.h"
#include "app/features/housekeeping/ui/screens/assignment_flat_screen.h"
#include "app/features/housekeeping/ui/screens/place_setup_screens.h"
#include "app/features/maintenance/ui/maintenance_job_screen.h"
#include "app/features/reports/data/day_report_providers.h"
#include "app/features/tasks/ui/task_detail_screen.h"
#include "app/features/timeclock/data/timeclock_providers.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace app {

namespace {

const QColor kRed(166, 58, 40);
const QColor kAmber(169, 120, 58);
const QColor kBrown(143, 99, 41);
const QColor kMuted(112, 112, 106);
const QColor kLabelGrey(150, 147, 138);
const QColor kDarkGrey(61, 61, 55);
const QColor kTrack(240, 235, 224);
const QColor kHairline(235, 230, 220);
const QColor kPaper(250, 248, 243);
const QColor kSand(245, 240, 230);

void clear(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater(), w->hide();
    if (QLayout* inner = item->layout()) clear(inner);
    delete item;
  }
}

StyledText* text(const QString& s, int weight, double size, QColor colour, bool tabular = false) {
  return new StyledText(s, [=] {
    TextStyle st = AppType::style(weight, size, colour);
    st.tabularFigures = tabular;
    return st;
  });
}

// A white rounded card with a hairline border and an optional stripe along its start edge.
class Surface : public QWidget {
 public:
  Surface(QWidget* child, double radius, std::optional<QColor> accent = std::nullopt, QMargins pad = {})
      : radius_(radius), accent_(accent) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(pad);
    l->addWidget(child);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, radius_, radius_);
    p.fillPath(shape, AppTheme::colors().surface);
    if (accent_) {
      p.save();
      p.setClipPath(shape);
      const bool rtl = layoutDirection() == Qt::RightToLeft;
      p.fillRect(QRectF(rtl ? width() - 3 : 0, 0, 3, height()), *accent_);
      p.restore();
    }
    p.setPen(QPen(kHairline, 1));
    p.drawPath(shape);
  }

 private:
  double radius_;
  std::optional<QColor> accent_;
};

// A fully rounded bar filled from the start edge.
class FillBar : public QWidget {
 public:
  FillBar(double fraction, QColor fill, int height) : fraction_(std::clamp(fraction, 0.0, 1.0)), fill_(fill) {
    setFixedHeight(height);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double r = height() / 2.0;
    p.setBrush(kTrack);
    p.drawRoundedRect(QRectF(rect()), r, r);
    if (fraction_ <= 0) return;
    const double w = std::max(double(height()), width() * fraction_);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    p.setBrush(fill_);
    p.drawRoundedRect(QRectF(rtl ? width() - w : 0, 0, w, height()), r, r);
  }

 private:
  double fraction_;
  QColor fill_;
};

QWidget* hairline() {
  auto* w = new QWidget;
  w->setFixedHeight(1);
  w->setAutoFillBackground(true);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, QColor(241, 237, 228));
  w->setPalette(pal);
  return w;
}

// A tick in a dark disc and a line of text.
class TickDisc : public QWidget {
 public:
  TickDisc() {
    setFixedSize(24, 24);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new LumoIcon(LumoGlyph::tickBold, 11, QColor(228, 193, 133)), 0, Qt::AlignCenter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(15, 14, 12));
    p.drawEllipse(QRectF(rect()));
  }
};

QWidget* tickLine(const QString& s) {
  auto* w = new QWidget;
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(14, 14, 14, 14);
  l->setSpacing(10);
  l->addWidget(new TickDisc, 0, Qt::AlignVCenter);
  l->addWidget(text(s, 400, 15, AppTheme::colors().inkText), 1, Qt::AlignVCenter);
  return w;
}

QString nameOf(const ProfilesById& profiles, const QString& id) {
  const Profile* p = profiles.find(id);
  return p && p->name() ? *p->name() : QString();
}

QString minutesLabel(const AppLocalizations& t, int minutes) {
  return elapsedLabel(t, std::chrono::minutes(minutes));
}

// The person line under a row: the name (or "Unassigned") and an extra part, red when asked.
QWidget* whoLine(const AppLocalizations& t, const QString& who, const std::optional<QString>& extra, bool extraRed) {
  auto* w = new QWidget;
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(8);
  const bool none = who.trimmed().isEmpty();
  l->addWidget(new PersonAvatar({.name = none ? std::nullopt : std::optional(who), .radius = 11}), 0, Qt::AlignVCenter);
  auto* line = new QHBoxLayout;
  line->setSpacing(0);
  auto* name = text(none ? t.maintUnassigned() : who, 400, 13, kMuted);
  name->setNoWrap(true);
  line->addWidget(name, 0, Qt::AlignVCenter);
  if (extra) {
    auto* more = text(QStringLiteral("  ·  ") + *extra, extraRed ? 600 : 400, 13, extraRed ? kRed : kMuted);
    more->setNoWrap(true);
    line->addWidget(more, 0, Qt::AlignVCenter);
  }
  line->addStretch(1);
  l->addLayout(line, 1);
  return w;
}

QWidget* chip(const QString& label) {
  auto* s = text(label, 600, 12, kBrown);
  s->setNoWrap(true);
  auto* box = new QWidget;
  auto* l = new QHBoxLayout(box);
  l->setContentsMargins(8, 3, 8, 3);
  l->addWidget(s);
  box->setAutoFillBackground(true);
  QPalette pal = box->palette();
  pal.setColor(QPalette::Window, kSand);
  box->setPalette(pal);
  return box;
}

struct Section {
  QString key;
  LumoGlyph glyph;
  QString title;
  QList<QWidget*> rows;
  QList<QWidget*> lead;
  std::optional<int> count;
  std::optional<QString> subtitle;
  std::optional<QColor> accent;
  bool countAlert = false;
  std::optional<QString> emptyLine;
  int limit = 5;
  std::optional<QString> showAllLabel;
};

}  // namespace

DayReportScreen::DayReportScreen(pobi::ProviderContainer& container, QDate day, QWidget* parent)
    : QWidget(parent), container_(container), day_(QDate(day.year(), day.month(), day.day())) {
  setObjectName(QStringLiteral("day-report"));
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addWidget(new PobiGlassAppBar({.title = uiTexts(this).reportOpen()}));
  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("report-scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  column_ = new QVBoxLayout(content);
  column_->setContentsMargins(20, 12, 20, 32);
  column_->setSpacing(0);
  scroll_->setWidget(new PageWidth(content));
  page->addWidget(scroll_, 1);
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

void DayReportScreen::step(int days) {
  showDay(day_.addDays(days));
}

void DayReportScreen::showDay(QDate day) {
  day_ = day;
  showingAll_.clear();
  watch_->rebuildNow();
}

void DayReportScreen::goTo(const QString& section) {
  AppHaptics::tick();
  setReportCardOpen(container_, section, true);
  pendingGoTo_ = section;
  QPointer<DayReportScreen> self(this);
  QTimer::singleShot(0, this, [self, section] {
    if (!self) return;
    if (auto* target = self->findChild<QWidget*>(QStringLiteral("report-section-") + section))
      self->scroll_->verticalScrollBar()->setValue(target->mapTo(self->scroll_->widget(), QPoint(0, 0)).y());
  });
}

QCoro::Task<void> DayReportScreen::pick() {
  QPointer<DayReportScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  const QDate today = container_.read(orgTodayProvider).valueOr(QDate::currentDate());
  const QString locale = t.localeName();
  auto dayText = [locale](const QDate& d) { return formatWallPattern(WallTime(d), QStringLiteral("EEE d MMM"), locale); };
  const QDate shown = day_;
  auto picking = showGlassDayPicker(
      this, {.eyebrow = t.reportOpen(),
             .first = QDate(2026, 1, 1),
             .last = today.addYears(1),
             .title = dayText(shown),
             .today = today,
             .initial = shown,
             .titleOf = [dayText, shown](std::optional<QDate> d) -> std::optional<QString> { return dayText(d.value_or(shown)); },
             .subtitleOf = [today, &t](std::optional<QDate> d) -> std::optional<QString> {
               if (d && *d == today) return t.pickerToday();
               return std::nullopt;
             },
             .brassPick = true});
  const std::optional<QDate> picked = co_await std::move(picking);
  if (picked && self) self->showDay(*picked);
}

QWidget* DayReportScreen::dateBar(const QDate& today) {
  const AppLocalizations& t = uiTexts(this);
  QPointer<DayReportScreen> self(this);
  auto* bar = new QWidget;
  auto* l = new QHBoxLayout(bar);
  l->setContentsMargins(4, 4, 4, 4);
  l->setSpacing(0);
  auto arrow = [&](LumoGlyph glyph, const QString& key, const QString& label, int by) {
    auto* box = new QWidget;
    box->setFixedSize(44, 44);
    auto* bl = new QVBoxLayout(box);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(new LumoIcon(glyph, 16, AppTheme::colors().inkText), 0, Qt::AlignCenter);
    auto* press = new PressFeedback(box, PressKind::pill);
    press->setObjectName(key);
    press->setAccessibleName(label);
    press->setOnTap([self, by] {
      if (!self) return;
      AppHaptics::tick();
      self->step(by);
    });
    return press;
  };
  l->addWidget(arrow(LumoGlyph::chevronBack, QStringLiteral("report-prev"), t.dayPrevious(), -1));
  auto* middle = new QWidget;
  middle->setMinimumHeight(44);
  auto* ml = new QVBoxLayout(middle);
  ml->setContentsMargins(0, 2, 0, 2);
  ml->setSpacing(0);
  auto* label = text(formatWallPattern(WallTime(day_), QStringLiteral("EEE d MMM"), t.localeName()), 600, 14,
                     AppTheme::colors().inkText);
  label->setObjectName(QStringLiteral("report-date-label"));
  label->setAlignment(Qt::AlignHCenter);
  label->setShrinkToFit(true);
  ml->addStretch(1);
  ml->addWidget(label);
  const std::optional<QString> note = day_ == today               ? std::optional(t.pickerToday())
                                      : day_ == today.addDays(-1) ? std::optional(t.dayYesterday())
                                                                  : std::nullopt;
  if (note) {
    auto* n = text(*note, 400, 11, kMuted);
    n->setObjectName(QStringLiteral("report-date-note"));
    n->setAlignment(Qt::AlignHCenter);
    ml->addWidget(n);
  }
  ml->addStretch(1);
  auto* date = new PressFeedback(middle, PressKind::pill);
  date->setObjectName(QStringLiteral("report-date"));
  date->setOnTap([self] { if (self) (void)self->pick(); });
  l->addWidget(date, 1);
  l->addWidget(arrow(LumoGlyph::chevronNext, QStringLiteral("report-next"), t.dayNext(), 1));
  return new Surface(bar, 12);
}

QWidget* DayReportScreen::card(const QString& key, QWidget* content) {
  content->setObjectName(QStringLiteral("report-section-") + key);
  return content;
}

void DayReportScreen::render() {
  clear(column_);
  const AppLocalizations& t = uiTexts(this);
  const auto today = watch_->watch(orgTodayProvider);
  if (!today.hasValue()) {
    column_->addWidget(new SkeletonList(4, 90, AsyncLoadingShape::cards));
    column_->addStretch(1);
    return;
  }
  column_->addWidget(dateBar(today.value()));
  column_->addSpacing(12);
  const auto report = watch_->watch(dayReportProvider(day_));
  QPointer<DayReportScreen> self(this);
  if (report.hasValue()) {
    column_->addWidget(body(report.value()));
  } else if (report.hasError()) {
    const QDate day = day_;
    column_->addWidget(new AppErrorState(t.reportLoadFailed(), [self, day] { if (self) invalidateDayReport(self, day); },
                                         report.error()));
  } else {
    column_->addWidget(new SkeletonList(5, 90, AsyncLoadingShape::cards));
  }
  column_->addStretch(1);
}

namespace {

// The dark pill of the report's summary button.
class ReportSummarisePill : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    pill.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(pill, QColor(30, 27, 22));
  }
};

}  // namespace

// Opens the assistant on the shown day; it asks for the day's summary itself.
QWidget* DayReportScreen::summariseButton(const AppLocalizations& t) {
  auto* body = new ReportSummarisePill;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(14, 8, 16, 8);
  row->setSpacing(8);
  row->addWidget(new LumoIcon(LumoGlyph::sparkle, 16, QColor(226, 190, 122)), 0, Qt::AlignVCenter);
  auto* label = new StyledText(t.assistantReportSummarise(), [] { return AppType::style(600, 14, AppTheme::colors().cream, 1.2); });
  label->setNoWrap(true);
  row->addWidget(label, 0, Qt::AlignVCenter);
  auto* press = new PressFeedback(body, PressKind::pill);
  press->setBorderRadius(18);
  press->setObjectName(QStringLiteral("report-summarise"));
  press->setAccessibleName(t.assistantReportSummarise());
  QPointer<DayReportScreen> self(this);
  press->setOnTap([self] {
    pobi::Navigator* nav = self ? pobi::Navigator::maybeOf(self, true) : nullptr;
    if (!nav) return;
    auto* assistant = new AssistantScreen(self->container_, {.reportContext = ReportContext{self->day_}});
    (void)nav->pushPage(assistant, QStringLiteral("assistant"));
  });
  return press;
}

QWidget* DayReportScreen::body(const DayReport& r) {
  const AppLocalizations& t = uiTexts(this);
  QPointer<DayReportScreen> self(this);
  pobi::ProviderContainer* c = &container_;
  const ProfilesById profiles = orgProfilesNow(*watch_);
  const QStringList folds = watch_->watch(cardFoldsProvider(kReportFoldGroup));
  const QDate today = watch_->watch(orgTodayProvider).valueOr(QDate::currentDate());
  auto* out = new QWidget;
  auto* col = new QVBoxLayout(out);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  // The verdict.
  {
    int readyFlats = 0, readyBuildings = 0;
    for (const AssignmentFlat& f : r.ready) (f.buildingOptionId ? readyBuildings : readyFlats)++;
    const bool allReady = r.flats.total >= 1 && readyFlats == r.flats.total;
    auto* hero = new QWidget;
    auto* h = new QVBoxLayout(hero);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto* top = new QHBoxLayout;
    top->addWidget(text(t.reportFlatsReadyEyebrow().toUpper(), 600, 12, kBrown), 1);
    if (r.buildings.total > 0) {
      auto* note = text(t.reportBuildingsLine(readyBuildings, r.buildings.total), 400, 13, kMuted);
      note->setAlignment(Qt::AlignTrailing);
      note->setObjectName(QStringLiteral("report-buildings-note"));
      top->addWidget(note, 2);
    }
    h->addLayout(top);
    auto* big = new QHBoxLayout;
    big->setSpacing(10);
    auto* n = text(QString::number(readyFlats), 600, 56, AppTheme::colors().inkText, true);
    n->setObjectName(QStringLiteral("report-hero-ready"));
    big->addWidget(n, 0, Qt::AlignBottom);
    big->addWidget(text(t.reportOfTotal(r.flats.total), 500, 22, kMuted, true), 1, Qt::AlignBottom);
    h->addLayout(big);
    h->addWidget(new FillBar(r.flats.total > 0 ? double(readyFlats) / r.flats.total : 0,
                             allReady ? QColor(15, 14, 12) : kAmber, 8));
    auto* counts = new QHBoxLayout;
    counts->setSpacing(16);
    counts->addWidget(text(QString::number(r.flats.inProgress) + QLatin1Char(' ') + t.reportInProgress(), 400, 13, kMuted));
    counts->addWidget(text(QString::number(r.flats.notStarted) + QLatin1Char(' ') + t.reportNotStarted(), 400, 13, kMuted));
    counts->addStretch(1);
    h->addLayout(counts);
    if (r.allClear()) h->addWidget(tickLine(t.reportAllClear()));
    h->addWidget(summariseButton(t), 0, Qt::AlignLeading);
    auto* surface = new Surface(hero, 22, std::nullopt, QMargins(18, 18, 18, 18));
    surface->setObjectName(QStringLiteral("report-verdict"));
    col->addWidget(surface);
  }

  auto group = [&](const QString& label, QWidget* action = nullptr) {
    col->addSpacing(24);
    auto* line = new QHBoxLayout;
    line->addWidget(text(label.toUpper(), 400, 12, kLabelGrey), 1, Qt::AlignVCenter);
    if (action) line->addWidget(action, 0, Qt::AlignVCenter);
    col->addLayout(line);
    col->addSpacing(10);
  };

  // Fold or open everything.
  bool allFolded = true;
  for (const QString& key : kReportSections) allFolded = allFolded && !reportCardOpen(folds, key);
  auto* foldAll = text(allFolded ? t.reportOpenAll() : t.reportFoldAll(), 600, 13, kBrown);
  auto* foldAllTap = new PressFeedback(foldAll, PressKind::pill);
  foldAllTap->setObjectName(QStringLiteral("report-fold-all"));
  foldAllTap->setOnTap([c, allFolded] { setAllReportCards(*c, !allFolded); });
  group(t.reportNeedsALook(), foldAllTap);

  // Tiles.
  {
    struct Tile {
      QString key;
      LumoGlyph glyph;
      int count;
      QString label;
      bool alert;
    };
    const QList<Tile> tiles{
        {QStringLiteral("not-ready"), LumoGlyph::flat, int(r.notReady.size()), t.reportNotReady(), false},
        {QStringLiteral("attention"), LumoGlyph::info, int(r.attention.size()), t.reportAttention(), false},
        {QStringLiteral("over-time"), LumoGlyph::clock, int(r.overTime.size()), t.reportOverTime(), true},
        {QStringLiteral("leftovers"), LumoGlyph::reopen, int(r.leftoverFlats.size() + r.leftoverJobs.size()),
         t.reportLeftovers(), true},
        {QStringLiteral("maintenance"), LumoGlyph::maintenance, int(r.openJobs.size()), t.reportTileJobsOpen(), false},
        {QStringLiteral("tasks"), LumoGlyph::checkCircle, int(r.overdueTasks.size() + r.dueTodayTasks.size()),
         t.reportTileTasks(), false},
    };
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    for (int i = 0; i < tiles.size(); ++i) {
      const Tile& tile = tiles[i];
      auto* inner = new QWidget;
      auto* il = new QVBoxLayout(inner);
      il->setContentsMargins(0, 0, 0, 0);
      il->setSpacing(4);
      auto* topLine = new QHBoxLayout;
      topLine->addWidget(new LumoIcon(tile.glyph, 18, kAmber), 0, Qt::AlignVCenter);
      topLine->addStretch(1);
      topLine->addWidget(new LumoIcon(LumoGlyph::chevronNext, 12, kLabelGrey), 0, Qt::AlignVCenter);
      il->addLayout(topLine);
      auto* count = text(QString::number(tile.count), 600, 30, tile.alert && tile.count > 0 ? kRed : AppTheme::colors().inkText, true);
      count->setObjectName(QStringLiteral("report-tile-count-") + tile.key);
      il->addWidget(count);
      auto* label = text(tile.label, 400, 13, QColor(87, 87, 79));
      label->setMaxLines(3);
      il->addWidget(label);
      il->addStretch(1);
      auto* press = new PressFeedback(new Surface(inner, 16, std::nullopt, QMargins(14, 12, 12, 12)), PressKind::card);
      press->setObjectName(QStringLiteral("report-tile-") + tile.key);
      const QString key = tile.key;
      press->setOnTap([self, key] { if (self) self->goTo(key); });
      grid->addWidget(press, i / 2, i % 2);
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    col->addLayout(grid);
  }

  // Rows.
  auto push = [self](std::function<QWidget*()> make) {
    return [self, make] {
      if (!self) return;
      if (pobi::Navigator* nav = pobi::Navigator::of(self, true)) (void)nav->pushPage(make());
    };
  };
  auto row = [&](const QString& key, const QString& title, QList<QWidget*> below, QWidget* trailing,
                 std::function<void()> onTap) -> QWidget* {
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(14, 12, 8, 12);
    l->setSpacing(8);
    auto* words = new QVBoxLayout;
    words->setSpacing(6);
    auto* titleText = text(title, 600, 16, AppTheme::colors().inkText);
    titleText->setMaxLines(2);
    words->addWidget(titleText);
    for (QWidget* b : below) words->addWidget(b);
    l->addLayout(words, 1);
    if (trailing) l->addWidget(trailing, 0, Qt::AlignVCenter);
    auto* chevron = new QWidget;
    chevron->setFixedWidth(28);
    auto* cl = new QVBoxLayout(chevron);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(new LumoIcon(LumoGlyph::chevronNext, 12, kLabelGrey), 0, Qt::AlignCenter);
    l->addWidget(chevron, 0, Qt::AlignVCenter);
    auto* press = new PressFeedback(w, PressKind::row);
    press->setObjectName(key);
    press->setOnTap(std::move(onTap));
    return press;
  };
  auto flatRow = [&](const QString& section, const AssignmentFlat& f, QList<QWidget*> below,
                     std::optional<QString> who = std::nullopt, std::optional<QString> extra = std::nullopt,
                     bool extraRed = false, bool checklist = false) {
    if (below.isEmpty())
      below << whoLine(t, who.value_or(nameOf(profiles, r.housekeeperOf.value(f.id))), extra, extraRed);
    QWidget* trailing = f.buildingOptionId ? static_cast<QWidget*>(new LumoIcon(LumoGlyph::buildingTall, 16, kAmber))
                                           : chip(OccupancyX::label(f.occupancy, t));
    const QString id = f.id;
    std::function<QWidget*()> make;
    if (checklist) {
      const AssignmentFlat flat = f;
      make = [c, flat] { return static_cast<QWidget*>(new AssignmentFlatScreen(*c, flat.id)); };
    } else {
      make = [c, id] { return static_cast<QWidget*>(new AssignmentFlatScreen(*c, id)); };
    }
    return row(QStringLiteral("report-%1-flat-%2").arg(section, id), f.placeName(t), below, trailing, push(make));
  };
  auto jobRow = [&](const QString& section, const MaintenanceJob& j, std::optional<QString> extra, bool extraRed) {
    const QString id = j.id;
    return row(QStringLiteral("report-%1-job-%2").arg(section, id), j.placeName(t),
               {whoLine(t, j.handymanId ? nameOf(profiles, *j.handymanId) : QString(), extra, extraRed)}, nullptr,
               push([c, id] { return static_cast<QWidget*>(new MaintenanceJobScreen(*c, id)); }));
  };
  auto personRow = [&](const QString& id, const std::optional<QString>& meta, bool red) {
    QList<QWidget*> below;
    if (meta && !meta->isEmpty()) below << text(*meta, red ? 600 : 400, 13, red ? kRed : kMuted);
    return row(QStringLiteral("report-person-") + id, nameOf(profiles, id), below, nullptr,
               [self, c, id] { if (self) (void)openPersonProfile(self, *c, id); });
  };
  auto taskRow = [&](const Task& task, bool overdue) {
    const QString id = task.id;
    return row(QStringLiteral("report-task-") + id, task.title,
               {text(overdue ? t.reportTasksOverdue() : t.reportTasksDueToday(), overdue ? 600 : 400, 13, overdue ? kRed : kMuted)},
               nullptr, push([c, id] { return static_cast<QWidget*>(new TaskDetailScreen(*c, id)); }));
  };

  auto section = [&](Section s) {
    const bool open = reportCardOpen(folds, s.key);
    auto* inner = new QWidget;
    auto* il = new QVBoxLayout(inner);
    il->setContentsMargins(0, 0, 0, 0);
    il->setSpacing(0);
    // Header.
    auto* head = new QWidget;
    auto* hl = new QHBoxLayout(head);
    hl->setContentsMargins(14, 12, 14, 12);
    hl->setSpacing(12);
    hl->addWidget(new LumoIcon(s.glyph, 20, kAmber), 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(text(s.title, 600, 17, AppTheme::colors().inkText));
    const std::optional<QString> sub = open ? s.subtitle : std::optional(s.subtitle.value_or(t.reportFolded()));
    if (sub) words->addWidget(text(*sub, 400, 13, kMuted));
    hl->addLayout(words, 1);
    if (s.count) {
      auto* n = text(QString::number(*s.count), 600, 15, s.countAlert && *s.count > 0 ? kRed : kDarkGrey, true);
      n->setObjectName(QStringLiteral("report-count-") + s.key);
      hl->addWidget(n, 0, Qt::AlignVCenter);
    }
    hl->addWidget(new LumoIcon(open ? LumoGlyph::chevronUp : LumoGlyph::chevronDown, 14, kLabelGrey), 0, Qt::AlignVCenter);
    auto* headTap = new PressFeedback(head, PressKind::row);
    headTap->setObjectName(QStringLiteral("report-fold-") + s.key);
    headTap->setAccessibleName(s.title);
    const QString key = s.key;
    headTap->setOnTap([c, key] {
      AppHaptics::tick();
      setReportCardOpen(*c, key, !reportCardOpen(c->read(cardFoldsProvider(kReportFoldGroup)), key));
    });
    il->addWidget(headTap);
    if (open) {
      for (QWidget* piece : s.lead) {
        il->addWidget(hairline());
        il->addWidget(piece);
      }
      if (s.rows.isEmpty() && s.lead.isEmpty() && s.emptyLine) {
        il->addWidget(hairline());
        il->addWidget(tickLine(*s.emptyLine));
      }
      const bool all = showingAll_.value(s.key) || s.rows.size() <= s.limit;
      for (int i = 0; i < s.rows.size(); ++i) {
        if (!all && i >= s.limit) {
          s.rows[i]->deleteLater();
          continue;
        }
        il->addWidget(hairline());
        il->addWidget(s.rows[i]);
      }
      if (!all) {
        il->addWidget(hairline());
        auto* more = text(s.showAllLabel.value_or(t.reportShowAll(s.rows.size())), 600, 14, kBrown);
        more->setAlignment(Qt::AlignCenter);
        more->setMinimumHeight(52);
        auto* moreTap = new PressFeedback(more, PressKind::row);
        moreTap->setObjectName(QStringLiteral("report-show-all-") + s.key);
        moreTap->setOnTap([self, key] {
          if (!self) return;
          AppHaptics::tick();
          self->showingAll_.insert(key, true);
          self->watch_->rebuildNow();
        });
        il->addWidget(moreTap);
      }
    } else {
      for (QWidget* w : s.rows + s.lead) w->deleteLater();
    }
    const bool accentOn = s.accent && s.count.value_or(0) > 0;
    col->addWidget(card(s.key, new Surface(inner, 18, accentOn ? s.accent : std::nullopt)));
    col->addSpacing(12);
  };

  group(t.checklistTargetFlats());
  {
    Section s{.key = QStringLiteral("not-ready"), .glyph = LumoGlyph::flat, .title = t.reportNotReady()};
    for (const AssignmentFlat& f : r.notReady) s.rows << flatRow(s.key, f, {});
    s.count = int(r.notReady.size());
    s.accent = kAmber;
    s.emptyLine = t.reportNotReadyNone();
    section(s);
  }
  {
    Section s{.key = QStringLiteral("attention"), .glyph = LumoGlyph::info, .title = t.reportAttention()};
    for (const AssignmentFlat& f : r.attention) {
      const QString note = f.workerNote.value_or(QString()).trimmed();
      QList<QWidget*> below;
      if (!note.isEmpty()) {
        auto* quote = text(QStringLiteral("\u201C") + note + QStringLiteral("\u201D"), 400, 14, kDarkGrey);
        quote->setObjectName(QStringLiteral("report-quote"));
        below << new Surface(quote, 10, kRed, QMargins(12, 8, 12, 8));
      } else {
        below << whoLine(t, nameOf(profiles, r.housekeeperOf.value(f.id)), t.checklistFlagged(), true);
      }
      s.rows << flatRow(s.key, f, below, std::nullopt, std::nullopt, false, true);
    }
    s.count = int(r.attention.size());
    s.accent = kRed;
    s.emptyLine = t.reportAttentionNone();
    section(s);
  }
  {
    Section s{.key = QStringLiteral("over-time"), .glyph = LumoGlyph::clock, .title = t.reportOverTime()};
    for (const OverTimeFlat& o : r.overTime) {
      const int over = std::max(0, o.tookMinutes - o.usualMinutes);
      QList<QWidget*> below{whoLine(t, nameOf(profiles, o.housekeeperId), std::nullopt, false)};
      auto* bar = new FillBar(o.tookMinutes > 0 ? std::clamp(double(o.usualMinutes) / o.tookMinutes, 0.05, 1.0) : 1.0,
                              QColor(217, 207, 189), 6);
      below << bar;
      auto* labels = new QHBoxLayout;
      labels->setSpacing(12);
      auto* lw = new QWidget;
      lw->setLayout(labels);
      labels->setContentsMargins(0, 0, 0, 0);
      labels->addWidget(text(t.reportUsual(minutesLabel(t, o.usualMinutes)), 400, 12, kMuted));
      labels->addWidget(text(t.reportTookOver(minutesLabel(t, o.tookMinutes), minutesLabel(t, over)), 600, 12, kRed));
      labels->addStretch(1);
      below << lw;
      s.rows << flatRow(s.key, o.flat, below);
    }
    s.count = int(r.overTime.size());
    s.accent = kRed;
    s.countAlert = true;
    s.emptyLine = t.reportOverTimeNone();
    section(s);
  }
  {
    Section s{.key = QStringLiteral("quick"), .glyph = LumoGlyph::clock, .title = t.reportQuick()};
    int noStart = 0;
    for (const QuickFlat& q : r.quick) {
      noStart += q.noStart;
      QList<QWidget*> below{whoLine(t, nameOf(profiles, q.housekeeperId), std::nullopt, false)};
      const QString tookLabel = q.tookMinutes > 0 ? minutesLabel(t, q.tookMinutes) : t.reportQuickUnderMinute();
      QString line;
      if (q.noStart) {
        const QString finisher = q.finishedBy ? nameOf(profiles, *q.finishedBy) : QString();
        line = !q.finishedBy || *q.finishedBy == q.housekeeperId ? t.reportQuickNoStart()
               : !finisher.isEmpty()                              ? t.reportQuickClosedBy(finisher)
                                                                  : t.reportQuickClosedBySomeone();
      } else if (!q.usualMinutes) {
        line = t.reportQuickTook(tookLabel);
      } else {
        line = t.reportOverTimeLine(minutesLabel(t, *q.usualMinutes), tookLabel);
      }
      below << text(line, 600, 12, kRed);
      s.rows << flatRow(s.key, q.flat, below);
    }
    s.count = int(r.quick.size());
    if (noStart > 0) s.subtitle = t.reportQuickNoStartCount(noStart);
    s.accent = kRed;
    s.countAlert = true;
    s.emptyLine = t.reportQuickNone();
    section(s);
  }
  {
    Section s{.key = QStringLiteral("leftovers"), .glyph = LumoGlyph::reopen, .title = t.reportLeftovers()};
    for (const UnfinishedFlat& u : r.leftoverFlats)
      s.rows << flatRow(s.key, u.flat, {}, nameOf(profiles, u.housekeeperId),
                        t.reportDaysAgo(u.daysLate(QDate::currentDate())), true);
    for (const UnfinishedJob& u : r.leftoverJobs)
      s.rows << jobRow(s.key, u.job, t.reportDaysAgo(u.workDate().daysTo(QDate::currentDate())), true);
    s.count = int(r.leftoverFlats.size() + r.leftoverJobs.size());
    s.accent = kRed;
    s.countAlert = true;
    s.emptyLine = t.reportLeftoversNone();
    section(s);
  }
  {
    Section s{.key = QStringLiteral("unseen"), .glyph = LumoGlyph::eyeOff, .title = t.reportUnseen()};
    for (const QString& id : r.unseen) s.rows << personRow(id, std::nullopt, false);
    s.count = int(r.unseen.size());
    s.emptyLine = t.reportAllClear();
    section(s);
  }
  {
    Section s{.key = QStringLiteral("proof"), .glyph = LumoGlyph::camera, .title = t.reportProofMissing()};
    for (const AssignmentFlat& f : r.noProof) s.rows << flatRow(s.key, f, {});
    s.count = int(r.noProof.size());
    s.emptyLine = r.flats.finished > 0 ? t.reportProofMissingNone() : t.reportNoFinishedYet();
    section(s);
  }
  {
    Section s{.key = QStringLiteral("ready"), .glyph = LumoGlyph::checkCircle, .title = t.reportReady()};
    const auto meValue = watch_->watch(profileProvider);
    const ProfileValue* me = meValue.valueOrNull();
    const QString zone = viewerZoneOf(me && *me ? &**me : nullptr);
    for (const AssignmentFlat& f : r.ready)
      s.rows << flatRow(s.key, f, {}, std::nullopt,
                        f.finishedAt ? std::optional(formatWallPattern(orgLocal(*f.finishedAt, zone), QStringLiteral("HH:mm"),
                                                                       t.localeName()))
                                     : std::nullopt);
    s.count = int(r.ready.size());
    s.emptyLine = t.reportReadyNone();
    section(s);
  }

  group(t.reportGroupJobsPeople());
  {
    Section s{.key = QStringLiteral("maintenance"), .glyph = LumoGlyph::maintenance, .title = t.tileMaintenance()};
    for (const MaintenanceJob& j : r.openJobs) s.rows << jobRow(s.key, j, std::nullopt, false);
    if (r.jobs.total > 0) {
      auto* lead = new QWidget;
      auto* ll = new QVBoxLayout(lead);
      ll->setContentsMargins(14, 12, 14, 12);
      ll->setSpacing(8);
      auto* line = new QHBoxLayout;
      line->addWidget(text(t.reportJobsLine(r.jobs.finished, r.jobs.total), 600, 13, AppTheme::colors().inkText), 1);
      line->addWidget(text(t.reportJobsOpenN(r.openJobs.size()), 400, 13, kMuted));
      ll->addLayout(line);
      ll->addWidget(new FillBar(double(r.jobs.finished) / r.jobs.total, kAmber, 6));
      s.lead << lead;
    }
    s.count = int(r.openJobs.size());
    s.emptyLine = t.reportJobsNone();
    section(s);
  }
  {
    Section s{.key = QStringLiteral("tasks"), .glyph = LumoGlyph::checkCircle, .title = t.reportTasksTitle()};
    for (const Task& task : r.overdueTasks) s.rows << taskRow(task, true);
    for (const Task& task : r.dueTodayTasks) s.rows << taskRow(task, false);
    const int n = int(r.overdueTasks.size() + r.dueTodayTasks.size());
    if (n > 0) s.count = n;
    s.countAlert = !r.overdueTasks.isEmpty();
    s.emptyLine = t.reportTasksNone();
    section(s);
  }
  {
    Section s{.key = QStringLiteral("people"), .glyph = LumoGlyph::peopleGroup, .title = t.reportPeople()};
    if (r.late.isEmpty()) s.lead << tickLine(t.reportNobodyLate());
    for (const LatePerson& p : r.late)
      s.lead << personRow(p.personId, p.firstIn ? t.reportLateCame(p.minutesLate) : t.reportLateStillOut(p.minutesLate),
                          !p.firstIn.has_value());
    auto chips = [&](const QString& label, const QStringList& ids) {
      auto* w = new QWidget;
      auto* l = new QVBoxLayout(w);
      l->setContentsMargins(14, 12, 14, 12);
      l->setSpacing(6);
      auto* line = new QHBoxLayout;
      line->addWidget(text(label, 600, 13, AppTheme::colors().inkText), 1);
      line->addWidget(text(QString::number(ids.size()), 400, 13, kMuted));
      l->addLayout(line);
      QStringList names;
      for (const QString& id : ids) names << nameOf(profiles, id);
      auto* list = text(names.join(QStringLiteral(", ")), 400, 13, AppTheme::colors().inkText);
      l->addWidget(list);
      return w;
    };
    if (!r.unplanned.isEmpty()) s.lead << chips(t.reportUnplanned(), r.unplanned);
    if (!r.pausedNow.isEmpty()) s.lead << chips(t.reportPausedNow(), r.pausedNow);
    if (!r.late.isEmpty()) s.count = int(r.late.size());
    section(s);
  }
  if (!r.people.isEmpty()) {
    Section s{.key = QStringLiteral("by-person"), .glyph = LumoGlyph::peopleGroup, .title = t.reportByPerson()};
    QList<PersonProgress> people = r.people;
    std::stable_sort(people.begin(), people.end(), [&](const PersonProgress& a, const PersonProgress& b) {
      const bool ua = a.done < a.total, ub = b.done < b.total;
      if (ua != ub) return ua;
      return nameOf(profiles, a.personId) < nameOf(profiles, b.personId);
    });
    for (const PersonProgress& p : people) {
      auto* w = new QWidget;
      w->setFixedHeight(48);
      auto* l = new QHBoxLayout(w);
      l->setContentsMargins(14, 0, 14, 0);
      l->setSpacing(10);
      const QString name = nameOf(profiles, p.personId);
      const bool unfinished = p.done < p.total;
      l->addWidget(new PersonAvatar({.name = name.isEmpty() ? std::nullopt : std::optional(name), .radius = 11}), 0,
                   Qt::AlignVCenter);
      auto* nm = text(name, unfinished ? 600 : 400, 14, AppTheme::colors().inkText);
      nm->setNoWrap(true);
      l->addWidget(nm, 1, Qt::AlignVCenter);
      auto* bar = new FillBar(p.total > 0 ? double(p.done) / p.total : 0, unfinished ? kAmber : QColor(15, 14, 12), 5);
      bar->setFixedWidth(76);
      l->addWidget(bar, 0, Qt::AlignVCenter);
      auto* n = text(QStringLiteral("%1/%2").arg(p.done).arg(p.total), 600, 14, unfinished ? kBrown : AppTheme::colors().inkText, true);
      n->setFixedWidth(40);
      n->setAlignment(Qt::AlignTrailing);
      l->addWidget(n, 0, Qt::AlignVCenter);
      auto* press = new PressFeedback(w, PressKind::row);
      press->setObjectName(QStringLiteral("report-progress-") + p.personId);
      const QString id = p.personId;
      press->setOnTap([self, c, id] { if (self) (void)openPersonProfile(self, *c, id); });
      s.rows << press;
    }
    s.subtitle = t.reportByPersonSub();
    auto* lead = text(t.reportUnfinishedFirst().toUpper(), 400, 11, kLabelGrey);
    lead->setContentsMargins(14, 12, 14, 4);
    s.lead << lead;
    s.limit = 8;
    s.showAllLabel = t.reportShowEveryone();
    section(s);
  }

  group(t.flatMenuLinen());
  {
    Section s{.key = QStringLiteral("linen"), .glyph = LumoGlyph::stock, .title = t.reportLinen()};
    const auto supplyRows = watch_->watch(dayReportSuppliesProvider(day_));
    const auto rules = watch_->watch(linenRulesProvider);
    const auto own = watch_->watch(flatLinenProvider);
    const auto sets = watch_->watch(linenSetsProvider);
    QHash<QString, int> counts = r.linenBySet;
    QList<std::pair<QString, Flat>> gaps;  // key id, flat
    if (supplyRows.hasValue() && rules.hasValue() && own.hasValue()) {
      const auto [byset, noRule] = reportSupplies(own.value(), supplyRows.value(), rules.value());
      counts = byset;
      for (const DayListRow& row : noRule) gaps.append({row.flat.id(), row.flat});
    } else {
      for (const AssignmentFlat& f : r.noLinenRule)
        if (f.flat) gaps.append({f.id, *f.flat});
    }
    QHash<QString, QString> names;
    QStringList order;
    if (const QList<LinenSet>* list = sets.valueOrNull()) {
      QList<LinenSet> sorted = *list;
      std::stable_sort(sorted.begin(), sorted.end(), [](const LinenSet& a, const LinenSet& b) { return a.sortOrder < b.sortOrder; });
      for (const LinenSet& set : sorted) {
        names.insert(set.id, set.name);
        order << set.id;
      }
    }
    int total = 0;
    for (int n : counts) total += n;
    s.count = total;
    if (!counts.isEmpty()) {
      auto* lead = new QWidget;
      auto* ll = new QVBoxLayout(lead);
      ll->setContentsMargins(0, 0, 0, 4);
      ll->setSpacing(0);
      auto* beds = text(t.reportBeds().toUpper(), 400, 11, kLabelGrey);
      beds->setContentsMargins(14, 12, 14, 4);
      ll->addWidget(beds);
      QStringList ids;
      for (const QString& id : order)
        if (counts.contains(id)) ids << id;
      for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (!ids.contains(it.key())) ids << it.key();
      for (const QString& id : ids) {
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("report-linen-set-") + id);
        line->setFixedHeight(38);
        auto* l = new QHBoxLayout(line);
        l->setContentsMargins(14, 0, 14, 0);
        auto* label = text(names.value(id, id), 400, 15, AppTheme::colors().inkText);
        label->setNoWrap(true);
        l->addWidget(label, 1);
        l->addWidget(text(QString::number(counts.value(id)), 600, 15, AppTheme::colors().inkText, true));
        ll->addWidget(line);
      }
      s.lead << lead;
    }
    for (const auto& [id, flat] : gaps) {
      const Flat shown = flat;
      s.rows << row(QStringLiteral("report-linen-flat-") + id, flat.name(), {text(t.reportLinenNoRule(), 600, 13, kBrown)},
                    nullptr, push([c, shown] { return static_cast<QWidget*>(new FlatLinenScreen(*c, shown)); }));
    }
    s.subtitle = t.reportBedsSub();
    s.limit = 1048576;
    if (gaps.isEmpty()) s.emptyLine = t.reportLinenNone();
    section(s);
  }
  (void)today;
  return out;
}

void openDayReport(QWidget* context, pobi::ProviderContainer& container, QDate day) {
  pobi::Navigator* nav = pobi::Navigator::of(context, true);
  if (!nav) return;
  (void)nav->pushPage(new DayReportScreen(container, day), QStringLiteral("day-report"));
}

}  // namespace app
