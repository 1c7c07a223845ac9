#pragma once
// Dates of birth: the member's own date with the show-to-team switch, an admin's entry for another
// member, the picker both use, and the manager home's birthday line.

#include "app/core/auth/profile.h"
#include "app/core/domain/pride/data/pride_records.h"

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QVBoxLayout;

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class AppLocalizations;

inline const QDate kBirthdayFirst{1940, 1, 1};

class BirthdayDetailsCard : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString title;
    Birthday birthday;
    QString line;
    std::function<void()> onPick;
    std::function<void(bool)> onSwitch;  // none: the switch only shows the flag
    QString dateKey, switchKey, cardKey;
  };
  explicit BirthdayDetailsCard(Options options, QWidget* parent = nullptr);
};

class MyBirthdayCard : public QWidget {
  Q_OBJECT
 public:
  MyBirthdayCard(pobi::ProviderContainer& container, std::optional<QString> title = std::nullopt, QWidget* parent = nullptr);

  [[nodiscard]] std::optional<Birthday> shown() const;
  // A switch change or a picked date, as the card writes it.
  void write(Birthday next, Birthday previous);

 private:
  void render();
  QCoro::Task<void> pick();
  QCoro::Task<void> save(Birthday next, Birthday previous);

  pobi::ProviderContainer& container_;
  std::optional<QString> title_;
  std::optional<Birthday> local_;
  pobi::WatchScope* watch_ = nullptr;
  QVBoxLayout* column_ = nullptr;
};

// An admin's view of another member's date in the person editor: the date can be entered, the switch
// only shows; on oneself it is the own card.
class PersonBirthdaySection : public QWidget {
  Q_OBJECT
 public:
  PersonBirthdaySection(pobi::ProviderContainer& container, QString userId, QString firstName, QWidget* parent = nullptr);

 private:
  void render();
  QCoro::Task<void> pick();

  pobi::ProviderContainer& container_;
  QString userId_;
  QString firstName_;
  std::optional<Birthday> local_;
  bool self_ = false;
  pobi::WatchScope* watch_ = nullptr;
  QVBoxLayout* column_ = nullptr;
};

struct PickedBirthday {
  bool changed = false;
  std::optional<QDate> date;
};
// The latest pickable date of birth: today's day, sixteen years back.
[[nodiscard]] QDate latestBirthDate(const QDate& today);
QCoro::Task<PickedBirthday> pickBirthday(QWidget* context, QDate today, std::optional<QDate> current);

// The manager home's line: one name, two names, or how many.
[[nodiscard]] QString homeBirthdayLabel(const AppLocalizations& t, const QList<BirthdayToday>& people);
// The person's name with their work: "Hannah Reed · Housekeeper".
[[nodiscard]] QString homeBirthdayWho(const AppLocalizations& t, const BirthdayToday& person,
                                      const std::optional<QList<Profile>>& profiles);

}  // namespace app
