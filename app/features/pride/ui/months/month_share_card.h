#pragma once
// Pride's share cards: views of a fixed 270 x 480 shown in a sheet and rendered to a PNG at four
// times their size when shared, and the one share step of pride that the months PDF uses too.

#include "app/core/domain/pride/data/badges.h"
#include "app/features/pride/data/pride_months.h"
#include "platform/state/provider.h"

#include <QByteArray>
#include <QColor>
#include <QCoroTask>
#include <QWidget>

#include <functional>

namespace app {

inline constexpr int kShareCardWidth = 270;
inline constexpr int kShareCardHeight = 480;
inline constexpr double kSharePixelRatio = 4;
// The warm off-white behind the month's and the highlights' share cards.
inline const QColor kShareWarmGround(0xF6, 0xF1, 0xE8);

// (view, bytes, file name, MIME type): saved where the desktop keeps shared files, then told.
using PrideShare = std::function<QCoro::Task<void>(QWidget*, QByteArray, QString, QString)>;
QCoro::Task<void> prideShareOnDesktop(QWidget* view, QByteArray bytes, QString name, QString mimeType);
inline const pobi::Provider<PrideShare> prideShareProvider{QStringLiteral("prideShareProvider"),
                                                           [](pobi::Ref&) { return PrideShare(prideShareOnDesktop); }};

// The card's own painting as PNG bytes at the pixel ratio; whatever it leaves unpainted is transparent.
[[nodiscard]] QByteArray shareCardPng(QWidget* card, double pixelRatio = kSharePixelRatio);

// The white rounded card a share picture's content stands on.
class ShareWhiteCard : public QWidget {
  Q_OBJECT
 public:
  explicit ShareWhiteCard(QWidget* parent = nullptr) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A dark disc of `diameter` with the initials in gold.
class ShareInitials : public QWidget {
  Q_OBJECT
 public:
  ShareInitials(QString initials, int diameter, double fontSize, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString initials_;
  double fontSize_;
};

// The wordmark under a share picture's card, a little faded.
[[nodiscard]] QWidget* shareWordmark();

// One earned badge on a share card: its mark, short name and when it was earned.
class ShareBadge : public QWidget {
  Q_OBJECT
 public:
  explicit ShareBadge(const EarnedBadge& badge, QWidget* parent = nullptr);
};

class MonthShareCard : public QWidget {
  Q_OBJECT
 public:
  // At most three of `badges` are shown, in the order given.
  MonthShareCard(QString firstName, QString initials, PersonMonth month, QList<EarnedBadge> badges = {},
                 QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// Opens the sheet holding `card` (taken over); completes when the sheet closes.
QCoro::Task<void> showShareCardSheet(QWidget* context, pobi::ProviderContainer& container, QWidget* card,
                                     QString fileName, QString title);

}  // namespace app
