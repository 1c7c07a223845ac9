#pragma once
// The worker home's card on the member's own birthday: a cake that pops, confetti dots flying out of
// it into place around the words, and paper thrown up over the card. It plays once per day per run of
// the app; later visits show the finished card.

#include <QDate>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class QVariantAnimation;
class QVBoxLayout;

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class BirthdayHomeCard : public QWidget {
  Q_OBJECT
 public:
  explicit BirthdayHomeCard(pobi::ProviderContainer& container, QWidget* parent = nullptr);

  // "2031-02-29" for a birthday of 29 February shown on 28 February 2031: the year, then the birthday.
  [[nodiscard]] static QString dayKey(int year, const QDate& birthday);
  // The day key of the last card that played, for this run.
  [[nodiscard]] static std::optional<QString> lastPlayed();

 private:
  void render();

  pobi::WatchScope* watch_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QString shownKey_;
};

// The confetti dots: their places around the words, and where each is at a moment of the burst.
namespace birthday_confetti {

struct Dot {
  double x, y, width, height, opacity;
};
inline constexpr int kDots = 22;
[[nodiscard]] const std::array<Dot, kDots>& dots();
// The dot's resting rectangle in a box, from the start edge.
[[nodiscard]] QRectF restingRect(int i, double width, double height, bool rtl);
// Dots near the cake stay; the others move into thin bands above and below the words.
[[nodiscard]] QRectF clearOfWords(const QRectF& r, double width, double height, bool rtl);

}  // namespace birthday_confetti

}  // namespace app
