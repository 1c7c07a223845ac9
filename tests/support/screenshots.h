#pragma once
// Screenshots of views for people to look at. Saves PNG files under the preset's build folder
// (build/<preset>/screenshots/, build/ci/screenshots/ in CI), which the test run keeps.
//
//   pobitest::saveScreenshot(widget, "sheet-open");               // one file, as the widget is
//   pobitest::shootVariants("profile", [](const pobitest::ShotVariant&) { return new Screen; });
//   pobitest::shootLanguages("profile", {"fr", "it", "pt"}, [](const pobitest::ShotVariant&) { return new Screen; });
//
// shootVariants builds the view afresh for each variant: 390x844 and 1280x800, English and Arabic
// (the application right to left, as the app sets it), and saves <name>-<width>x<height>-<en|ar>.png;
// then German at 390x844 (<name>-390x844-de.png). The target that uses it defines
// POBI_SCREENSHOT_DIR (see tests/app/core/ui/CMakeLists.txt).
//
// Every shot also fails its test when something on it is cut (cutsIn below): a text the kit cut with
// an ellipsis, broke inside a word or painted past its view, a Qt label or field hint wider than its
// box, a view reaching outside the view that holds it. A shot draws what the app draws: a view shot
// outside the app's low-cost scope stands under the same mark (stageAsApp), and a view that still
// draws the full glass look (a mark asking for glass) fails the shot as well. An Arabic shot fails
// on a joined word drawn letter-spaced or a digit other than 0-9 (drawn_text.h), whichever way it
// is saved.
#include "app/core/i18n/resolve_locale.h"
#include "tests/support/drawn_text.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/paint/kit_style.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/shell/render_lite.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"

#include <QAbstractAnimation>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace pobitest {

inline QString screenshotDir() {
#ifdef POBI_SCREENSHOT_DIR
  const QString dir = QStringLiteral(POBI_SCREENSHOT_DIR);
#else
  // The build folder above the test binary (the one holding CMakeCache.txt).
  QDir build(QCoreApplication::applicationDirPath());
  while (!QFileInfo::exists(build.filePath(QStringLiteral("CMakeCache.txt"))) && build.cdUp()) {
  }
  const QString dir = build.filePath(QStringLiteral("screenshots"));
#endif
  QDir().mkpath(dir);
  return dir;
}

// The app's style (its palette, scrollbars and focus rings), put in place as the app does before its
// first view: a view built under the toolkit's own style keeps its grey page.
inline void useAppStyle() { app::KitStyle::install(); }

// Keeps the pointer off every window before a view is shown. The offscreen screen starts it at its
// top-left corner, where a right-to-left page's scrollbar lies: shown under it, the bar counts as
// hovered and paints its thumb, which a member at rest does not see.
inline void parkPointer() {
  const QPoint away(-1000, -1000);
  if (QCursor::pos() != away) QCursor::setPos(away);
}

inline void settleView();

// Every routed page and sheet of the app stands under the low-cost scope, which asks for the solid
// look without glass: a view shot outside it is given the scope's mark, unless it carries one of its own.
inline void stageAsApp(QWidget* w) {
  if (!app::RenderLite::maybeAmountOf(w)) app::RenderLite::mark(w, 1, false);
}

inline QString describeView(const QWidget* w);

// A shot in Arabic: the app speaks it, or the view reads right to left.
inline bool isArabicShot(const QWidget* w) {
  const auto texts = app::AppLocalizations::current();
  return w->layoutDirection() == Qt::RightToLeft || (texts && texts->localeName().startsWith(QLatin1String("ar")));
}

// An Arabic shot fails its test on a joined word written letter-spaced or a digit other than 0-9,
// wherever a view draws it (in a picture it keeps of itself too).
inline void expectArabicWritten(QWidget* w, const QString& name) {
  if (!isArabicShot(w)) return;
  const QStringList torn = arabicTextFaultsIn(w, describeView);
  EXPECT_TRUE(torn.isEmpty()) << name.toStdString() << " writes Arabic amiss:\n  "
                              << torn.join(QStringLiteral("\n  ")).toStdString();
}

