/*
 * Builds two read-only lists of members, one for a message's reactions and one for a poll's votes,
 * and shows each as a glass sheet. Each builder filters the records it is given into rows,
 * resolving names and avatars through the same profile lookup, and returns a finished widget. The
 * show functions build that widget, present it over `context` and wait for the sheet's result,
 * which they drop. The words are read once while building, and nothing here refreshes a sheet that
 * is already open.
 */
#include "app/features/chat/ui/conversation/people_sheets.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace {

// `p` may be null when the member's profile is not at hand; the avatar then has only the name and
// radius to draw from.
QWidget* memberAvatar(const Profile* p, const QString& name, double radius) {
  PersonAvatar::Options avatar{.name = name, .radius = radius};
  if (p) avatar.profile = *p;
  return new PersonAvatar(avatar);
}

// `someone` serves twice: it stands in for a member who is not in `profiles`, and it is handed to
// `displayName` for a profile that is.
QString nameIn(const ProfilesById& profiles, const QString& id, const QString& someone) {
  const Profile* p = profiles.find(id);
  return p ? p->displayName(someone) : someone;
}

}  // namespace

QWidget* makeReactorsSheet(const QString& myId, const QList<ChatReaction>& reactions, const ProfilesById& profiles,
                           std::function<void()> onRemoveMine) {
  const AppLocalizations& t = uiTexts(nullptr);
  std::vector<QWidget*> rows;
  // The outer loop fixes the emoji order and the inner one keeps the list's order within an emoji:
  // with 👍 before ❤, the reactions A 👍, B ❤, C 👍 give the rows A, C, B.
  for (const QString& emoji : reactionOrder(reactions))
    for (const ChatReaction& reaction : reactions) {
      if (reaction.emoji != emoji) continue;
      const QString name = nameIn(profiles, reaction.userId, t.commonSomeone());
      QWidget* trailing = nullptr;
      // An empty `onRemoveMine` counts as false, so my own row then shows its emoji like the
      // others.
      if (reaction.userId == myId && onRemoveMine) {
        auto* label = new StyledText(t.commonRemove(), [] { return AppType::style(600, 14, AppTheme::colors().deepBrass); });
        label->setContentsMargins(10, 6, 10, 6);
        auto* remove = new PressFeedback(label, PressKind::pill);
        remove->setObjectName(QStringLiteral("chat-reactor-remove"));
        remove->setAccessibleName(t.commonRemove());
        // The tap handler holds the button weakly: if the button is gone, closing the sheet is
        // skipped but the reaction is still taken back.
        QPointer<PressFeedback> button(remove);
        remove->setOnTap([button, onRemoveMine] {
          if (button) popSheet(button);
          onRemoveMine();
        });
        trailing = remove;
      } else {
        auto* mark = new QLabel(reaction.emoji);
        mark->setFont(emojiFont(22));
        // Colour emoji draw wider than the font reports: the mark keeps room for the whole picture.
        mark->setAlignment(Qt::AlignCenter);
        mark->setFixedWidth(34);
        trailing = mark;
      }
      rows.push_back(new FrameRow({.title = name,
                                   .leading = memberAvatar(profiles.find(reaction.userId), name, 18),
                                   .trailing = trailing,
                                   .key = QStringLiteral("chat-reactor-") + reaction.userId}));
    }
  auto* sheet = new GlassFullSheet({.header = new GlassSheetHeader({.title = t.chatReactionsTitle()}),
                                    .children = {new FrameListCard({.rows = std::move(rows)})}});
  sheet->setObjectName(QStringLiteral("chat-reactors-sheet"));
  return sheet;
}

// The arguments are taken by value because a coroutine outlives the call that started it;
// references could dangle once it suspends.
QCoro::Task<void> showReactorsSheet(QWidget* context, QString myId, QList<ChatReaction> reactions, ProfilesById profiles,
                                    std::function<void()> onRemoveMine) {
  auto showing = showLiquidGlassSheetResult(context, makeReactorsSheet(myId, reactions, profiles, std::move(onRemoveMine)));
  co_await std::move(showing);
}

QWidget* makePollVotesSheet(const ChatMessage& poll, const QList<ChatPollVote>& votes, const ProfilesById& profiles) {
  const AppLocalizations& t = uiTexts(nullptr);
  std::vector<QWidget*> children;
  for (const PollOption& option : poll.pollOptions()) {
    QList<ChatPollVote> chose;
    // The votes may cover other polls too, so both the message and the option must match. The size
    // of `chose` is the count shown in the head.
    for (const ChatPollVote& v : votes)
      if (v.messageId == poll.id && v.optionId == option.id) chose.append(v);
    auto* head = new QWidget;
    auto* hl = new QHBoxLayout(head);
    hl->setContentsMargins(4, 12, 4, 0);
    auto* text = new StyledText(option.text, [] { return AppType::style(600, 15, AppTheme::colors().inkText); });
    // The stretch gives the option's text the spare width, which pushes the count to the far edge.
    hl->addWidget(text, 1);
    hl->addWidget(new StyledText(t.chatPollVotes(int(chose.size())), [] { return AppType::style(400, 12, AppTheme::colors().darkGrey); }));
    children.push_back(head);
    // The head is already in the list here, so an option nobody chose still shows its count of 0,
    // just without an empty card below.
    if (chose.isEmpty()) continue;
    std::vector<QWidget*> rows;
    for (const ChatPollVote& v : chose) {
      const QString name = nameIn(profiles, v.userId, t.commonSomeone());
      rows.push_back(new FrameRow({.title = name,
                                   .leading = memberAvatar(profiles.find(v.userId), name, 16),
                                   .key = QStringLiteral("chat-poll-voter-") + option.id + QLatin1Char('-') + v.userId}));
    }
    children.push_back(new FrameListCard({.rows = std::move(rows)}));
  }
  auto* sheet = new GlassFullSheet({.header = new GlassSheetHeader({.title = t.chatPollVotesTitle(), .subtitle = poll.pollQuestion()}),
                                    .children = std::move(children),
                                    .listKey = QStringLiteral("chat-poll-votes-sheet")});
  sheet->setObjectName(QStringLiteral("chat-poll-votes"));
  return sheet;
}

QCoro::Task<void> showPollVotesSheet(QWidget* context, ChatMessage poll, QList<ChatPollVote> votes, ProfilesById profiles) {
  auto showing = showLiquidGlassSheetResult(context, makePollVotesSheet(poll, votes, profiles));
  co_await std::move(showing);
}

}  // namespace app
