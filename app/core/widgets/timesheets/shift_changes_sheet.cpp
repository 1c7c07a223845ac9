/*
 * Shows what happened to one shift as two lists, the changes and, on request, the stored audit
 * rows. The constructor builds fixed slots, and render fills them from the watched providers each
 * time the watch scope rebuilds. The switch between the lists lives in rawShown_; setRawLogShown
 * changes it and rebuilds, so render is the one place that decides what is visible. The audit rows
 * are turned into titles and glyphs through rawAction.
 */
#include "app/core/widgets/timesheets/shift_changes_sheet.h"

#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/timesheets/data/hours_change.h"
#include "app/core/widgets/timesheets/change_row.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/feedback/sheet_async_view.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace shift_changes {

// Maps the stored verb to the one shown and looks into the row only for an update. For example, an
// "update" whose paused_at goes from null to a time, with the status unchanged, becomes "paused".
// A verb it does not know comes back as stored, and a missing one as an empty string.
QString rawAction(const QJsonObject& row) {
  const QString stored = row.value(QStringLiteral("action")).toString();
  if (stored == QLatin1String("insert")) return QStringLiteral("created");
  if (stored == QLatin1String("delete")) return QStringLiteral("deleted");
  if (stored != QLatin1String("update") && stored != QLatin1String("edited")) return stored;
  const QJsonValue before = row.value(QStringLiteral("old")), after = row.value(QStringLiteral("new"));
  if (before.isObject() && after.isObject()) {
    const QJsonObject o = before.toObject(), n = after.toObject();
    // A pause counts as such only while the status stays the same. If the status changes and
    // paused_at is cleared in the same update, the row is "edited", not "resumed". A status absent
    // from both sides compares equal.
    if (o.value(QStringLiteral("status")) == n.value(QStringLiteral("status"))) {
      const auto set = [](const QJsonObject& r) {
        const QJsonValue v = r.value(QStringLiteral("paused_at"));
        // A missing key reads as undefined and a stored null as null; both mean that no pause is
        // running.
        return !v.isNull() && !v.isUndefined();
      };
      if (!set(o) && set(n)) return QStringLiteral("paused");
      if (set(o) && !set(n)) return QStringLiteral("resumed");
    }
  }
  return QStringLiteral("edited");
}

}  // namespace shift_changes

namespace {

const QString kRawStamp = QStringLiteral("EEE d MMM, HH:mm");

QWidget* centred(const QString& text, const QString& key) {
  auto* s = new StyledText(text, [] { return AppType::style(500, 14, AppTheme::colors().muted); });
  s->setAlignment(Qt::AlignCenter);
  s->setObjectName(key);
  return s;
}

// Builds one row of the audit log. Title and glyph start as the raw action and a clock, so an
// action without a branch below still gets a readable row.
QWidget* rawRow(const QJsonObject& row, const ProfilesById& names, const AppLocalizations& t) {
  const QString action = shift_changes::rawAction(row);
  LumoGlyph glyph = LumoGlyph::historyClock;
  QString title = action;
  if (action == QLatin1String("created")) glyph = LumoGlyph::plusCircle, title = t.auditActionCreated();
  else if (action == QLatin1String("edited")) glyph = LumoGlyph::pencil, title = t.draftEditedStep();
  else if (action == QLatin1String("deleted")) glyph = LumoGlyph::trashBin, title = t.auditActionDeleted();
  else if (action == QLatin1String("paused")) glyph = LumoGlyph::pauseCircle, title = t.auditActionPaused();
  else if (action == QLatin1String("resumed")) glyph = LumoGlyph::play, title = t.auditActionResumed();
  const QJsonValue by = row.value(QStringLiteral("changed_by"));
  // A changed_by that is missing, not a string or not among the profiles leaves who null, and the
  // line then names an unknown user.
  const Profile* who = by.isString() ? names.find(by.toString()) : nullptr;
  QString line = who ? personName(who, t.auditUnknownUser()) : t.auditUnknownUser();
  // The time goes in front only if it parses, as in "Tue 3 Mar, 09:15 · name"; otherwise the line
  // is the name alone.
  if (const std::optional<pobi::Instant> at = pobi::Instant::parse(row.value(QStringLiteral("changed_at")).toString()))
    line = formatWallPattern(OrgClock::local(*at), kRawStamp, t.localeName()) + QStringLiteral(" · ") + line;
  return new FrameRow({.title = title,
                       .line = line,
                       .leading = new FrameGlyphWell(glyph),
                       .key = QStringLiteral("raw-row-") + row.value(QStringLiteral("id")).toString()});
}

}  // namespace

