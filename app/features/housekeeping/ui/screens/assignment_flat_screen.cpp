/*
 * Turns an assignment flat id into a page: a skeleton, an error, an empty state or the checklist
 * itself. The constructor sets up a watch whose callback is render, which reduces the provider's
 * value to one of four words and rebuilds the column only when that word changes. Once the
 * checklist stands, a reload leaves it alone, so the state it holds isn't lost.
 */
#include "app/features/housekeeping/ui/screens/assignment_flat_screen.h"

#include "app/core/data/keep_for.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/features/housekeeping/ui/screens/flat_checklist_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QVBoxLayout>

namespace app {

// The id comes by value because the coroutine outlives the caller's argument. Watching the
// repository provider ties the result to it, so a new repository reads the flat again.
QCoro::Task<std::optional<AssignmentFlat>> readAssignmentFlatById(pobi::Ref& ref, QString id) {
  KeepFor::keepFor(ref);
  const HousekeepingRepository repo = ref.watch(housekeepingRepositoryProvider);
  auto awaiting1 = repo.assignmentFlatById(id);
  co_return co_await std::move(awaiting1);
}

AssignmentFlatScreen::AssignmentFlatScreen(pobi::ProviderContainer& providers, QString assignmentFlatId, QWidget* parent)
    : QWidget(parent), providers_(providers), id_(std::move(assignmentFlatId)) {
  setObjectName(QStringLiteral("assignment-flat-screen"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

void AssignmentFlatScreen::render() {
  const auto flat = watch_->watch(assignmentFlatByIdProvider(id_));
  QString kind;
  // A value that holds no flat is a finished read without a row, hence "empty".
  if (flat.hasValue()) kind = flat.value() ? QStringLiteral("found") : QStringLiteral("empty");
  else if (flat.hasError()) kind = QStringLiteral("error");
  else kind = QStringLiteral("loading");
  // A reload keeps the page shown; the checklist screen follows its own data once open.
  if (kind == shown_ || (flat.isLoading() && !shown_.isEmpty() && shown_ != QLatin1String("loading"))) return;
  shown_ = kind;
  // deleteLater frees the old page only when the event loop gets to it, so it is hidden at once.
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->hide(), w->deleteLater();
    delete item;
  }
  const AppLocalizations& t = uiTexts(this);
  if (kind == QLatin1String("found")) {
    // The checklist brings its own app bar, so this branch returns before one is added.
    column_->addWidget(new FlatChecklistScreen(providers_, *flat.value()));
    return;
  }
  column_->addWidget(new PobiGlassAppBar({}));
  QWidget* body = nullptr;
  if (kind == QLatin1String("loading")) body = new SkeletonList(4, 72, AsyncLoadingShape::cards);
  else if (kind == QLatin1String("error")) body = new AppErrorState(t.commonSomethingWentWrong(), {}, flat.error());
  else body = new AppEmptyState(t.boardNothingTitle(), t.boardNothingBody(), LumoGlyph::broom);
  body->setObjectName(QStringLiteral("assignment-flat-") + kind);
  column_->addWidget(new PageWidth(body), 1);
}

}  // namespace app
