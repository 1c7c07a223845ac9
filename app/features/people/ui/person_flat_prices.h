#pragma once
// A housekeeper's or handyman's own price per flat type, as the person editor shows it under the
// per-flat pay basis: the organisation's prices, or the member's own where they are paid differently.
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace pobi {
class ProviderContainer;
}  // namespace pobi

namespace app {

struct FlatOption;

class PersonFlatPrices : public QWidget {
  Q_OBJECT
 public:
  PersonFlatPrices(pobi::ProviderContainer& container, QString memberId, QWidget* parent = nullptr);

  // The member's prices reached the fields (once; later reloads leave the typing alone).
  [[nodiscard]] bool pricesLoaded() const { return pricesLoaded_; }
  [[nodiscard]] bool ownPrices() const { return ownPrices_; }
  void setOwnPrices(bool on);
  void setPrice(const QString& optionId, const QString& text);

  struct Read {
    std::optional<QString> error;
    QList<QPair<QString, qint64>> prices;  // option id to pence, empty fields left out
  };
  [[nodiscard]] Read read() const;

  // Shows these types and prices as if they had loaded.
  void loaded(QList<FlatOption> types, const QHash<QString, qint64>& prices);

 private:
  QCoro::Task<void> load(pobi::ProviderContainer& container, QString memberId);
  void rebuild();
  struct Type {
    QString id;
    QString label;
    std::optional<qint64> orgPrice;
  };
  std::optional<QList<Type>> types_;
  bool pricesLoaded_ = false;
  bool ownPrices_ = false;
  QList<QPair<QString, QString>> texts_;  // option id to the typed price
};

}  // namespace app
