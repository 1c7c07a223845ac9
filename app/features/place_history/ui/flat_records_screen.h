#pragma once
// Every building and flat of the organisation, with a search, for the office to pick a place and open
// its records; on a desktop the records open beside the list.
#include "app/core/domain/housekeeping/data/housekeeping_models.h"

#include <QCoroTask>
#include <QHash>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class DetailHost;
class GlassSearchField;

// The flat's building and area labels, each when known and not blank, joined by " · "; none when
// neither is left.
[[nodiscard]] std::optional<QString> flatRecordsLine(const Flat& flat, const QHash<QString, QString>& buildings,
                                                     const QHash<QString, QString>& areas);

struct FlatRecordsMatches {
  QList<FlatOption> buildings;  // active ones only
  QHash<QString, int> flatCount;  // by building id
  QList<Flat> flats;
  bool none = false;  // no flat and no active building at all
};
// The active buildings and the flats that match the query, in the lists' order.
[[nodiscard]] FlatRecordsMatches flatRecordsMatches(const QString& query, const QList<Flat>& flats,
                                                    const QList<FlatOption>& buildings,
                                                    const QHash<QString, QString>& areas);

class FlatRecordsScreen : public QWidget {
  Q_OBJECT
 public:
  explicit FlatRecordsScreen(pobi::ProviderContainer& providers, QWidget* parent = nullptr);
  [[nodiscard]] DetailHost* host() const { return host_; }

 private:
  void render();
  void retry();

  pobi::ProviderContainer& providers_;
  pobi::WatchScope* watch_ = nullptr;
  GlassSearchField* search_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QWidget* body_ = nullptr;
  DetailHost* host_ = nullptr;
  QString query_;
};

// Pushes the flat records as a page titled "Flat records"; done when it is closed.
QCoro::Task<void> openFlatRecords(QWidget* context, pobi::ProviderContainer& providers);

}  // namespace app
