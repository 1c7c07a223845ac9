/*
 * Lists the organisation's invites as cards and runs the actions on them. A watch on the invites
 * provider calls render(), which empties the column and builds it again from the latest value
 * instead of changing cards in place. Cancelling asks first, then marks the id in cancelling_ so
 * that the card reads as cancelled while the request runs; success invalidates the provider and
 * failure takes the mark off. Button handlers and coroutines hold a QPointer to the screen,
 * because it can be destroyed while they wait.
 */
#include "app/features/people/ui/invites_screen.h"

#include "app/core/widgets/people/person_pieces.h"
#include "app/core/orgs/create_org.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/features/people/ui/invite_sheet.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// Sent and forgotten: a failure here only means nothing opened.
QCoro::Task<void> shareQuietly(ShareText send, QPointer<QWidget> at, QString text) {
  // The parameters are values, so the send function and the text live in the coroutine's frame
  // after the click handler has returned and dropped the task.
  try {
    co_await send(at.data(), text);
  } catch (...) {
  }
}

}  // namespace

// The order of the checks decides which word wins. A cancelled invite says so even when it is also
// used up or expired, and a full one counts as used before its date is looked at. With 1 of 1 uses
// and a past date the card says used; with 2 of 5 uses and the same date it says expired.
QString inviteStateText(const AppLocalizations& t, const Invite& invite, const QDateTime& now, bool cancelling) {
  if (cancelling || invite.revokedAt) return t.inviteCancelled();
  if (invite.uses < invite.maxUses) {
    if (invite.expiredAt(now)) return t.inviteExpired();
    return t.inviteDaysLeft(inviteDaysLeftOnCard(invite.expiresAt, now));
  }
  return t.inviteUsed();
}

// Copies the role and the two job flags into an InvitePeek so that joiningAsChips() chooses the
// words; this function only joins them.
QString inviteRolesText(const AppLocalizations& t, const Invite& invite) {
  InvitePeek peek;
  peek.role = invite.role;
  peek.isHousekeeper = invite.isHousekeeper;
  peek.isHandyman = invite.isHandyman;
  return joiningAsChips(t, peek).join(QStringLiteral(" · "));
}

InvitesScreen::InvitesScreen(pobi::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("invites-screen"));
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("invites-scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  auto* column = new QWidget;
  list_ = new QVBoxLayout(column);
  list_->setContentsMargins(withFoot(this, QMargins(16, 16, 16, 16)));
  list_->setSpacing(12);
  scroll->setWidget(new PageWidth(column));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(scroll);
  // The scope is made after list_, which render() fills. The first pass waits for rebuildNow(),
  // when watch_ is assigned, since render() reads the invites through it.
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

// Draws one of four states: placeholders while nothing has arrived, an error with a retry, an
// empty state with a create button, or the cards. It is called by the watch and also directly by
// cancel(), so it must be able to run at any time and start from an empty column.
void InvitesScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  const auto invites = watch_->watch(orgInvitesProvider);
  emptyLayout(list_);
  QPointer<InvitesScreen> self(this);
  // The pointer leads into the local `invites` and ends with this call, so handlers must not keep
  // it. A value wins over an error: the error state needs both an error and no value.
  const QList<Invite>* all = invites.valueOrNull();
  if (!all && !invites.hasError()) {
    list_->addWidget(new SkeletonList(4, 76, AsyncLoadingShape::cards));
    return;
  }
  if (!all) {
    // Retry only invalidates the provider; the watch then brings the new state back through
    // render().
    list_->addWidget(new AppErrorState(
        t.peopleLoadFailed(), [self] { if (self) self->container_.invalidate(orgInvitesProvider); }, invites.error()));
    return;
  }
  if (all->isEmpty()) {
    auto* create = new InkPillButton(
        {.glyph = LumoGlyph::plus, .label = t.inviteCreate(), .onTap = [self] { if (self) (void)self->createFirst(); }});
    create->setObjectName(QStringLiteral("empty-create-invite"));
    list_->addWidget(new AppEmptyState(t.invitesEmpty(), t.addInviteBody(), LumoGlyph::keyEntry, create));
    return;
  }
  // One moment serves the whole pass, so the state word and the buttons of a card are judged by
  // the same time, as are the cards among themselves.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (const Invite& invite : *all) list_->addWidget(card(invite, now));
  list_->addStretch(1);
}

