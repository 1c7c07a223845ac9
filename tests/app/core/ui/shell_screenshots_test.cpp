// The shells as people see them: PNG files under the build folder's screenshots/ for every size,
// mode and direction.
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/shell/desktop_shell.h"
#include "tests/app/core/ui/gallery.h"
#include "tests/support/screenshots.h"

#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace {

QWidget* shellFor(const pobitest::ShotVariant& v) {
  return v.size.width() >= 1024 ? gallery::desktopShell(7) : gallery::phoneShell(5);
}

// The shot is a real picture: the right size and more than one colour.
void expectPainted(const QString& path, QSize size) {
  QImage img(path);
  ASSERT_FALSE(img.isNull()) << path.toStdString();
  EXPECT_EQ(img.size(), size);
  QSet<QRgb> colours;
  for (int y = 0; y < img.height(); y += 17)
    for (int x = 0; x < img.width(); x += 13) colours.insert(img.pixel(x, y));
  EXPECT_GT(colours.size(), 8) << path.toStdString();
}

TEST(ShellScreenshots, ShellsInEverySizeModeAndDirection) {
  const QStringList paths = pobitest::shootVariants("shell", shellFor);
  ASSERT_EQ(paths.size(), 5);
  for (const QString& p : paths) expectPainted(p, QFileInfo(p).fileName().contains("1280x800") ? QSize(1280, 800) : QSize(390, 844));
}

TEST(ShellScreenshots, SplitPageWithADetailOpenAndTheStatesPage) {
  auto openFlat = [](QWidget* w) {
    auto* shell = w->findChild<app::DesktopShell*>();
    if (!shell) return;
    shell->setSelected(QStringLiteral("flats"));
    pobitest::settleView();
    if (auto* row = w->findChild<app::PressFeedback*>(QStringLiteral("flat-row-2"))) row->activate();
  };
  {
    // The desktop shell at phone size too, which the app never shows: its cut texts are expected.
    const pobitest::AllowCuts squeezed;
    for (const QString& p : pobitest::shootVariants("split", [](const pobitest::ShotVariant&) { return gallery::desktopShell(7); }, openFlat))
      expectPainted(p, QFileInfo(p).fileName().contains("1280x800") ? QSize(1280, 800) : QSize(390, 844));
  }
  for (const QString& p : pobitest::shootVariants("states", [](const pobitest::ShotVariant&) { return gallery::allViews(); }))
    expectPainted(p, QFileInfo(p).fileName().contains("1280x800") ? QSize(1280, 800) : QSize(390, 844));
}

}  // namespace

namespace {

TEST(ShellScreenshots, PhoneShellAtPixelRatioTwo) {
  std::unique_ptr<QWidget> phone(gallery::phoneShell(5));
  phone->resize(390, 844);
  phone->show();
  pobitest::settleView();
  const QString path = pobitest::saveScreenshot(phone.get(), QStringLiteral("shell-390x844-en@2x"), 2.0);
  expectPainted(path, QSize(780, 1688));
}

}  // namespace
