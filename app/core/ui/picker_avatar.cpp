/*
 * Builds a fixed-size round widget showing up to two initials. The name is reduced to its letters
 * once, when the widget is made, while colours and font are read from the theme at each repaint.
 */
#include "app/core/ui/picker_avatar.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"

#include <QPainter>
#include <QStringList>

namespace app {

namespace {

class InitialsDisc : public QWidget {
 public:
  // The diameter is cut to whole pixels: a radius of 18.3 gives 36.
  InitialsDisc(QString initials, double radius) : initials_(std::move(initials)), radius_(radius) {
    setFixedSize(int(2 * radius), int(2 * radius));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::colors().ink);
    p.drawEllipse(QRectF(rect()));
    const TextStyle style = AppType::style(600, radius_ * 0.8, AppTheme::colors().gold);
    p.setFont(style.font);
    p.setPen(style.color);
    p.drawText(rect(), Qt::AlignCenter, initials_);
  }

 private:
  QString initials_;
  double radius_;
};

// Takes the first and last words only: "Ada King Lovelace" gives "AL", "ada" gives "A", and a
// blank name gives "?".
QString initialsOf(const QString& name) {
  const QStringList words = name.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (words.isEmpty()) return QStringLiteral("?");
  QString out = words.front().left(1);
  if (words.size() > 1) out += words.back().left(1);
  return out.toUpper();
}

}  // namespace

QWidget* pickerAvatar(const std::optional<Profile>&, const QString& name, double radius) {
  return new InitialsDisc(initialsOf(name), radius);
}

}  // namespace app
