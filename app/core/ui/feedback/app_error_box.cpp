/*
 * Catches an exception thrown while a view is built and puts a card with a way back in the view's
 * place. buildOrErrorBox hands the caught exception to the AppErrorBox constructor, which reports
 * it and then lays out the card. The words come from the current catalogue or, without one, from
 * the platform's language. The button raises the app epoch, and resizeEvent keeps the card at its
 * width through the outer margins.
 */
#include "app/core/ui/feedback/app_error_box.h"

#include "app/core/session/session_restart.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_metrics.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"

#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// The catalogue of the view, or of the platform's language when the failure lies above it.
std::shared_ptr<const AppLocalizations> wordsFor(const QWidget* w) {
  if (auto l = AppLocalizations::current()) return l;
  (void)w;
  // Only the language part counts: "pt_BR" becomes "pt", while "nl_NL" becomes "nl", which is not
  // in the list and falls back to "en".
  const QString platform = QLocale::system().name().section(QLatin1Char('_'), 0, 0);
  static const QStringList supported{QStringLiteral("ar"), QStringLiteral("de"), QStringLiteral("en"),
                                     QStringLiteral("es"), QStringLiteral("fr"), QStringLiteral("it"),
                                     QStringLiteral("pt")};
  const QString code = supported.contains(platform) ? platform : QStringLiteral("en");
  return std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(code)));
}

constexpr int kCardWidth = 420;

class ErrorBoxCard : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    fillRounded(p, rect(), 24, AppTheme::colors().glassCream);
    strokeRounded(p, rect(), 24, AppTheme::colors().hairline, 1);
  }
};

}  // namespace

void restartApp() { AppEpoch::instance().raise(); }

AppErrorBox::AppErrorBox(std::exception_ptr failure, const QString& library, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("app-error-box-page"));
  // Reported before any words or widgets are made, so the first failure is already handed on if
  // making the card throws as well.
  CrashReporting::report(QStringLiteral("error box: ") + library, failure);
  auto l = wordsFor(this);
  setAutoFillBackground(true);
  auto* card = new ErrorBoxCard;
  card->setMaximumWidth(kCardWidth);
  auto* column = new QVBoxLayout(card);
  column->setObjectName(QStringLiteral("app-error-box"));
  card->setObjectName(QStringLiteral("app-error-box"));
  column->setContentsMargins(24, 28, 24, 24);
  column->setSpacing(12);
  column->addWidget(new LumoIcon(LumoGlyph::alertCircle, 36, AppTheme::colors().danger), 0, Qt::AlignHCenter);
  auto* title = new StyledText(l->errorSomethingWrong(), [] { return AppType::titleLarge(); });
  title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  column->addWidget(title);
  auto* body = new StyledText(l->errorSomethingWrongBody(), [] { return AppType::style(400, 14.5, AppTheme::colors().muted, 1.5); });
  body->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  column->addWidget(body);
  auto* label = new StyledText(l->commonBack(), [] { return AppType::style(600, 16, AppTheme::colors().onInk); });
  label->setAlignment(Qt::AlignCenter);
  class Ink : public QWidget {
   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      // Half the height as the radius gives round ends: 26 at the minimum height of 52.
      fillRounded(p, rect(), height() / 2.0, AppTheme::colors().ink);
    }
  };
  auto* fill = new Ink;
  auto* fillLayout = new QVBoxLayout(fill);
  fillLayout->addWidget(label);
  fill->setMinimumHeight(52);
  auto* back = new PressFeedback(fill, PressKind::pill);
  back->setObjectName(QStringLiteral("app-error-back"));
  back->setAccessibleName(l->commonBack());
  // The callback captures nothing of this box, so it does not depend on the box outliving the
  // rebuild it sets off.
  back->setOnTap([] { restartApp(); });
  column->addSpacing(8);
  column->addWidget(back);
  // The card fills a column the margins make: a layout that only aligned it would measure its
  // words at the whole window's width and cut them at the card's.
  outer_ = new QVBoxLayout(this);
  outer_->addStretch(1);
  outer_->addWidget(card);
  outer_->addStretch(1);
}

void AppErrorBox::resizeEvent(QResizeEvent* e) {
  // A width of 1000 gives sides of 290 and leaves the card its 420. At 400 the sum is -10, so the
  // page padding takes over and the card becomes narrower.
  const int side = std::max(AppMetrics::kPagePadding, (width() - kCardWidth) / 2);
  outer_->setContentsMargins(side, AppMetrics::kPagePadding, side, AppMetrics::kPagePadding);
  QWidget::resizeEvent(e);
}

QWidget* buildOrErrorBox(const std::function<QWidget*()>& build, const QString& library) {
  try {
    return build();
  } catch (...) {
    // current_exception is read inside the handler, where the exception is still the current one.
    // The box gets no parent here, so the caller has to place it, just as it places a view that
    // was built.
    return new AppErrorBox(std::current_exception(), library);
  }
}

}  // namespace app
