#pragma once
// A country's flag clipped to a circle, from the system's flag set (the square flags of Debian's
// iso-flags-svg); a region without a flag there shows its two letters on a warm disc.

#include <QString>
#include <QWidget>

class QPainter;

namespace app {

// Where the square flags live, one "<code>.svg" per region (lower case).
[[nodiscard]] QString countryFlagFolder();
[[nodiscard]] bool hasCountryFlag(const QString& regionCode);
// Paints the round flag into `box` (its shorter side is the diameter).
void paintCountryFlag(QPainter& p, const QRectF& box, const QString& regionCode);

class CountryFlag : public QWidget {
  Q_OBJECT
 public:
  CountryFlag(const QString& regionCode, double diameter, QWidget* parent = nullptr);
  void setCode(const QString& regionCode);
  [[nodiscard]] QString code() const { return code_; }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString code_;
  double diameter_;
};

}  // namespace app
