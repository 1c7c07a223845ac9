#pragma once
// What a person sees on a device where nobody has signed in yet: three pages, each a picture and a
// two-line claim, with "Get started" and "I have an account". It stores nothing and navigates
// nowhere; the sign-in screen decides what the two choices lead to.

#include "platform/state/provider.h"

#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace app {

class AuthTextDoor;
class GlassSheetButton;
class IntroPager;

class WelcomeIntroScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPages = 3;
  static constexpr double kMaxPicture = 462;
  static constexpr double kMaxWidth = 460;

  WelcomeIntroScreen(pobi::ProviderContainer& container, std::function<void()> onGetStarted,
                     std::function<void()> onHaveAccount, QWidget* parent = nullptr);

  // The page last settled on, and the pages' position now (fractional during a swipe).
  [[nodiscard]] int page() const;
  [[nodiscard]] double position() const;
  [[nodiscard]] double titleHeight() const { return titleHeight_; }
  [[nodiscard]] double pictureHeight() const { return pictureHeight_; }
  // The back gesture: false on the first page (the screen may be left), else one page back.
  bool handleBack();

  // The height the tallest of the titles needs at `width`, rounded up.
  [[nodiscard]] static double titleHeightFor(const QWidget* place, double width);

 protected:
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent* e) override;
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void place();

  QWidget* top_;
  IntroPager* pager_;
  QWidget* dots_;
  QWidget* foot_;
  GlassSheetButton* start_;
  AuthTextDoor* have_;
  double titleHeight_ = 0;
  double pictureHeight_ = 0;
};

}  // namespace app
