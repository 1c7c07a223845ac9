#pragma once
// How sign-in pages open, and the slide that follows a switch between faces of the sign-in screen.

#include "platform/ui/navigator.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

namespace app {

// From this window width on, sign-in pages fade in instead of opening as plain pages.
inline constexpr double kAuthFadeWidth = 1000;
inline constexpr int kAuthFadeMs = 250;

enum class AuthRouteKind { standard, fade };
// The kind of route a sign-in page opens with in a window of this width.
[[nodiscard]] AuthRouteKind authRouteKindFor(double windowWidth);

// Pushes `page` (taken over) on the navigator of `context` with the route for its window, and
// answers the route's result.
QCoro::Task<pobi::RouteResult> pushAuthPage(QWidget* context, QWidget* page, const QString& name = {});
// The same, giving the route (its result is awaited separately); nullptr without a navigator.
pobi::Route* authRoute(QWidget* context, QWidget* page, const QString& name = {});

// Carries a face switch down to the page frames inside it: their column is shifted sideways by
// direction x 12 x (1 - value), mirrored in right-to-left text.
class AuthPageSlide : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kDistance = 12;
  AuthPageSlide(QWidget* child, int direction, QWidget* parent = nullptr);

  void setValue(double value);
  void setDirection(int direction);
  [[nodiscard]] double value() const { return value_; }
  [[nodiscard]] int direction() const { return direction_; }
  [[nodiscard]] QWidget* child() const { return child_; }
  // The sideways shift of a column right now (layout direction applied).
  [[nodiscard]] double shift() const;

  // The nearest slide above `w`, or nullptr.
  [[nodiscard]] static AuthPageSlide* of(const QWidget* w);

 signals:
  void changed();

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  QPointer<QWidget> child_;
  double value_ = 1;
  int direction_ = 0;
};

}  // namespace app
