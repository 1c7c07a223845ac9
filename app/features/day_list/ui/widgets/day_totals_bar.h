#pragma once
// The bar at the foot of the day list: how many flats have somebody, out of how many, with a thin
// progress line; a tap opens the day's totals (work, buildings, supplies, flats by type).

#include "app/core/domain/day_list/logic/day_list_totals.h"

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace app {

class AppLocalizations;

class DayTotalsBar : public QWidget {
  Q_OBJECT
 public:
  // The totals of the bar's rows with or without the finished flats; none while they are worked out.
  using TotalsFor = std::function<std::optional<DayTotals>(bool hideReady)>;
  struct Input {
    int total = 0;
    QDate day;
    int buildings = 0;
    int buildingCleans = 0;
    int buildingJobs = 0;
    TotalsFor totalsFor;
  };

  explicit DayTotalsBar(QWidget* parent = nullptr);
  void setInput(Input input);

  [[nodiscard]] static QString headline(const AppLocalizations& t, std::optional<int> assigned, int buildings,
                                        bool excludeReady);
  [[nodiscard]] static QString contextLine(const AppLocalizations& t, std::optional<int> assigned, int buildings,
                                           int total, bool excludeReady);
  [[nodiscard]] static std::optional<double> fraction(std::optional<int> assigned, int total);

  [[nodiscard]] std::optional<int> assigned() const { return assigned_; }
  [[nodiscard]] bool excludeReady() const { return excludeReady_; }
  [[nodiscard]] bool opens() const { return assigned_.has_value(); }
  [[nodiscard]] QString headlineText() const;
  [[nodiscard]] QString contextText() const;
  // Opens the totals in a sheet; its switches follow back into the bar.
  QCoro::Task<void> open();
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  void recount();
  Input in_;
  std::optional<int> assigned_;
  bool excludeReady_ = false;
  bool itemsOpen_ = false;
  bool hovered_ = false;
};

// The totals of one day, as the sheet shows them.
class DayTotalsPanel : public QWidget {
  Q_OBJECT
 public:
  struct Input {
    DayTotals totals;
    QDate day;
    int buildings = 0;
    int buildingCleans = 0;
    int buildingJobs = 0;
    bool excludeReady = false;
    bool itemsOpen = false;
    std::function<void()> onToggleReady;
    std::function<void()> onToggleItems;
  };
  explicit DayTotalsPanel(Input input, QWidget* parent = nullptr);
};

}  // namespace app
