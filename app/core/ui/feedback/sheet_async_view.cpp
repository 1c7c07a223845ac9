/*
 * Wraps each loading, error or data view in a named container and hands it to one cross-fade
 * switcher through put, which also records the kind shown. That record decides whether the next
 * switch fades, and whether a language change rebuilds the error.
 */
#include "app/core/ui/feedback/sheet_async_view.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/motion/cross_fade.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QEvent>
#include <QVBoxLayout>

namespace app {

SheetAsyncView::SheetAsyncView(UiWords errorText, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent), errorText_(std::move(errorText)), onRetry_(std::move(onRetry)) {
  switcher_ = new CrossFadeSwitcher;
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(switcher_);
}

QWidget* SheetAsyncView::current() const { return switcher_->current(); }

void SheetAsyncView::put(QWidget* view, Shown shown) {
  // Compared before shown_ is overwritten; afterwards the two would match every time and each fade
  // would be cut short.
  const bool sameKind = shown == shown_;
  shown_ = shown;
  switcher_->switchTo(view);
  // New data replaces data without a fade; only a change of kind cross-fades.
  if (sameKind) switcher_->finish();
}

void SheetAsyncView::showLoading() {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("sheet-loading"));
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(new SkeletonRows(1));
  put(w, Shown::loading);
}

void SheetAsyncView::showError(std::exception_ptr error) {
  const AppLocalizations& t = uiTexts(this);
  const QString text = errorText_ ? errorText_(t) : t.commonSomethingWentWrong();
  // Kept for changeEvent, which passes it back here: the text above is a finished string in the
  // current language, so new words need a new line.
  error_ = error;
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("sheet-error"));
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 12, 0, 12);
  if (onRetry_)
    l->addWidget(new InlineRetry(text, onRetry_, error));
  else
    l->addWidget(new StyledText(text, [] { return AppType::style(400, 15, AppTheme::colors().muted); }));
  put(w, Shown::error);
}

void SheetAsyncView::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::LanguageChange || shown_ != Shown::error) return;
  showError(error_);  // the same kind: no fade
}

void SheetAsyncView::showData(QWidget* view) {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("sheet-data"));
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  // The layout makes the caller's view a child of the container, so the view is destroyed along
  // with it.
  l->addWidget(view);
  put(w, Shown::data);
}

}  // namespace app
