/*
 * Turns a month's rows into a table of people and lets the office save that table as a PDF. Every
 * change runs through render(), which throws away the widgets in content_ and builds them again
 * from watched providers. month_ and busy_ are plain fields that nothing watches, so code changing
 * what the tab should show asks the watch scope for a rebuild itself. exportPdf() takes its data
 * from the same providers for the same month, and uses busy_ to keep a second export from
 * starting.
 */
#include "app/features/pride/ui/months/months_tab.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/people/data/people_repository.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/media/media_thumbs.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/pride/data/months_pdf.h"
#include "app/features/pride/data/pride_months_providers.h"
#include "app/features/pride/ui/months/month_share_card.h"
#include "app/features/pride/ui/months/monthly_report_screen.h"
#include "app/features/pride/ui/months/team_highlights_card.h"
#include "app/features/pride/ui/pride_pieces.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// One figure: one line, scaled down to fit 42, at the end, with 8 before it.
QWidget* cell(const QString& text, std::function<TextStyle()> style, QHBoxLayout* row) {
  // Each figure takes 8 + 42 = 50 px, so four take 200. The header and the person rows both go
  // through here with the same 14 px side margins, which keeps the columns in line.
  row->addSpacing(8);
  auto* t = new StyledText(text, std::move(style));
  t->setShrinkToFit(true);
  t->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
  t->setFixedWidth(42);
  row->addWidget(t, 0, Qt::AlignVCenter);
  return t;
}

TextStyle headStyle() { return AppType::style(500, 11.5, AppTheme::colors().muted); }
TextStyle figureStyle() { return pride_pieces::figures(700, 15); }

}  // namespace

