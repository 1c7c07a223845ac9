#pragma once
// Screenshots of a sheet's content as people see it: inside its sheet, over a page, in a window of
// the variant's size, opened once the window has that size (a phone sheet on a phone, a card on a
// desktop).
//
//   pobitest::shootSheetVariants("invite-sheet", [](const pobitest::ShotVariant&) { return new InviteSheet; });
#include "app/core/theme/app_theme.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/shell/render_lite.h"
#include "platform/ui/navigator.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/screenshots.h"

#include <QVBoxLayout>

namespace pobitest {

// A window as the app's: a page under a navigator, lightened as every routed page is.
class SheetStage : public QWidget {
 public:
  explicit SheetStage(QWidget* content) : content_(content) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("sheet-stage-page"));
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, app::AppTheme::colors().page);
    page->setPalette(pal);
    nav_ = new pobi::Navigator(page, this);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(nav_);
    app::RenderLite::mark(nav_, 1, false);
  }
  // Opens the content in its sheet from the page; call once the window has its size.
  void open() { outcome_ = pobi::test::watchTask(app::showLiquidGlassSheetResult(nav_->basePage(), content_, {})); }
  [[nodiscard]] QWidget* content() const { return content_; }
  [[nodiscard]] pobi::Navigator* navigator() const { return nav_; }

 private:
  QWidget* content_;
  pobi::Navigator* nav_;
  std::shared_ptr<pobi::test::Outcome<pobi::RouteResult>> outcome_;
};

// A window of one empty page under a navigator, for shots of what opens from a page (sheets, menus,
// pickers); `navigatorIn` finds the navigator again in a prepare step.
inline QWidget* pageUnderNavigator(const ShotVariant& = {}) {
  auto* root = new QWidget;
  auto* nav = new pobi::Navigator(new QWidget, root);
  nav->setObjectName(QStringLiteral("shot-nav"));
  auto* l = new QVBoxLayout(root);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(nav);
  return root;
}
inline pobi::Navigator* navigatorIn(QWidget* root) { return root->findChild<pobi::Navigator*>(QStringLiteral("shot-nav")); }

// shootVariants for a sheet's content: `prepare` gets the content once its sheet has opened.
inline QStringList shootSheetVariants(const QString& name, const std::function<QWidget*(const ShotVariant&)>& build,
                                      const std::function<void(QWidget*)>& prepare = {}) {
  return shootVariants(
      name, [&build](const ShotVariant& v) -> QWidget* { return new SheetStage(build(v)); },
      [&prepare](QWidget* w) {
        auto* stage = static_cast<SheetStage*>(w);
        stage->open();
        settleView();
        if (prepare) prepare(stage->content());
      });
}

}  // namespace pobitest
