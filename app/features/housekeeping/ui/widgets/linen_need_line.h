#pragma once
// "BRING": the supplies a housekeeper takes to a flat or a building item of the day, as chips that
// wrap. Draws nothing while its data loads, so a card does not pass through "Nothing to bring".

#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/domain/housekeeping/data/linen_models.h"

#include <QStringList>
#include <QWidget>

#include <optional>

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class LinenNeedLine : public QWidget {
  Q_OBJECT
 public:
  // Give a flat, or a building option id; the flat's own list or its type and setup rule decide.
  LinenNeedLine(pobi::ProviderContainer& providers, std::optional<Flat> flat, std::optional<QString> building,
                QWidget* parent = nullptr);

  // None while nothing is drawn; else the chip texts (empty: "Nothing to bring").
  [[nodiscard]] const std::optional<QStringList>& texts() const { return texts_; }

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  void render();
  void drawn(const QList<LinenLine>& lines, const QList<LinenSet>& sets);
  // Lays the chips out for `width`; answers the height, and paints when a painter is given.
  int place(int width, QPainter* p) const;

  pobi::ProviderContainer& providers_;
  std::optional<Flat> flat_;
  std::optional<QString> building_;
  std::optional<QStringList> texts_;
  pobi::WatchScope* watch_;
};

}  // namespace app