MonthsTab::MonthsTab(pobi::ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("pride-months-tab"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(withFoot(this, QMargins(0, 8, 0, 24)));
  col->setSpacing(0);
  // render() empties and refills this widget's layout, so both must exist before the first rebuild
  // below.
  content_ = new QWidget;
  auto* cl = new QVBoxLayout(content_);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->setSpacing(0);
  col->addWidget(content_);
  col->addStretch(1);
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

QDate MonthsTab::selectedMonth() {
  // Until a month is picked the default follows today: any day in March gives February.
  if (month_) return *month_;
  return previousMonth(prideToday(*watch_).date());
}

void MonthsTab::setMonth(QDate month) {
  // Any day may be passed in. Keeping one date per month means that two days of the same month ask
  // the provider for the same key.
  month_ = monthStart(month);
  watch_->rebuildNow();
}

void MonthsTab::render() {
  const AppLocalizations& t = uiTexts(this);
  // The callbacks below live in child widgets, so they reach the tab through a guarded pointer.
  QPointer<MonthsTab> self(this);
  auto* col = static_cast<QVBoxLayout*>(content_->layout());
  pride_pieces::clearRebuilt(col);
  // Read once for two uses: the default month is the one before it, while the pill may still step
  // forward into today's own month.
  const QDate today = prideToday(*watch_).date();
  const QDate month = month_ ? *month_ : previousMonth(today);
  const auto rows = watch_->watch(orgMonthsProvider(month));
  const auto peopleState = watch_->watch(allPeopleProvider);
  QHash<QString, Profile> people;
  if (peopleState.valueOrNull())
    for (const Profile& p : *peopleState.valueOrNull()) people.insert(p.id(), p);

  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  top->addWidget(new MonthPill(month, today, [self](QDate m) { if (self) self->setMonth(m); }), 1);
  // An empty callback leaves the square with nothing to run until the rows are loaded and no
  // export is running. exportPdf() tests both again, as it is public and can be called without the
  // square.
  pdf_ = new PdfSquare(QStringLiteral("pride-months-pdf"), busy_,
                       rows.hasValue() && !busy_ ? std::function<void()>([self] { if (self) (void)self->exportPdf(); })
                                                 : std::function<void()>());
  top->addWidget(pdf_, 0, Qt::AlignVCenter);
  col->addLayout(top);

  auto* slot = new QWidget;
  slot->setObjectName(QStringLiteral("pride-highlights-slot"));
  auto* sl = new QVBoxLayout(slot);
  const auto highlights = watch_->watch(teamHighlightsProvider(month));
  // Two tests: the first asks whether the provider has a value yet, the second whether that value
  // holds any highlights. Loading, failure and a month without highlights all end up as the plain
  // 14 px gap.
  if (highlights.valueOrNull() && *highlights.valueOrNull()) {
    sl->setContentsMargins(0, 14, 0, 14);
    sl->addWidget(new TeamHighlightsCard(**highlights.valueOrNull(), people));
  } else {
    sl->setContentsMargins(0, 0, 0, 0);
    slot->setFixedHeight(14);
  }
  col->addWidget(slot);

  // An error offers a retry, which invalidates the month this pass was drawn for; anything else
  // without a value counts as loading.
  if (!rows.hasValue()) {
    if (rows.hasError()) {
      col->addWidget(new RetryLine(QStringLiteral("pride-months-retry"), [self, month] {
        if (self) self->container_.invalidate(orgMonthsProvider(month));
      }));
    } else {
      col->addWidget(new SkeletonCard(280));
    }
    return;
  }
  const QList<OrgMonthRow>& list = rows.value();
  if (list.isEmpty()) {
    auto* none = new StyledText(t.prideNothingTitle(prideMonthName(month, t.localeName())),
                                [] { return AppType::bodyMedium().withColor(AppTheme::colors().muted); });
    none->setObjectName(QStringLiteral("pride-months-empty"));
    none->setAlignment(Qt::AlignHCenter);
    col->addWidget(none);
    return;
  }
  auto* label = new QHBoxLayout;
  label->setContentsMargins(4, 0, 4, 8);
  label->addWidget(new StyledText(t.reportPeople().toUpper(), [] { return AppType::sectionLabel(); }), 1);
  auto* count = new StyledText(t.taskVisibleToCount(int(list.size())), [] { return AppType::sectionLabel(); });
  count->setObjectName(QStringLiteral("pride-people-count"));
  label->addWidget(count);
  col->addLayout(label);

  auto* card = new pride_pieces::BorderedCard;
  auto* cl = new QVBoxLayout(card);
  cl->setContentsMargins(0, 0, 0, 4);
  cl->setSpacing(0);
  auto* head = new QWidget;
  auto* hl = new QHBoxLayout(head);
  hl->setContentsMargins(14, 10, 14, 4);
  hl->setSpacing(0);
  // Pushes the headings to the trailing edge, above the figures, where the rows have their avatar
  // and name.
  hl->addStretch(1);
  for (const QString& h : {t.prideColDays(), t.prideColFlats(), t.schedOnTime(), t.prideColRating()}) cell(h, headStyle, hl);
  cl->addWidget(head);
  for (const OrgMonthRow& r : list) {
    // A member without a loaded profile keeps the row and its figures; only the name falls back to
    // the general word.
    const auto found = people.constFind(r.userId);
    const std::optional<Profile> profile = found != people.constEnd() ? std::optional(*found) : std::nullopt;
    auto* row = new QWidget;
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(14, 10, 14, 10);
    rl->setSpacing(0);
    PersonAvatar::Options avatar{.profile = profile, .radius = 18, .container = &container_};
    rl->addWidget(new PersonAvatar(avatar), 0, Qt::AlignVCenter);
    rl->addSpacing(10);
    auto* name = new StyledText(profile ? profile->displayName(t.commonSomeone()) : t.commonSomeone(),
                                [] { return AppType::style(600, 15); });
    // Four figures leave a phone little room: a long name takes a second line rather than losing letters.
    name->setMaxLines(2);
    rl->addWidget(name, 1, Qt::AlignVCenter);
    const PersonMonth& m = r.month;
    cell(QString::number(m.days), figureStyle, rl);
    // Flats and other jobs share one column: 12 flats and 3 jobs show as 15.
    cell(QString::number(m.flats + m.jobs), figureStyle, rl);
    cell(onTimeText(m.onTime, m.late), figureStyle, rl);
    cell(averageOneDecimal(m.ratingAverage), figureStyle, rl);
    auto* press = new PressFeedback(row, PressKind::row);
    press->setObjectName(QStringLiteral("pride-month-row-") + r.userId);
    const QString id = r.userId;
    // Captures copies, since r refers into this pass's list and the tap comes later.
    press->setOnTap([self, id, month, profile] {
      if (self) openPersonMonth(self, self->container_, id, month, profile);
    });
    cl->addWidget(press);
  }
  col->addWidget(card);
}

QCoro::Task<void> MonthsTab::exportPdf() {
  if (busy_) co_return;
  // Fixed before the first wait, so picking another month meanwhile changes neither the contents
  // nor the file name.
  const QDate month = selectedMonth();
  const auto rows = container_.read(orgMonthsProvider(month));
  if (!rows.hasValue()) co_return;
  QPointer<MonthsTab> self(this);
  // Tracked apart from pdf_, which a render during the wait points at a new square. Sharing needs
  // this one still alive.
  QPointer<QWidget> tile(pdf_);
  busy_ = true;
  // Set on the square directly: a rebuild here would replace the very square that tile points to.
  if (pdf_) pdf_->setBusy(true);
  const AppLocalizations& t = uiTexts(this);
  try {
    QHash<QString, Profile> people;
    const auto peopleState = container_.read(allPeopleProvider);
    if (peopleState.valueOrNull())
      for (const Profile& p : *peopleState.valueOrNull()) people.insert(p.id(), p);
    MonthsPdfJob job = monthsPdfJobFor(t, month, rows.value(), people);
    loadMonthsPdfFonts(job);
    auto making = makeMonthsPdf(std::move(job));
    const QByteArray bytes = co_await std::move(making);
    // The tab may have been closed during the wait, so members are touched only after this test.
    if (self && tile) {
      AppHaptics::commit();
      const PrideShare share = container_.read(prideShareProvider);
      auto sharing = share(tile, bytes, monthsPdfFileName(month), QStringLiteral("application/pdf"));
      co_await std::move(sharing);
    }
  } catch (...) {
    // A failure in the fonts, the PDF or the sharing lands here. It is reported even when the tab
    // is gone; only the message needs the tab.
    CrashReporting::report(QStringLiteral("months pdf"), std::current_exception());
    AppHaptics::failure();
    if (self) AppFeedback::error(self, t.prideShareFailed());
  }
  // Reached after success and failure alike. The rebuild creates a square that can be tapped
  // again.
  if (self) {
    self->busy_ = false;
    self->watch_->rebuildNow();
  }
}

}  // namespace app