QWidget* InvitesScreen::card(const Invite& invite, const QDateTime& now) {
  const AppLocalizations& t = uiTexts(this);
  const bool cancelling = cancelling_.contains(invite.id);
  // One flag settles the colours, the strike through the code and whether there are buttons, so a
  // card that cannot be used also offers no action.
  const bool actionable = invite.liveAt(now) && !cancelling;
  const AppColorRoles& c = AppTheme::colors();
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(16, 14, 16, 14);
  col->setSpacing(6);
  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  const QColor codeColor = actionable ? c.inkText : c.faint;
  auto* code = new StyledText(prettyCode(invite.code), [codeColor, actionable] {
    TextStyle s = AppType::style(700, 22, codeColor, 1.2, 2.0);
    s.font.setStrikeOut(!actionable);
    return s;
  });
  code->setShrinkToFit(true);
  code->setObjectName(QStringLiteral("invite-code-") + invite.id);
  top->addWidget(code, 1);
  const QColor stateColor = actionable ? c.amber : c.faint;
  auto* state = new StyledText(inviteStateText(t, invite, now, cancelling),
                               [stateColor] { return AppType::style(600, 13, stateColor, 1.3); });
  state->setObjectName(QStringLiteral("invite-state-") + invite.id);
  state->setNoWrap(true);
  top->addWidget(state);
  col->addLayout(top);
  QString second = inviteRolesText(t, invite);
  // A note of spaces counts as none. A note "  Night team " on a manager's invite gives "Night
  // team · Manager"; without a note the line is "Manager" alone.
  if (invite.note && !invite.note->trimmed().isEmpty()) second = invite.note->trimmed() + QStringLiteral(" · ") + second;
  col->addWidget(new StyledText(second, [] { return AppType::style(500, 14, AppTheme::colors().softInk, 1.35); }));
  col->addWidget(new StyledText(t.inviteJoined(invite.uses, invite.maxUses),
                                [] { return AppType::style(500, 13, AppTheme::colors().muted, 1.3); }));
  if (actionable) {
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    QPointer<InvitesScreen> self(this);
    // The handler needs its own copy: `invite` refers into the list held by render(), which is
    // gone by the time somebody presses the button.
    const Invite shared = invite;
    // Made with empty options first, because the handler set on the next line passes the button
    // itself to the share function.
    auto* share = new GlassSheetButton({});
    share->setOptions({.label = t.inviteShare(),
                       .onPressed =
                           [self, shared, share] {
                             if (!self) return;
                             // The share function, the texts and the organisation's name are read
                             // at the press, not when the card was drawn.
                             ShareText send = self->container_.read(shareTextProvider);
                             const QString text =
                                 inviteShareText(uiTexts(self), currentOrgNameIn(self->container_), shared);
                             (void)shareQuietly(send, QPointer<QWidget>(share), text);
                           },
                       .glyph = LumoGlyph::shareUpTray,
                       .key = QStringLiteral("invite-share-") + invite.id});
    share->setObjectName(QStringLiteral("invite-share-") + invite.id);
    auto* cancel = new GlassSheetButton({});
    const QString id = invite.id;
    cancel->setOptions({.label = t.inviteCancel(),
                        .onPressed = [self, id] { if (self) (void)self->cancel(id); },
                        .key = QStringLiteral("invite-cancel-") + invite.id});
    cancel->setObjectName(QStringLiteral("invite-cancel-") + invite.id);
    actions->addWidget(share, 1);
    actions->addWidget(cancel, 1);
    col->addSpacing(4);
    col->addLayout(actions);
  }
  auto* shell = new FrameCardShell(body);
  shell->setObjectName(QStringLiteral("invite-") + invite.id);
  return shell;
}

// Revokes an invite after a confirm. The id comes by value because the card and its handler may be
// gone before the request ends.
QCoro::Task<void> InvitesScreen::cancel(QString id) {
  QPointer<InvitesScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  const SheetConfirmAsk ask{.title = t.inviteCancelTitle(),
                            .message = t.inviteCancelBody(),
                            .confirmLabel = t.inviteCancel(),
                            .danger = true};
  const bool yes = co_await showSheetConfirm(this, ask);
  // The screen can close while the confirm is open, so a yes alone is not enough to go on.
  if (!yes || !self) co_return;
  AppHaptics::commit();
  // The mark is set and drawn before the request goes out. The card loses its buttons at once,
  // which also keeps a second cancel from being started there.
  self->cancelling_.insert(id);
  self->render();
  RevokeInvite revoke = self->container_.read(revokeInviteProvider);
  pobi::ProviderContainer* c = &self->container_;
  try {
    co_await revoke(id);
    // The id stays in cancelling_ after success, so the card does not turn live again while the
    // list is being reloaded.
    if (self) c->invalidate(orgInvitesProvider);
  } catch (...) {
    // The haptic and the report do not depend on the screen; only the card's return to its former
    // state and the message need it.
    AppHaptics::failure();
    CrashReporting::report(QStringLiteral("revoke invite"), std::current_exception());
    if (self) {
      self->cancelling_.remove(id);
      self->render();
      AppFeedback::error(self, uiTexts(self).inviteCancelFailed());
    }
  }
}

QCoro::Task<void> InvitesScreen::createFirst() {
  QPointer<InvitesScreen> self(this);
  (void)co_await showInviteSheet(this, container_);
  // The sheet's result is ignored on purpose here: it tells how the sheet was closed, not whether
  // an invite was made, so the list is reloaded either way.
  if (self) self->container_.invalidate(orgInvitesProvider);
}

}  // namespace app
