#pragma once
// The badge card of a profile (earned badges, then the nearest ones as progress tiles) and the badge
// sheet that a tile or a celebration opens.

#include "app/core/domain/pride/data/badges.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QVariantAnimation;
class QVBoxLayout;

namespace pobi {
class ProviderContainer;
}  // namespace pobi

namespace app {

class BadgesCard : public QWidget {
  Q_OBJECT
 public:
  using Open = std::function<void(BadgeKind, std::optional<EarnedBadge>)>;
  static constexpr int kCollapsed = 3;
  static constexpr int kWideFrom = 560;

  BadgesCard(QList<EarnedBadge> badges, BadgeProgress progress, Profile profile, Open onOpen, QWidget* parent = nullptr);

  [[nodiscard]] bool expanded() const { return expanded_; }
  [[nodiscard]] int columns() const { return columns_; }
  [[nodiscard]] int tileCount() const;
  [[nodiscard]] static int columnsFor(int width) { return width >= kWideFrom ? 4 : 3; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  struct TileData {
    BadgeKind kind;
    bool earned;
    QString name;
    QString line;
    std::optional<double> fraction;
    std::optional<EarnedBadge> badge;
  };
  void build();
  void placeTiles();
  // Shows or hides the rest, the tile area's height easing to its new size.
  void growTiles();

  QList<TileData> tiles_;
  int earnedCount_ = 0;
  Open onOpen_;
  Profile profile_;
  bool expanded_ = false;
  int columns_ = 3;
  QWidget* tileArea_ = nullptr;
  QGridLayout* grid_ = nullptr;
  QWidget* moreRow_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QVariantAnimation* grow_ = nullptr;
};

struct BadgeSheetAsk {
  std::optional<EarnedBadge> badge;
  QString firstName;
  QString initials;
  BadgeKind kind = BadgeKind::firstWeek;
  bool canShare = false;
  std::optional<Profile> profile;
  std::optional<QString> caption;  // shown for a badge not earned yet
};

// Completes when the sheet closes.
QCoro::Task<void> showBadgeSheet(QWidget* context, pobi::ProviderContainer& container, BadgeSheetAsk ask);
// The sheet's content, for the opener and tests; sharing an earned badge needs the container.
[[nodiscard]] QWidget* buildBadgeSheet(const BadgeSheetAsk& ask, QWidget* context,
                                       pobi::ProviderContainer* container = nullptr);

}  // namespace app
