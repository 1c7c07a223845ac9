/*
 * Builds a page that shows only its own name, centred on the page colour, and a splash variant
 * that reports its intro as finished after the first paint.
 */
#include "app/core/routing/placeholder_pages.h"

#include "app/core/theme/app_type.h"
#include "platform/async/microtask.h"

#include <QLabel>
#include <QVBoxLayout>

namespace app {

PlaceholderPage::PlaceholderPage(const QString& name, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("page-") + name);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, AppColors::page());
  setPalette(pal);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(name, this);
  label->setObjectName(QStringLiteral("page-name"));
  label->setAlignment(Qt::AlignCenter);
  layout->addWidget(label);
}

SplashPlaceholder::SplashPlaceholder(std::function<void()> introFinished, QWidget* parent)
    : PlaceholderPage(QStringLiteral("splash"), parent), introFinished_(std::move(introFinished)) {}

void SplashPlaceholder::paintEvent(QPaintEvent* event) {
  PlaceholderPage::paintEvent(event);
  // std::exchange empties the member, so later repaints find no callback and the intro ends once;
  // an empty callback given at construction is skipped the same way.
  if (auto done = std::exchange(introFinished_, {})) {
    // Not from inside the paint: finishing re-runs the redirect, which replaces this page.
    pobi::microtask(this, std::move(done));
  }
}

}  // namespace app
