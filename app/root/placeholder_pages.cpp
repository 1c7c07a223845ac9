/*
 * Shows the given name centred on a page-coloured background, with object names that let the page
 * and its label be looked up.
 */
#include "app/root/placeholder_pages.h"

#include "app/core/theme/app_type.h"

#include <QLabel>
#include <QVBoxLayout>

namespace app {

PlaceholderPage::PlaceholderPage(const QString& name, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("page-") + name);
  // Needed for the Window colour set below to be painted.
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

}  // namespace app
