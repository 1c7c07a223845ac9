/*
 * Shows a fixed title and instruction in a frameless scroll area, centred vertically by equal
 * stretches above and below, and scrolling when the window is too small for them.
 */
#include "app/core/widgets/env/misconfigured_app.h"

#include "app/core/theme/app_metrics.h"
#include "app/core/theme/app_type.h"

#include <QLabel>
#include <QVBoxLayout>

namespace app::detail {

namespace {
QLabel* misconfiguredText(const QString& name, const QString& text, const TextStyle& style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  // Keeps Qt from guessing whether the text is rich text and reading parts of it as markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignHCenter);
  applyTextStyle(label, style);
  return label;
}
}  // namespace

MisconfiguredApp::MisconfiguredApp(QWidget* parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("misconfigured-app"));
  setFrameShape(QFrame::NoFrame);
  // Lets the page grow to the viewport; at its own size the two stretches would have no spare
  // height to share and the text would not sit in the middle.
  setWidgetResizable(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, AppColors::page());
  setPalette(pal);
  setBackgroundRole(QPalette::Window);

  auto* page = new QWidget;
  page->setAutoFillBackground(true);
  page->setPalette(pal);
  auto* column = new QVBoxLayout(page);
  const int pad = AppMetrics::kPagePadding;
  column->setContentsMargins(pad, pad, pad, pad);
  column->setSpacing(AppMetrics::kTitleGap);
  column->addStretch(1);
  column->addWidget(misconfiguredText(QStringLiteral("misconfigured-title"), QStringLiteral("Missing configuration"),
                                      AppType::headline(), page));
  column->addWidget(misconfiguredText(QStringLiteral("misconfigured-body"),
                                      QStringLiteral("Pobi could not find its Supabase keys. Make sure env/dev.json "
                                                     "exists in the project (copy env/dev.example.json and fill it "
                                                     "in), then rebuild."),
                                      AppType::bodyMedium(), page));
  column->addStretch(1);
  // The page was made without a parent; from here the scroll area owns it.
  setWidget(page);
}

}  // namespace app::detail
