#pragma once
// Pieces of the welcome intro's pictures.
#include <QDate>
#include <QMarginsF>
#include <QWidget>

#include <array>

namespace app {

// A photo already taken in the sample flat's task list: a warm gradient tile with a small tick disc
// in its bottom-start corner. Always 66 high; as wide as it is given.
class IntroPhotoTile : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 66;
  explicit IntroPhotoTile(QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {96, kHeight}; }
  // Where the tick disc stands in a tile of `size`.
  [[nodiscard]] static QRectF markRect(QSizeF size, Qt::LayoutDirection direction);

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace app

namespace app {

// The frame of every intro picture: a rounded warm panel (radius 30) that shows its child at the
// inner width and its natural height, centred and scaled down (never up) to fit the inner height,
// so a short box shows the whole scene smaller rather than a cut one.
class IntroPanel : public QWidget {
  Q_OBJECT
 public:
  // Insets are start, top, end, bottom.
  IntroPanel(QWidget* child, QMarginsF insets, bool glow, QWidget* parent = nullptr);
  [[nodiscard]] QWidget* child() const { return child_; }
  // The scale the child was last drawn at (1: natural size).
  [[nodiscard]] double shownScale() const { return scale_; }
  [[nodiscard]] QSize sizeHint() const override { return {360, 420}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QWidget* child_;
  QMarginsF insets_;
  bool glow_;
  double scale_ = 1;
};

// Page 1: who is on the clock, over three workers.
class IntroTeamPicture : public IntroPanel {
  Q_OBJECT
 public:
  explicit IntroTeamPicture(QWidget* parent = nullptr);
};

// Page 2: a flat being cleaned, with its part-ticked list, photo proofs and a running clock.
class IntroFlatPicture : public IntroPanel {
  Q_OBJECT
 public:
  explicit IntroFlatPicture(QWidget* parent = nullptr);
};

// Page 3: a pay period's hours and pay, one week's days, and hours just added.
class IntroPayPicture : public IntroPanel {
  Q_OBJECT
 public:
  explicit IntroPayPicture(QWidget* parent = nullptr);
  // The fixed period and its rows: day of September 2026, hours, minutes, pay in pence.
  struct DayRow {
    int day, hours, minutes;
    qint64 pence;
  };
  static const std::array<DayRow, 5> kRows;
  [[nodiscard]] static QDate periodFrom() { return {2026, 9, 14}; }
  [[nodiscard]] static QDate periodTo() { return {2026, 9, 27}; }
  // "14 – 27 Sept" with the locale's names and the digits 0-9.
  [[nodiscard]] static QString periodText(const QString& localeName);
  // Pounds sterling in the locale's money format, with the digits 0-9.
  [[nodiscard]] static QString pounds(qint64 pence, const QString& localeName);
};

}  // namespace app
