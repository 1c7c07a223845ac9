#pragma once
// How far a new organisation has come with its three first steps: add a place, invite the team,
// plan the first day.

#include <QDate>
#include <QString>

#include <optional>

namespace app {

class AppLocalizations;

enum class StartStep { places, invite, planDay };

struct StartInputs {
  int members = 0;
  bool hasFlats = false;
  std::optional<QString> firstFlatName;
  std::optional<QString> firstFlatAddress;
  int plannedTomorrow = 0;  // planned flats of tomorrow now
  bool plannedBefore = false;  // tomorrow had a planned flat at an earlier time (device flag)
  std::optional<QString> sharedCode;  // the last invite code shared from this device
  QDate tomorrow;
};

struct StartProgress {
  bool placesDone = false;
  bool inviteDone = false;
  bool planDayDone = false;
  QDate tomorrow;
  std::optional<QString> placeLine;
  std::optional<QString> inviteLine;
  std::optional<QString> planLine;

  [[nodiscard]] bool isDone(StartStep step) const;
  [[nodiscard]] int count() const;
  [[nodiscard]] std::optional<StartStep> next() const;
  [[nodiscard]] bool allDone() const { return count() == 3; }
  [[nodiscard]] std::optional<QString> lineOf(StartStep step) const;
};

// A step's title, its line on an open card, and its view key.
[[nodiscard]] QString startTitleOf(StartStep step, const AppLocalizations& texts);
[[nodiscard]] QString startLineOf(StartStep step, const AppLocalizations& texts);
[[nodiscard]] QString startKeyOf(StartStep step);
[[nodiscard]] inline QString startLaterKeyOf(StartStep step) { return startKeyOf(step) + QStringLiteral("-later"); }

[[nodiscard]] StartProgress startProgressOf(const StartInputs& in, const AppLocalizations& texts);

// Device keys per organisation.
[[nodiscard]] QString startPlannedKey(const QString& orgId);
[[nodiscard]] QString inviteSharedKey(const QString& orgId);
[[nodiscard]] QString getStartedHiddenKey(const QString& orgId);

}  // namespace app
