/*
 * Registers a callback that turns a failure and a library name into a light page filled edge to
 * edge by an AppErrorBox.
 */
#include "app/core/ui/feedback/install_app_error_box.h"

#include "app/core/theme/app_theme.h"
#include "app/core/ui/feedback/app_error_box.h"
#include "platform/ui/failed_build.h"

#include <QHBoxLayout>
#include <QPalette>

namespace app {

void installAppErrorBox() {
  pobi::setFailedBuildView([](std::exception_ptr failure, const QString& library) -> QWidget* {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("app-error-page"));
    // A light page of its own, whatever the failed view's background was.
    QPalette light = page->palette();
    // Automatic background filling paints with the Window role, so this colour and the fill flag
    // below work only together.
    light.setColor(QPalette::Window, AppTheme::colors().page);
    page->setPalette(light);
    page->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    auto* box = new AppErrorBox(failure, library);
    box->setPalette(light);
    row->addWidget(box);
    return page;
  });
}

}  // namespace app
