/*
 * Lists the assistant's past conversations in a sheet that ends with the tapped one's id, or with
 * nothing. The watch scope calls render(), the async body gets its rows from list(), and row()
 * wires each one to a tap that closes the sheet and to a swipe that deletes after a confirmation.
 * The ids in pending_ link remove() with list(): a conversation being deleted is left out of each
 * rebuild, and comes back only if the deletion fails.
 */
#include "app/features/assistant/ui/conversation_history.h"

#include "app/core/domain/assistant/data/assistant_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/sheet_async_view.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/motion/swipe_to_remove.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>

namespace app {

namespace {

const QColor kHistoryGold(226, 190, 122);
const QColor kKindLine(169, 120, 58);

// The square at the start of a row. A report gets a gold clipboard on a dark ground; the other
// kinds, a briefing included, share the chat glyph on a light accent tint.
class HistoryWell : public QWidget {
 public:
  explicit HistoryWell(bool report) : report_(report) { setFixedSize(36, 36); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 11, 11);
    p.fillPath(box, report_ ? QColor(34, 30, 25) : AppTheme::alpha(AppTheme::colors().accent, 0.10));
    LumoIcon::paint(p, QRectF(rect()), report_ ? LumoGlyph::clipboardList : LumoGlyph::chat,
                    report_ ? kHistoryGold : AppTheme::colors().accent, 18, {}, layoutDirection());
  }

 private:
  bool report_;
};

class ConversationListSheet : public QWidget {
 public:
  explicit ConversationListSheet(pobi::ProviderContainer& container) : container_(container) {
    setObjectName(QStringLiteral("assistant-history-sheet"));
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 12);
    col->setSpacing(12);
    col->addWidget(new GlassSheetHeader({.title = t.commonHistory(), .eyebrow = t.assistantTitle(),
                                         .closeKey = QStringLiteral("assistant-history-close")}));
    // The retry needs only the container, so it captures that and not the sheet. Invalidating the
    // provider makes the watch in render() deliver the new load.
    pobi::ProviderContainer* c = &container_;
    body_ = new SheetAsyncView(&AppLocalizations::assistantHostDown, [c] { c->invalidate(assistantConversationsProvider); });
    col->addWidget(body_, 1);
    watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
    // Built by hand once watch_ is assigned, because render() reads the provider through that
    // pointer.
    watch_->rebuildNow();
  }

 private:
  void render() {
    body_->setValue<QList<AssistantConversation>>(
        watch_->watch(assistantConversationsProvider),
        [this](const QList<AssistantConversation>& all) { return list(all); });
  }

  // Rows waiting for deletion are dropped before the empty check, so removing the last
  // conversation shows the "no history" words at once, ahead of the reload.
  QWidget* list(const QList<AssistantConversation>& all) {
    const AppLocalizations& t = AppLocalizations::of(this);
    QList<AssistantConversation> shown;
    for (const AssistantConversation& c : all)
      if (!pending_.contains(c.id)) shown << c;
    if (shown.isEmpty()) {
      auto* none = new StyledText(t.assistantNoHistory(), [] { return AppType::style(400, 15, AppTheme::colors().muted, 1.4); });
      none->setObjectName(QStringLiteral("assistant-history-none"));
      none->setAlignment(Qt::AlignHCenter);
      return none;
    }
    auto* rows = new QWidget;
    auto* col = new QVBoxLayout(rows);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    for (const AssistantConversation& c : shown) col->addWidget(row(c));
    return new GlassPanel(rows);
  }

