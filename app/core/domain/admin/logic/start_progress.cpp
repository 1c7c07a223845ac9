/*
 * Turns a snapshot of organisation facts into three done flags with optional result lines, and
 * supplies the texts and keys that go with each step. startProgressOf fills the flags once;
 * isDone, count and next then only read them. Steps are independent, so a later one can be done
 * before an earlier one.
 */
#include "app/core/domain/admin/logic/start_progress.h"

#include "app/l10n/app_localizations.h"

namespace app {

bool StartProgress::isDone(StartStep step) const {
  switch (step) {
    case StartStep::places: return placesDone;
    case StartStep::invite: return inviteDone;
    case StartStep::planDay: return planDayDone;
  }
  return false;
}

int StartProgress::count() const { return int(placesDone) + int(inviteDone) + int(planDayDone); }

std::optional<StartStep> StartProgress::next() const {
  // This list sets the order in which steps are offered: with places and planDay done, the answer
  // is invite.
  for (StartStep s : {StartStep::places, StartStep::invite, StartStep::planDay})
    if (!isDone(s)) return s;
  return std::nullopt;
}

std::optional<QString> StartProgress::lineOf(StartStep step) const {
  switch (step) {
    case StartStep::places: return placeLine;
    case StartStep::invite: return inviteLine;
    case StartStep::planDay: return planLine;
  }
  return std::nullopt;
}

StartProgress startProgressOf(const StartInputs& in, const AppLocalizations& t) {
  StartProgress p;
  p.tomorrow = in.tomorrow;
  p.placesDone = in.hasFlats;
  p.inviteDone = in.members > 1 || in.sharedCode.has_value();
  // The earlier-plan flag keeps the step done after tomorrow's plan is emptied; planLine then
  // stays absent because it needs a current count.
  p.planDayDone = in.plannedTomorrow >= 1 || in.plannedBefore;
  if (in.firstFlatName) {
    // A missing or blank address leaves the name alone, without a dangling separator.
    const QString address = in.firstFlatAddress.value_or(QString()).trimmed();
    p.placeLine = address.isEmpty() ? *in.firstFlatName : *in.firstFlatName + QStringLiteral(" · ") + address;
  }
  if (in.members > 1)
    p.inviteLine = t.startJoined(in.members - 1);
  else if (in.sharedCode)
    p.inviteLine = t.startCodeShared(*in.sharedCode);
  if (in.plannedTomorrow >= 1) p.planLine = t.startPlanned(in.plannedTomorrow);
  return p;
}

// These prefixes followed by the organisation id form device storage keys; changing one would
// leave values saved under the old key unread.
QString startPlannedKey(const QString& orgId) { return QStringLiteral("start_planned_") + orgId; }
QString inviteSharedKey(const QString& orgId) { return QStringLiteral("invite_shared_") + orgId; }
QString getStartedHiddenKey(const QString& orgId) { return QStringLiteral("get_started_hidden_") + orgId; }

QString startTitleOf(StartStep step, const AppLocalizations& t) {
  switch (step) {
    case StartStep::places: return t.startPlace();
    case StartStep::invite: return t.startInvite();
    case StartStep::planDay: return t.startPlanDay();
  }
  return {};
}

QString startKeyOf(StartStep step) {
  switch (step) {
    case StartStep::places: return QStringLiteral("start-places");
    case StartStep::invite: return QStringLiteral("start-invite");
    case StartStep::planDay: return QStringLiteral("start-plan-day");
  }
  return {};
}

QString startLineOf(StartStep step, const AppLocalizations& t) {
  switch (step) {
    case StartStep::places: return t.startPlaceLine();
    case StartStep::invite: return t.startInviteLine();
    case StartStep::planDay: return t.startPlanDayLine();
  }
  return {};
}

}  // namespace app
