#pragma once
// One order request: its number, status and facts, the timeline, the lines, the approvers' answers,
// who can see it and the comments, with the steps each member may take.
#include "app/core/domain/orders/data/draft_models.h"
#include "app/core/places/maps_links.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QPlainTextEdit;
class QVBoxLayout;

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class Flat;
struct FlatOption;

// A request's place as maps open it.
class RequestPlace final : public MapsPlace {
 public:
  RequestPlace(QString name, std::optional<QString> address, std::optional<double> lat, std::optional<double> lng)
      : name_(std::move(name)), address_(std::move(address)), lat_(lat), lng_(lng) {}
  [[nodiscard]] QString name() const override { return name_; }
  [[nodiscard]] std::optional<QString> address() const override { return address_; }
  [[nodiscard]] std::optional<double> addressLat() const override { return lat_; }
  [[nodiscard]] std::optional<double> addressLng() const override { return lng_; }

 private:
  QString name_;
  std::optional<QString> address_;
  std::optional<double> lat_, lng_;
};

// The flat's or building's own address and position when it has them, else the request's location
// text under its place label; none without either.
[[nodiscard]] std::optional<RequestPlace> requestMapsPlace(const QList<FlatOption>& buildings, const QList<Flat>& flats,
                                                           const std::optional<PlaceRef>& place,
                                                           const std::optional<QString>& placeLabel,
                                                           const std::optional<QString>& location);

class DraftDetailScreen : public QWidget {
  Q_OBJECT
 public:
  DraftDetailScreen(pobi::ProviderContainer& container, QString id, QWidget* parent = nullptr);

  [[nodiscard]] bool busy() const { return busy_; }
  QCoro::Task<void> respond(bool approve);
  QCoro::Task<void> markStep(QString step);
  QCoro::Task<void> post();
  QCoro::Task<void> edit();
  QCoro::Task<void> repeat();
  QCoro::Task<void> remove();

 private:
  void render();
  void setBusy(bool busy);
  [[nodiscard]] std::optional<DraftRequest> current() const;
  pobi::ProviderContainer& container_;
  QString id_;
  bool busy_ = false;
  bool posting_ = false;
  QString typed_;
  QVBoxLayout* page_ = nullptr;
  QPointer<QWidget> body_;
  QPointer<QPlainTextEdit> field_;
  pobi::WatchScope* watch_ = nullptr;
};

}  // namespace app
