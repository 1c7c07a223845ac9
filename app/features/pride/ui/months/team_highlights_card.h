#pragma once
// A month's team highlights: the month's title and one line per highlight with the people's faces,
// the label, the names and the figure; with its share card.

#include "app/core/auth/profile.h"
#include "app/features/pride/data/pride_months.h"

#include <QHash>
#include <QWidget>

#include <functional>

namespace pobi {
class ProviderContainer;
}  // namespace pobi

namespace app {

class AppLocalizations;

[[nodiscard]] QString highlightsTitle(const AppLocalizations& t, const QDate& month);
[[nodiscard]] QString highlightLabel(const AppLocalizations& t, HighlightKind kind);
[[nodiscard]] QString highlightNames(const AppLocalizations& t, const QList<HighlightPerson>& people);
[[nodiscard]] QString highlightValue(const AppLocalizations& t, const HighlightLine& line);
// "pobi-highlights-2025-03.png".
[[nodiscard]] QString highlightsFileName(const QDate& month);

class TeamHighlightsCard : public QWidget {
  Q_OBJECT
 public:
  TeamHighlightsCard(TeamHighlights highlights, QHash<QString, Profile> people, std::function<void()> onOpen = {},
                     std::function<void()> onShare = {}, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

class HighlightsShareCard : public QWidget {
  Q_OBJECT
 public:
  explicit HighlightsShareCard(const TeamHighlights& highlights, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

void showHighlightsShare(QWidget* context, pobi::ProviderContainer& container, const TeamHighlights& highlights);

}  // namespace app
