#pragma once
// The split page of desktop windows: a list pane, a detail card with its own navigator and an
// optional aside pane. On phone-size windows the same calls push full pages.

#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/shell/page_title.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "platform/ui/navigator.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <vector>

class QVariantAnimation;

namespace app {

class DetailHost;

// Fades `target` in from the page colour over `ms` (a cover that thins away, then deletes itself).
void fadeIn(QWidget* target, int ms, QColor from = {});

// The mark above each pane of a detail host: which pane it is and how to open things from it.
class DetailPane : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kPaneRouteName = "pane-route";
  DetailPane(QWidget* owner, DetailHost* host, bool deeper);
  [[nodiscard]] static DetailPane* maybeOf(const QWidget* place);
  [[nodiscard]] bool deeper() const { return deeper_; }
  [[nodiscard]] QVariant selection() const;
  [[nodiscard]] DetailHost* host() const { return host_; }

  QCoro::Task<pobi::RouteResult> open(QWidget* page, bool deeper, QVariant key = {});
  QCoro::Task<pobi::RouteResult> openRoute(QWidget* page, QVariant key = {});
  void openAside(QWidget* view);
  void closeAside();

 private:
  QPointer<DetailHost> host_;
  bool deeper_;
};

// A pane's title and actions, shown by the host above its list.
class PaneTitle {
 public:
  PaneTitle() = delete;
  static void set(QWidget* w, PageTitle title, std::vector<QWidget*> actions = {});
  [[nodiscard]] static const QWidget* maybeOf(const QWidget* place);
  // In the words of the language shown.
  [[nodiscard]] static QString titleOf(const QWidget* mark);
};

class DetailHost : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kListWidth = 380;
  static constexpr int kRailListWidth = 320;
  static constexpr int kDetailMax = 680;
  static constexpr int kAsideWidth = 320;
  static constexpr int kCardInset = 10;
  static constexpr int kCardRadius = 24;

  DetailHost(QWidget* list, LumoGlyph emptyGlyph, QString emptyText, QWidget* parent = nullptr);

  [[nodiscard]] bool split() const { return split_; }
  [[nodiscard]] QVariant selection() const { return selection_; }
  [[nodiscard]] pobi::Navigator* detailNavigator() const { return navigator_; }
  [[nodiscard]] QWidget* aside() const { return aside_; }
  [[nodiscard]] QWidget* listPane() const { return listPane_; }
  [[nodiscard]] QWidget* card() const { return card_; }

  QCoro::Task<pobi::RouteResult> open(QWidget* page, bool deeper, QVariant key = {});
  QCoro::Task<pobi::RouteResult> openRoute(QWidget* page, QVariant key = {});
  // Moves a page that was opened over the whole window into the card, as a detail opened from the
  // list with `key` (a window that grew to the split form keeps what is open). False when it cannot.
  bool adoptRoute(pobi::Route* route, QVariant key = {});
  // The key a detail page was opened with (the list marks its item by it), kept on the page so it
  // goes with the page when the window changes form.
  static void markKey(QWidget* page, const QVariant& key);
  [[nodiscard]] static QVariant keyOf(const QWidget* page);
  void openAside(QWidget* view);
  void closeAside();

 signals:
  void selectionChanged(const QVariant& key);

 protected:
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  void relayout();
  void setSelection(const QVariant& key);
  QCoro::Task<void> clearSelectionAfter(QPointer<pobi::Route> route);
  QWidget* list_;
  QWidget* listPane_;
  QWidget* card_;
  QWidget* corners_;
  pobi::Navigator* navigator_;
  QPointer<QWidget> aside_;
  QWidget* asidePane_;
  QVariantAnimation* asideAnim_ = nullptr;
  double asideWidth_ = 0;
  QVariant selection_;
  QPointer<pobi::Route> current_;
  bool split_ = false;
  QWidget* titleBar_ = nullptr;
};

// Opens an item's detail: in the detail card when inside a split page, else as a full page.
QCoro::Task<pobi::RouteResult> pushDetail(QWidget* context, QWidget* page, QVariant key = {});
// Opens a titled page the same way (clears the list's selection when opened from the list); its title
// follows a change of language.
QCoro::Task<pobi::RouteResult> pushPage(QWidget* context, QWidget* page, PageTitle title);

// Screens that draw their own title row when they are a pane root on the desktop.
class PaneRootScreen {
 public:
  virtual ~PaneRootScreen() = default;
};
// Screens that use the full width of a desktop pane under a pane title.
class DesktopWidePage {
 public:
  virtual ~DesktopWidePage() = default;
};
// Screens that offer actions for their title row.
class PushedPageActions {
 public:
  virtual ~PushedPageActions() = default;
  [[nodiscard]] virtual std::vector<QWidget*> titleActions() = 0;
};

// Screens whose title opens something: their title bar draws it with a chevron and a tap target.
class PushedPageTitleTap {
 public:
  virtual ~PushedPageTitleTap() = default;
  [[nodiscard]] virtual std::optional<PobiGlassAppBar::TitleTap> titleTap() = 0;
};

// The frame a screen is shown in when opened inside a shell.
class PushedPage : public QWidget {
  Q_OBJECT
 public:
  PushedPage(PageTitle title, QWidget* screen, QWidget* parent = nullptr);
  [[nodiscard]] QWidget* screen() const { return screen_; }
  [[nodiscard]] const PageTitle& title() const { return title_; }
  [[nodiscard]] bool hasTitleBar() const;

 protected:
  void changeEvent(QEvent* e) override;

 private:
  QWidget* screen_;
  PageTitle title_;
  PobiGlassAppBar* bar_ = nullptr;
};

}  // namespace app
