#pragma once
// Where supplies will run short: the warning card listing each storage place that falls short over
// the next two days, and the block of one place with its item rows, when it was last counted and
// the way to count it. Plain views: every action goes back to the owner.

#include "app/core/domain/housekeeping/data/linen_shortage.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class AppLocalizations;
class WallTime;

// One item row of a place: short missing means the place has no count of the item.
struct LinenRow {
  QString item;
  std::optional<int> shortBy;
  std::optional<int> onHand;
  int needed = 0;
};

// "Counted today 07:05" on the organisation's today, else "Counted Tue 18:40"; " by <name>" after it
// when someone is named; empty without a count.
[[nodiscard]] QString countedText(const std::optional<WallTime>& countedAt, const std::optional<QString>& countedBy,
                                  const QDate& orgToday, const AppLocalizations& t);

class LinenPlaceBlock : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString place{};
    QString locationId{};
    QList<LinenRow> rows{};
    std::optional<pobi::Instant> countedAt{};
    std::optional<QString> countedBy{};
    std::function<void()> onCount{};  // none: no stock count link
    bool open = true;
    std::function<void()> onToggle{};  // none: no chevron
    std::optional<QString> shortLabel{};
  };
  explicit LinenPlaceBlock(Options options, QWidget* parent = nullptr);
};

// Nothing at all when no place has a short item.
class LinenShortCard : public QWidget {
  Q_OBJECT
 public:
  LinenShortCard(const LinenShortage& shortage, bool open, std::function<void()> onToggle,
                 std::function<void(const ShortPlace&)> onCount, QWidget* parent = nullptr);
  [[nodiscard]] bool empty() const { return empty_; }

 private:
  bool empty_ = true;
};

}  // namespace app