// The sheet keeps a reference to the container, which must therefore outlive it. The shift is kept
// as its own copy, so later changes to the caller's shift do not reach the sheet.
ShiftChangesSheet::ShiftChangesSheet(pobi::ProviderContainer& container, Shift shift, bool offerRawLog, QWidget* parent)
    : QWidget(parent), container_(container), shift_(std::move(shift)), offerRawLog_(offerRawLog) {
  setObjectName(QStringLiteral("shift-changes-sheet"));
  const AppLocalizations& t = uiTexts(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(new GlassSheetHeader({.title = t.tsChangesTitle(), .glyph = LumoGlyph::historyClock}));
  pobi::ProviderContainer* c = &container_;
  // The same key is built again in render. Both must name the same provider entry, or a reload
  // would refresh something the sheet does not show.
  const ShiftChangesKey key{shift_.id(), shift_.workerId()};
  changes_ = new SheetAsyncView(&AppLocalizations::tsChangesLoadFailed,
                                [c, key] { c->invalidate(hours_changes::shiftChangesProvider(key)); });
  column->addWidget(changes_);
  // A slot of its own lets render replace the link without disturbing the order of the column.
  linkSlot_ = new QWidget;
  auto* slot = new QVBoxLayout(linkSlot_);
  slot->setContentsMargins(0, 0, 0, 0);
  column->addWidget(linkSlot_);
  const QString id = shift_.id();
  raw_ = new SheetAsyncView(&AppLocalizations::auditLoadFailed,
                            [c, id] { c->invalidate(hours_changes::shiftRawAuditProvider(id)); });
  raw_->setVisible(false);
  column->addWidget(raw_);
  // Made last, because the first rebuild runs render, which uses changes_, linkSlot_ and raw_.
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

void ShiftChangesSheet::setRawLogShown(bool shown) {
  rawShown_ = shown;
  watch_->rebuildNow();
}

// Runs for the first time from the constructor and again on each rebuild. The change list is
// always watched, the audit log only while it is open.
void ShiftChangesSheet::render() {
  pobi::WatchScope& w = *watch_;
  const AppLocalizations& t = uiTexts(this);
  const ProfilesById names = orgProfilesNow(w);
  const auto changes = w.watch(hours_changes::shiftChangesProvider({shift_.id(), shift_.workerId()}));
  changes_->setValue<QList<HoursChange>>(changes, [&](const QList<HoursChange>& list) -> QWidget* {
    if (list.isEmpty()) return centred(t.tsChangesEmpty(), QStringLiteral("changes-empty"));
    std::vector<QWidget*> rows;
    for (const HoursChange& change : list) rows.push_back(new ChangeRow(change, names, true, {}));
    return new FrameListCard({.rows = rows});
  });

  // Only direct children are taken, as anything deeper is deleted with its parent. Hiding comes
  // first because deleteLater leaves the old link alive until control is back in the event loop.
  for (QWidget* old : linkSlot_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    old->hide();
    old->deleteLater();
  }
  if (offerRawLog_) {
    QPointer<ShiftChangesSheet> self(this);
    auto* link = new GlassLinkRow(LumoGlyph::historyClock, rawShown_ ? t.tsChangeShowChanges() : t.tsChangeShowAll(),
                                  [self] {
                                    // The switch is queued rather than made at once: it rebuilds
                                    // the sheet and so replaces the very link whose tap is still
                                    // being handled. The pointer is tested again when the queued
                                    // call runs, since the sheet may have closed by then.
                                    if (self)
                                      QMetaObject::invokeMethod(
                                          self, [self] { if (self) self->setRawLogShown(!self->rawShown_); },
                                          Qt::QueuedConnection);
                                  },
                                  QStringLiteral("changes-show-all"));
    link->setObjectName(QStringLiteral("changes-show-all"));
    linkSlot_->layout()->addWidget(link);
  }
  raw_->setVisible(offerRawLog_ && rawShown_);
  // Leaving before the watch below means the audit log is not requested from here until the member
  // opens it, and not at all where it is not offered.
  if (!offerRawLog_ || !rawShown_) return;
  const auto raw = w.watch(hours_changes::shiftRawAuditProvider(shift_.id()));
  raw_->setValue<QList<QJsonObject>>(raw, [&](const QList<QJsonObject>& rows) -> QWidget* {
    if (rows.isEmpty()) return centred(t.auditEmpty(), QStringLiteral("raw-empty"));
    std::vector<QWidget*> views;
    for (const QJsonObject& row : rows) views.push_back(rawRow(row, names, t));
    return new FrameListCard({.rows = views});
  });
}

QCoro::Task<void> showShiftChangesSheet(QWidget* context, pobi::ProviderContainer& container, bool offerRawLog,
                                        Shift shift) {
  // The shift is moved into the sheet. The awaited bool is dropped, because closing the sheet
  // carries no answer.
  auto opening = showLiquidGlassSheet<bool>(context, new ShiftChangesSheet(container, std::move(shift), offerRawLog));
  (void)co_await std::move(opening);
}

}  // namespace app
