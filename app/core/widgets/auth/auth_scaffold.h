#pragma once
// The frame of every sign-in and first-run page: a top row with the back button and the language
// pill, a large title and subtitle, the page's own views, a foot of buttons, an entrance rise, a
// small sideways slide that follows a switch of faces, and a picture shown only where there is
// room. One column on a narrow window, a centred column on a medium one, two panels on a wide one.

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace app {

class AuthPageSlide;
class RoomForPicture;
class StyledText;

struct AuthScaffoldOptions {
  QString title{};
  std::optional<QString> subtitle{};
  QWidget* subtitleView = nullptr;    // after the subtitle text, e.g. the code page's sent-to line
  QList<QWidget*> children{};
  bool showBack = true;
  std::function<void()> onBack{};     // none: close this page when the navigator can
  QWidget* picture = nullptr;         // above the title in the one-column layouts
  double pictureHeight = 318;
  QWidget* identityChip = nullptr;
  QWidget* panelPicture = nullptr;    // the two-panel picture; none: `picture`, else the standard one
  QList<QWidget*> foot{};
  std::optional<QList<QWidget*>> keyboardFoot{};  // while an on-screen keyboard is up; none: `foot`
  QWidget* languagePill = nullptr;
  bool rise = true;
  bool hidePicture = false;
  bool keyboardAware = true;
  double sidePadding = 20;
};

class AuthScaffold : public QWidget {
  Q_OBJECT
 public:
  enum class Layout { narrow, wide, twoPanels };
  static constexpr double kTwoPanelsWidth = 1000;
  static constexpr double kWideWidth = 700;
  static constexpr double kColumnWidth = 420;
  static constexpr double kFold = 150;
  static constexpr double kRiseOffset = 24;
  static constexpr int kRiseMs = 260;
  static constexpr int kPictureMs = 180;

  explicit AuthScaffold(AuthScaffoldOptions options, QWidget* parent = nullptr);
  ~AuthScaffold() override;

  [[nodiscard]] static Layout layoutFor(double width);
  // The form column's width in the two-panel layout.
  [[nodiscard]] static double panelColumnWidth(double pageWidth);

  void setTitle(const QString& title);
  void setSubtitle(const std::optional<QString>& subtitle);
  void setHidePicture(bool hide);
  void setBackEnabled(bool enabled);
  // The height of an on-screen keyboard, where a platform reports one (0: none).
  void setKeyboardInset(double inset);

  [[nodiscard]] Layout currentLayout() const { return layout_; }
  [[nodiscard]] bool focusInside() const { return focusInside_; }
  // The picture's visibility, 0 (collapsed) to 1.
  [[nodiscard]] double pictureVisibility() const { return pictureT_; }
  [[nodiscard]] QWidget* column() const;
  [[nodiscard]] QWidget* foot() const;
  [[nodiscard]] QWidget* backButton() const;
  // The sideways shift and the rise offset applied to the column now.
  [[nodiscard]] QPointF columnOffset() const;
  // Runs the back action (what the back button and Escape do).
  void goBack();

 protected:
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  class TopRow;
  class PictureSlot;
  class PicturePanel;
  void arrange(Layout layout);
  void place();
  void focusMoved(QWidget* now);
  void animatePicture();
  void startRise();
  void refreshFoot();
  void orderTabs();
  [[nodiscard]] bool keyboardUp() const { return o_.keyboardAware && keyboardInset_ > 0; }

  AuthScaffoldOptions o_;
  Layout layout_ = Layout::narrow;
  bool arranged_ = false;
  TopRow* top_;
  QWidget* content_;            // chip, title, subtitle, children
  StyledText* titleView_;
  StyledText* subtitleText_ = nullptr;
  QWidget* subtitleBox_ = nullptr;
  PictureSlot* pictureSlot_ = nullptr;
  RoomForPicture* room_ = nullptr;
  QWidget* body_;               // content, or the room holding picture and content
  QWidget* parked_;             // hidden: holds the movable parts between two layouts
  QWidget* stage_;              // the page column: moved by the rise and the slide
  QScrollArea* scroll_;
  QWidget* columnBox_;          // the scroll area's column
  QVBoxLayout* columnLayout_;
  QWidget* foot_ = nullptr;
  PicturePanel* panel_ = nullptr;
  bool panelBorrows_ = false;   // the panel shows `picture` while the two panels stand
  QPointer<AuthPageSlide> slide_;
  QVariantAnimation* pictureAnim_ = nullptr;
  QVariantAnimation* riseAnim_ = nullptr;
  double pictureT_ = 1;
  double riseT_ = 1;
  bool risen_ = false;
  bool focusInside_ = false;
  double keyboardInset_ = 0;
  QMetaObject::Connection focusLink_;
};

}  // namespace app
