/*
 * Builds its content through a stored function and swaps in a fresh build on each language change.
 */
#include "app/core/ui/behaviour/new_words.h"

#include <QEvent>
#include <QVBoxLayout>

namespace app {

RemadeInNewWords::RemadeInNewWords(std::function<QWidget*()> make, QWidget* parent)
    : QWidget(parent), make_(std::move(make)) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  remake();
}

void RemadeInNewWords::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::LanguageChange) remake();
}

void RemadeInNewWords::remake() {
  QWidget* next = make_ ? make_() : nullptr;
  // A null result leaves the present content standing.
  if (!next) return;
  if (QWidget* old = current_) {
    layout()->removeWidget(old);
    old->hide();
    // Deferred, because the old view may still have events in progress.
    old->deleteLater();
  }
  current_ = next;
  layout()->addWidget(next);
  next->show();
}

}  // namespace app