// Saves what `w` shows once it has settled, at device pixel ratio `dpr`; returns the file's path.
inline QString renderScreenshot(QWidget* w, const QString& name, double dpr = 1.0);
inline QString saveScreenshot(QWidget* w, const QString& name, double dpr = 1.0) {
  useAppStyle();
  stageAsApp(w);
  settleView();
  const QString path = renderScreenshot(w, name, dpr);
  expectArabicWritten(w, name);
  return path;
}

// Saves what `w` shows now, without letting events run first.
inline QString renderScreenshot(QWidget* w, const QString& name, double dpr) {
  stageAsApp(w);
  QPixmap pm(w->size() * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  w->render(&pm);
  const QString path = screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png");
  pm.save(path);
  return path;
}

// Shows `w` at `size`, lets it settle and saves it; true when the file was written. Fails the test
// when something on it is cut.
inline bool saveScreenshot(QWidget* w, const QString& name, QSize size);

struct ShotVariant {
  QSize size;
  bool rtl;
  [[nodiscard]] QString suffix() const {
    return QStringLiteral("%1x%2-%3")
        .arg(size.width())
        .arg(size.height())
        .arg(rtl ? QStringLiteral("ar") : QStringLiteral("en"));
  }
};

inline std::vector<ShotVariant> allVariants() {
  std::vector<ShotVariant> out;
  for (QSize size : {QSize(390, 844), QSize(1280, 800)})
    for (bool rtl : {false, true}) out.push_back({size, rtl});
  return out;
}

// Speaks `language` as the app does when it applies one: the application's layout direction (so
// sheets and every window follow), the formatting locale and the texts.
inline void useAppLanguage(const QString& language) {
  QApplication::setLayoutDirection(language == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
  QLocale::setDefault(app::formattingLocaleFor(language));
  app::AppLocalizations::setCurrent(
      std::shared_ptr<const app::AppLocalizations>(app::lookupAppLocalizations(app::L10nLocale(language))));
}

// The app's language as it was when made (texts, formatting locale, direction), put back when it
// goes: a test that speaks another leaves the tests after it in theirs.
struct AppLanguageKept {
  std::shared_ptr<const app::AppLocalizations> texts = app::AppLocalizations::current();
  QLocale locale;
  Qt::LayoutDirection direction = QApplication::layoutDirection();
  AppLanguageKept() = default;
  AppLanguageKept(const AppLanguageKept&) = delete;
  AppLanguageKept& operator=(const AppLanguageKept&) = delete;
  ~AppLanguageKept() {
    QApplication::setLayoutDirection(direction);
    QLocale::setDefault(locale);
    app::AppLocalizations::setCurrent(texts);
  }
};

// Lets pending layout, paints and deferred deletions run, and lets finite animations (fades,
// springs) finish, for at most two seconds. Endless ones (spinners, shimmer) keep running.
inline void settleView() {
  QElapsedTimer clock;
  clock.start();
  auto moving = [] {
    for (QWidget* top : QApplication::topLevelWidgets())
      for (QAbstractAnimation* a : top->findChildren<QAbstractAnimation*>())
        if (a->state() == QAbstractAnimation::Running && a->loopCount() != -1) return true;
    return false;
  };
  // Some rounds whatever the time they take: on a starved machine one round can outlast the 30 ms,
  // and work a round queues (a call queued from a queued call) runs only in a later one.
  int rounds = 0;
  do {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  } while ((moving() || clock.elapsed() < 30 || ++rounds < 8) && clock.elapsed() < 2000);
  // A reply that landed last may have rebuilt a page: its layout requests run in chains (a column
  // grows, then its scroll area), so let them all land before anything is painted.
  for (int i = 0; i < 8; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// A view named for a failure message: its class, its name and the nearest named ancestor.
inline QString describeView(const QWidget* w) {
  if (!w) return QStringLiteral("(off screen)");
  QString out = QString::fromLatin1(w->metaObject()->className());
  if (!w->objectName().isEmpty()) out += QLatin1Char('#') + w->objectName();
  for (const QWidget* a = w->parentWidget(); a; a = a->parentWidget())
    if (!a->objectName().isEmpty()) return out + QStringLiteral(" in #") + a->objectName();
  return out;
}

// Views shown in `top` that reach partly outside the view holding them (so the holder clips them), and Qt
// labels, buttons and field hints wider or taller than their box. Scrolled content is only held
// sideways, unless its area scrolls sideways.
inline QStringList viewsCutIn(QWidget* top) {
  QStringList out;
  for (QWidget* c : top->findChildren<QWidget*>()) {
    // A shadow underlay paints no content of its own: its faint rim may run past the window.
    if (!c->isVisible() || c->isWindow() || c->width() <= 0 || c->height() <= 0 || c->inherits("app::ShadowUnderlay"))
      continue;
    const QWidget* parent = c->parentWidget();
    QRect room = parent->rect();
    if (auto* area = qobject_cast<QAbstractScrollArea*>(parent->parentWidget()); area && area->viewport() == parent) {
      if (area->horizontalScrollBar()->maximum() > 0) continue;
      room = QRect(0, c->y(), parent->width(), c->height());
    }
    // A toast's bar keeps room for its card's shadow around the card: the card is what must fit.
    QRect geometry = c->geometry();
    if (c->inherits("app::ToastBar") && c->layout()) geometry = geometry.marginsRemoved(c->layout()->contentsMargins());
    // Wholly outside is off stage (a page turned away), not cut.
    if (room.intersects(geometry) && !room.adjusted(-1, -1, 1, 1).contains(geometry))
      out << QStringLiteral("%1 reaches outside its holder (%2 in %3x%4)")
                 .arg(describeView(c))
                 .arg(QStringLiteral("%1,%2 %3x%4").arg(c->x()).arg(c->y()).arg(c->width()).arg(c->height()))
                 .arg(parent->width())
                 .arg(parent->height());
    if (auto* label = qobject_cast<QLabel*>(c); label && !label->text().isEmpty()) {
      const QRect box = label->contentsRect();
      const bool cut = label->wordWrap() ? label->heightForWidth(label->width()) > label->height() + 1
                                         : label->sizeHint().width() > label->width() + 1;
      if (cut || box.height() < label->fontMetrics().height() - 1)
        out << QStringLiteral("%1 \"%2\" does not fit its box").arg(describeView(c), label->text());
    }
    if (auto* field = qobject_cast<QLineEdit*>(c); field && field->text().isEmpty() && !field->placeholderText().isEmpty()) {
      const QMargins m = field->textMargins();
      const int room = field->contentsRect().width() - m.left() - m.right() - 4;
      if (field->fontMetrics().horizontalAdvance(field->placeholderText()) > room)
        out << QStringLiteral("%1 hint \"%2\" is cut").arg(describeView(c), field->placeholderText());
    }
  }
  return out;
}

// While one lives, shots are saved without the check: for a gallery shown at a size the app never
// gives it (a desktop shell squeezed into a phone window).
struct AllowCuts {
  AllowCuts() { on() = true; }
  ~AllowCuts() { on() = false; }
  AllowCuts(const AllowCuts&) = delete;
  AllowCuts& operator=(const AllowCuts&) = delete;
  static bool& on() {
    static bool allowed = false;
    return allowed;
  }
};

// Shows `w` through `paint` (a render) and returns what is cut on it: what the kit's text painting
// reports while it runs, then viewsCutIn; and every view that drew the full glass look meanwhile.
inline QStringList cutsIn(QWidget* w, const std::function<void()>& paint) {
  QStringList out;
  QStringList glass;
  stageAsApp(w);
  // Settled before listening: what paints while events run (a page half rebuilt) is not the shot.
  settleView();
  app::setTextCutListener([&out](const QWidget* view, const QString& text, const QString& why) {
    const QString line = QStringLiteral("%1 \"%2\": %3").arg(describeView(view), text, why);
    if (!out.contains(line)) out << line;
  });
  app::RenderLite::setFullLookListener([&glass](const QWidget* view) {
    const QString line = QStringLiteral("%1 draws the full glass look, which the app never shows").arg(describeView(view));
    if (!glass.contains(line)) glass << line;
  });
  paint();
  app::setTextCutListener({});
  app::RenderLite::setFullLookListener({});
  if (AllowCuts::on()) return glass;
  return out << viewsCutIn(w) << glass;
}

// Builds the view for one variant in `language`, shows it, runs `prepare` and saves it as
// <name>-<suffix>.png; returns the saved path.
inline QString shootOne(const QString& name, const ShotVariant& v, const QString& language,
                        const std::function<QWidget*(const ShotVariant&)>& build,
                        const std::function<void(QWidget*)>& prepare, const QString& suffix) {
  useAppStyle();
  parkPointer();
  useAppLanguage(language);
  std::unique_ptr<QWidget> w(build(v));
  stageAsApp(w.get());
  w->resize(v.size);
  w->show();
  settleView();
  if (prepare) {
    prepare(w.get());
    settleView();
  }
  QString path;
  const QStringList cuts = cutsIn(w.get(), [&] { path = renderScreenshot(w.get(), name + QLatin1Char('-') + suffix); });
  EXPECT_TRUE(cuts.isEmpty()) << (name + QLatin1Char('-') + suffix).toStdString() << " has something cut:\n  "
                              << cuts.join(QStringLiteral("\n  ")).toStdString();
  expectArabicWritten(w.get(), name + QLatin1Char('-') + suffix);
  return path;
}

// Builds, shows and saves the view in every variant and in German on a phone; returns the five
// saved paths. `prepare` runs after
// the view is shown at its size (to open a detail, select a tab...), before the shot.
inline QStringList shootVariants(const QString& name, const std::function<QWidget*(const ShotVariant&)>& build,
                                 const std::function<void(QWidget*)>& prepare = {}) {
  QStringList paths;
  const QLocale locale;
  const auto catalogue = app::AppLocalizations::current();
  for (const ShotVariant& v : allVariants())
    paths << shootOne(name, v, v.rtl ? QStringLiteral("ar") : QStringLiteral("en"), build, prepare, v.suffix());
  // German has the longest words: it must fit a phone too.
  paths << shootOne(name, {QSize(390, 844), false}, QStringLiteral("de"), build, prepare, QStringLiteral("390x844-de"));
  QApplication::setLayoutDirection(Qt::LeftToRight);
  QLocale::setDefault(locale);
  app::AppLocalizations::setCurrent(catalogue);
  return paths;
}

// The phone-size view once per left-to-right language, saved as
// <name>-390x844-<language>.png: longer words must still fit.
inline QStringList shootLanguages(const QString& name, const QStringList& languages,
                                  const std::function<QWidget*(const ShotVariant&)>& build,
                                  const std::function<void(QWidget*)>& prepare = {}) {
  QStringList paths;
  const auto catalogue = app::AppLocalizations::current();
  const QLocale locale;
  const ShotVariant phone{QSize(390, 844), false};
  for (const QString& language : languages)
    paths << shootOne(name, phone, language, build, prepare, QStringLiteral("390x844-") + language);
  QApplication::setLayoutDirection(Qt::LeftToRight);
  QLocale::setDefault(locale);
  app::AppLocalizations::setCurrent(catalogue);
  return paths;
}

inline bool saveScreenshot(QWidget* w, const QString& name, QSize size) {
  useAppStyle();
  stageAsApp(w);
  if (!w->isVisible()) parkPointer();
  w->resize(size);
  w->show();
  settleView();
  QString path;
  const QStringList cuts = cutsIn(w, [&] { path = renderScreenshot(w, name); });
  EXPECT_TRUE(cuts.isEmpty()) << name.toStdString() << " has something cut:\n  "
                              << cuts.join(QStringLiteral("\n  ")).toStdString();
  expectArabicWritten(w, name);
  return QFileInfo::exists(path);
}

}  // namespace pobitest
