#pragma once
// Picking a guest arrival time by hand: a round dial of hours (two rings, 0 to 23) or minutes (in
// fives) that takes taps and drags, two large boxes that turn into fields for typing, and the sheet
// built from them.

#include <QCoroTask>
#include <QPointF>
#include <QTime>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace app {

class GlassSheetButton;

// "7" -> "07"; two digits at least.
[[nodiscard]] QString twoDigits(int n);

class EtaDial : public QWidget {
  Q_OBJECT
 public:
  using OnChanged = std::function<void(int value, bool done)>;
  EtaDial(bool minutes, int value, OnChanged onChanged, QWidget* parent = nullptr);
  void setState(bool minutes, int value);
  [[nodiscard]] bool minutes() const { return minutes_; }
  [[nodiscard]] int value() const { return value_; }

  // The centre of a value's label on the dial.
  [[nodiscard]] static QPointF offsetFor(int value, bool hours);
  // The value under a point of the dial.
  [[nodiscard]] static int valueAt(QPointF point, bool minutes);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void at(QPointF point, bool done);
  void refreshName();
  bool minutes_;
  int value_;
  OnChanged onChanged_;
  std::optional<QPointF> down_;
  bool dragging_ = false;
};

// One large two-digit box of an hour or a minute; a text field while typing.
class EtaTimeBox : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    int value = 0;
    bool selected = false;
    bool typing = false;
    QString boxKey;
    QString fieldKey;
    std::function<void()> onTap;
    std::function<void(const QString&)> onChanged;
    int height = 84;
    double fontSize = 44;
  };
  explicit EtaTimeBox(Options options, QWidget* parent = nullptr);
  void setState(int value, bool selected, bool typing);
  void setFieldText(const QString& text);
  [[nodiscard]] QLineEdit* field() const { return field_; }
  [[nodiscard]] double radius() const;
  [[nodiscard]] bool selected() const { return o_.selected; }
  [[nodiscard]] bool typing() const { return o_.typing; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  Options o_;
  QLineEdit* field_;
};

// The sheet: both boxes, the dial (or the labels while typing), Cancel and "Set 15:00".
class EtaTimeSheet : public QWidget {
  Q_OBJECT
 public:
  explicit EtaTimeSheet(QTime initial, QWidget* parent = nullptr);
  [[nodiscard]] int hour() const { return hour_; }
  [[nodiscard]] int minute() const { return minute_; }
  [[nodiscard]] bool minutesActive() const { return minutes_; }
  [[nodiscard]] bool typing() const { return typing_; }
  [[nodiscard]] EtaDial* dial() const { return dial_; }
  [[nodiscard]] EtaTimeBox* hourBox() const { return hourBox_; }
  [[nodiscard]] EtaTimeBox* minuteBox() const { return minuteBox_; }
  [[nodiscard]] QString confirmLabel() const;
  void tapBox(bool minuteBox);
  void pick(int value, bool done);
  void typed();

 private:
  void refresh();
  int hour_;
  int minute_;
  bool minutes_ = false;
  bool typing_ = false;
  EtaTimeBox* hourBox_;
  EtaTimeBox* minuteBox_;
  EtaDial* dial_;
  QWidget* labels_;
  GlassSheetButton* confirm_;
};

// The confirmed time; none when cancelled or dismissed. Opens at 15:00 without a time.
QCoro::Task<std::optional<QTime>> showEtaTimeSheet(QWidget* context, std::optional<QTime> initial);

}  // namespace app
