/*
 * Builds the menu sheet for one maintenance job and hands back the entry that was tapped as a
 * short string. showJobMenuSheet puts the content from makeJobMenuSheet into a glass sheet and
 * waits; each card and the delete row close that sheet with their own result through one shared
 * helper. Nothing here changes the job, so a caller has to act on the answer. The content sits in
 * a wrapper that can run jobMenuColumn again, which is why the job and the name are kept as
 * copies.
 */
#include "app/features/maintenance/ui/job_menu_sheet.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/ui/behaviour/new_words.h"
#include "app/core/ui/behaviour/side_pads.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace {

// The pattern gives short weekday, day and short month, so Monday 3 June reads like "Mon 3 Jun" in
// English. The words follow the application's default QLocale.
QString jobMenuDay(const QDate& day) { return formatWallPattern(WallTime(day), QStringLiteral("EEE d MMM"), QLocale().name()); }

// The delete entry is a plain row under the cards, not a card of its own: the trash glyph where the
// cards have their wells, and the words in red where their titles start.
QWidget* jobDeleteRow(const QString& label, std::function<void()> onTap) {
  auto* face = new QWidget;
  face->setMinimumHeight(52);
  auto* row = new QHBoxLayout(face);
  setStartEndMargins(face, row, QMargins(16, 0, 14, 0));
  row->setSpacing(0);
  const QColor danger = AppTheme::colors().danger;
  auto* glyph = new LumoIcon(LumoGlyph::trash, 20, danger);
  // The box is wider than its 20 pixel glyph so that it fills the column of the cards' wells: 16
  // margin + 46 box + 14 spacing starts the words 76 pixels from the start edge.
  glyph->setFixedSize(46, 20);
  row->addWidget(glyph, 0, Qt::AlignVCenter);
  row->addSpacing(14);
  auto* words = new StyledText(label, [] { return AppType::style(600, 16, AppTheme::colors().danger); });
  words->setNoWrap(true);
  row->addWidget(words, 1, Qt::AlignVCenter);
  auto* press = new PressFeedback(face, PressKind::row);
  press->setObjectName(QStringLiteral("job-delete"));
  press->setBorderRadius(20);
  press->setAccessibleName(label);
  setAccessibleRole(press, QAccessible::Button);
  press->setOnTap(std::move(onTap));
  return press;
}

// A card whose title and line may each take a second line (a long handyman's name, German's long
// words), then are cut.
GlassDestinationCard* upToTwoLines(GlassDestinationCard* card) {
  // findChildren searches the whole tree below the card, so this reaches every text the card has
  // already built; one added after this call would keep its own limit.
  for (StyledText* text : card->findChildren<StyledText*>()) text->setMaxLines(2);
  return card;
}

QWidget* jobMenuColumn(const MaintenanceJob& job, const std::optional<QString>& handyman) {
  const AppLocalizations& t = uiTexts();
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("job-menu-sheet"));
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  const QString day = jobMenuDay(job.workDate);
  col->addWidget(new GlassSheetHeader({.title = job.placeName(t),
                                       .eyebrow = t.jobMenuEyebrow(day),
                                       .closeKey = QStringLiteral("job-menu-close")}));
  col->addSpacing(16);
  // The entries hold this guarded pointer instead of w itself. If the column has been deleted, for
  // instance after being made again in another language, a late tap finds null and does nothing.
  QPointer<QWidget> sheet(w);
  auto choose = [sheet](const QString& result) {
    return [sheet, result] { if (sheet) popSheet(sheet, QVariant(result)); };
  };
  // Picks both the line and the answer of the tasks card. A job that is paused, running or
  // finished still gets a tappable card, but it explains the refusal and answers "tasks-hint"
  // instead of "tasks".
  const bool notStarted = job.progress == JobProgress::notStarted;
  col->addWidget(upToTwoLines(new GlassDestinationCard({.label = t.jobChangeHandyman(),
                                                        .line = t.jobMenuNow(handyman.value_or(t.newJobNobody())),
                                                        .glyph = LumoGlyph::swap,
                                                        .wrap = true,
                                                        .onTap = choose(QStringLiteral("reassign")),
                                                        .key = QStringLiteral("job-menu-reassign")})));
  col->addSpacing(10);
  col->addWidget(upToTwoLines(new GlassDestinationCard({.label = t.jobMoveDay(),
                                                        .line = t.jobMenuNow(day),
                                                        .glyph = LumoGlyph::calendar,
                                                        .wrap = true,
                                                        .onTap = choose(QStringLiteral("move")),
                                                        .key = QStringLiteral("job-move-day")})));
  col->addSpacing(10);
  // Whether the job can go, and why not, is read in full, however many lines it takes.
  col->addWidget(new GlassDestinationCard({.label = t.moveToTasks(),
                                           .line = notStarted ? t.moveToTasksLine() : t.moveJobStartedHint(),
                                           .glyph = LumoGlyph::tasks,
                                           .wrap = true,
                                           .onTap = choose(notStarted ? QStringLiteral("tasks") : QStringLiteral("tasks-hint")),
                                           .key = QStringLiteral("job-move-tasks")}));
  col->addSpacing(6);
  col->addWidget(jobDeleteRow(t.jobDeleteAction(), choose(QStringLiteral("delete"))));
  return w;
}

}  // namespace

QWidget* makeJobMenuSheet(const MaintenanceJob& job, const std::optional<QString>& handyman) {
  // Captured by value because the wrapper may call this again long after the references passed in
  // have gone.
  return new RemadeInNewWords([job, handyman]() -> QWidget* { return jobMenuColumn(job, handyman); });
}

// The job and the name are taken by value so that they live in the coroutine's own frame;
// references could dangle once the caller moves on while the sheet is still open.
QCoro::Task<std::optional<QString>> showJobMenuSheet(QWidget* context, MaintenanceJob job,
                                                     std::optional<QString> handyman) {
  co_return co_await showLiquidGlassSheet<QString>(context, makeJobMenuSheet(job, handyman));
}

}  // namespace app
