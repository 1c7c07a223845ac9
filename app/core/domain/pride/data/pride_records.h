#pragma once
// The organisation's milestones, a member's streaks and birthdays as the pride procedures send them.
// Read tolerantly: a row of an unexpected shape is dropped or read as none; a number that is there but
// not a number throws RowFormatError.

#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace app {

enum class MilestoneCounter { people, clockIns, flats, fiveStar, cleanDays, orgDays };

enum class MilestoneKind {
  people10,
  people50,
  clockIns1000,
  clockIns10000,
  flats100,
  flats1000,
  flats10000,
  fiveStar100,
  clean30,
  clean100,
  oneYear,
};

namespace milestone_kinds {

inline constexpr int kCount = 11;

[[nodiscard]] QList<MilestoneKind> all();
[[nodiscard]] QString wireName(MilestoneKind kind);
[[nodiscard]] std::optional<MilestoneKind> fromWire(const QString& wire);
[[nodiscard]] MilestoneCounter counter(MilestoneKind kind);
[[nodiscard]] int target(MilestoneKind kind);
// The key a counter travels under in the milestone counts.
[[nodiscard]] QString counterKey(MilestoneCounter counter);

}  // namespace milestone_kinds

struct OrgMilestone {
  MilestoneKind milestone = MilestoneKind::people10;
  QDate reachedOn;

  [[nodiscard]] static std::optional<OrgMilestone> fromJson(const QJsonValue& value);
  // Anything but a list gives an empty list; rows that do not read are dropped.
  [[nodiscard]] static QList<OrgMilestone> listFromJson(const QJsonValue& value);
  bool operator==(const OrgMilestone&) const = default;
};

struct OrgMilestones {
  QHash<MilestoneCounter, int> counts;
  QList<OrgMilestone> reached;

  [[nodiscard]] static std::optional<OrgMilestones> fromJson(const QJsonValue& value);
  // The counter, never past the kind's target.
  [[nodiscard]] int stepOf(MilestoneKind kind) const;
  [[nodiscard]] double fractionOf(MilestoneKind kind) const;
  // The unreached kind nearest to done; on equal fractions the earlier kind. None when all are reached.
  [[nodiscard]] std::optional<MilestoneKind> next() const;
  [[nodiscard]] bool isReached(MilestoneKind kind) const;
};

enum class StreakKind { fiveStar, onTime };

namespace streak_kinds {
[[nodiscard]] QString wireName(StreakKind kind);
[[nodiscard]] std::optional<StreakKind> fromWire(const QString& wire);
}  // namespace streak_kinds

struct Streak {
  StreakKind kind = StreakKind::fiveStar;
  int current = 0;
  int best = 0;
  std::optional<int> monthBest;
  std::optional<QDate> lastOn;

  // None without "current" or "best".
  [[nodiscard]] static std::optional<Streak> fromJson(StreakKind kind, const QJsonObject& row);
  // Keyed by wire name; unknown keys and rows that do not read are skipped.
  [[nodiscard]] static QHash<StreakKind, Streak> mapFromJson(const QJsonValue& value);
  // A streak that was running and broke on `day`.
  [[nodiscard]] bool brokeOn(const QDate& day) const;
};

struct Birthday {
  std::optional<QDate> dateOfBirth;
  bool visible = false;
  bool byAdmin = false;

  [[nodiscard]] static std::optional<Birthday> fromJson(const QJsonValue& value);
  bool operator==(const Birthday&) const = default;
};

struct BirthdayToday {
  QString userId;
  QString name;
};

// A date or date-time given as text, as that calendar day; anything else gives none.
[[nodiscard]] std::optional<QDate> prideDateOf(const QJsonValue& value);

// A person as pride shows them: the first word of the trimmed name, and the first letters of the first
// two words, upper-cased.
struct PrideName {
  QString first;
  QString initials;
};
[[nodiscard]] PrideName prideNameOf(const QString& fullName);

// Whether a birthday falls on `today`: 29 February falls on 28 February in years without it.
[[nodiscard]] bool isBirthdayOn(const QDate& birth, const QDate& today);

}  // namespace app