  QWidget* row(const AssistantConversation& c) {
    const AppLocalizations& t = AppLocalizations::of(this);
    const std::optional<QString> kind = c.kind == ConversationKind::briefing ? std::optional(t.assistantKindBriefing())
                                        : c.kind == ConversationKind::report ? std::optional(t.assistantKindReport())
                                                                             : std::nullopt;
    // A title of blanks counts as none. With a title, the kind goes on a second line; without one,
    // the kind itself becomes the title and the second line is left out, so it is not said twice.
    // An untitled briefing reads as the briefing label alone, and an untitled conversation of
    // another kind takes the assistant's name.
    const bool titled = c.title && !c.title->trimmed().isEmpty();
    const QString title = titled ? *c.title : kind.value_or(t.assistantTitle());
    auto* body = new QWidget;
    auto* line = new QHBoxLayout(body);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(12);
    line->addWidget(new HistoryWell(c.kind == ConversationKind::report));
    auto* words = new QVBoxLayout;
    words->setSpacing(1);
    auto* first = new StyledText(title, [] { return AppType::style(500, 15, {}, 1.3); });
    first->setNoWrap(true);
    words->addWidget(first);
    if (titled && kind) words->addWidget(new StyledText(*kind, [] { return AppType::style(400, 12.5, kKindLine, 1.3); }));
    line->addLayout(words, 1);
    line->addWidget(new LumoIcon(LumoGlyph::chevronNext, 16, AppTheme::colors().faint));
    auto* press = new PressFeedback(body, PressKind::row);
    press->setObjectName(QStringLiteral("assistant-history-") + c.id);
    press->setAccessibleName(title);
    QPointer<ConversationListSheet> self(this);
    const QString id = c.id;
    press->setOnTap([self, id] {
      // The id passed here is what showConversationListSheet() gives back to its caller.
      if (self) popSheet(self, QVariant(id));
    });
    auto* swipe = new SwipeToRemove(
        {.content = press,
         .confirm = [self, title]() -> QCoro::Task<bool> {
           // The sheet may be gone by the time the swipe ends. Answering false then keeps the
           // conversation, since nobody confirmed the deletion.
           if (!self) co_return false;
           const AppLocalizations& tx = AppLocalizations::of(self);
           auto asking = showSheetConfirm(self, {.title = tx.assistantDeleteConfirm(), .message = title,
                                                 .confirmLabel = tx.commonRemove(), .danger = true});
           co_return co_await std::move(asking);
         },
         .onRemoved = [self, id]() -> QCoro::Task<void> {
           if (self) co_await self->remove(id);
         },
         .panelColor = QColor(250, 228, 224),
         .panelKey = QStringLiteral("assistant-history-remove-") + id});
    return swipe;
  }

 public:
  // Runs after the swipe was confirmed. The id goes into pending_ before the request, so a rebuild
  // during the wait already leaves the row out. The container is held as a local reference, and
  // the list is refreshed even when the sheet closed meanwhile. On failure the id is taken out and
  // the list rebuilt, which brings the row back together with the error message.
  QCoro::Task<void> remove(QString id) {
    QPointer<ConversationListSheet> self(this);
    pobi::ProviderContainer& c = container_;
    pending_.insert(id);
    try {
      auto deleting = c.read(assistantRepositoryProvider).deleteConversation(id);
      co_await std::move(deleting);
      c.invalidate(assistantConversationsProvider);
    } catch (...) {
      CrashReporting::report(QStringLiteral("assistant conversation delete"), std::current_exception());
      if (!self) co_return;
      pending_.remove(id);
      watch_->rebuildNow();
      AppFeedback::error(this, AppLocalizations::of(this).assistantHostDown());
    }
  }

 private:
  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_ = nullptr;
  SheetAsyncView* body_ = nullptr;
  // Ids stay here after a successful deletion too, so an older list that is still shown during the
  // reload cannot bring the row back.
  QSet<QString> pending_;
};

}  // namespace

// An empty result means the sheet was closed without a tap on a row.
QCoro::Task<std::optional<QString>> showConversationListSheet(QWidget* context, pobi::ProviderContainer& container) {
  auto showing = showLiquidGlassSheet<QString>(context, new ConversationListSheet(container));
  co_return co_await std::move(showing);
}

}  // namespace app
