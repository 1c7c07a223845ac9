/*
 * Sorts the members into those who have seen a message and those who have not, and lays the two
 * lists out as a sheet. splitReceipts() does the sorting and knows nothing of widgets; its two
 * lists are then passed to makeReceiptsSheet(), which draws a panel of person rows for each.
 * showReceiptsSheet() builds that body, opens it and waits until it closes.
 */
#include "app/features/chat/ui/conversation/receipts_sheet.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QSet>
#include <QVBoxLayout>

namespace app {

// Walks memberIds, so that list sets the order and a reader who isn't in it appears on neither
// side. With members a, b, c, d, a message sent by me as a, and c its only reader, seen is [c] and
// notSeen is [b, d].
ReceiptsSplit splitReceipts(const ChatMessage& message, const ReadMap& reads, const QStringList& memberIds,
                            const QString& me) {
  const QStringList readers = seenBy(message, reads);
  const QSet<QString> seen(readers.cbegin(), readers.cend());
  ReceiptsSplit out;
  for (const QString& id : memberIds) {
    if (id == me || id == message.senderId) continue;
    (seen.contains(id) ? out.seen : out.notSeen).append(id);
  }
  return out;
}

namespace {

QWidget* personRow(const QString& id, const ProfilesById& profiles, const QString& someone) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("chat-receipt-") + id);
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(14, 10, 14, 10);
  l->setSpacing(12);
  const Profile* p = profiles.find(id);
  const QString name = p ? p->displayName(someone) : someone;
  PersonAvatar::Options avatar{.name = name, .radius = 18};
  if (p) avatar.profile = *p;
  l->addWidget(new PersonAvatar(avatar));
  auto* label = new StyledText(name, [] { return AppType::style(600, 15, AppTheme::colors().inkText, 1.25); });
  label->setNoWrap(true);
  l->addWidget(label, 1);
  return row;
}

QWidget* panelOf(const QStringList& ids, const ProfilesById& profiles, const QString& someone, const QString& key) {
  auto* column = new QWidget;
  auto* v = new QVBoxLayout(column);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  for (qsizetype i = 0; i < ids.size(); ++i) {
    // The rule goes before each row but the first, so three people get two rules and none hangs at
    // the panel's edge.
    if (i > 0) v->addWidget(new GlassRule);
    v->addWidget(personRow(ids[i], profiles, someone));
  }
  auto* panel = new GlassPanel(column);
  panel->setObjectName(key);
  return panel;
}

}  // namespace

// notSeen comes before seen, and both are QStringList, so swapped arguments would compile and show
// the wrong people. The title counts seen only. A section with nobody in it keeps its label but
// gets no panel.
QWidget* makeReceiptsSheet(const QStringList& notSeen, const ProfilesById& profiles, const QStringList& seen) {
  const AppLocalizations& t = uiTexts(nullptr);
  const QString someone = t.commonSomeone();
  std::vector<QWidget*> children;
  children.push_back(new GlassSectionLabel(t.chatSeen()));
  if (!seen.isEmpty()) children.push_back(panelOf(seen, profiles, someone, QStringLiteral("chat-receipts-seen")));
  children.push_back(new GlassSectionLabel(t.announceNotSeen()));
  if (!notSeen.isEmpty()) children.push_back(panelOf(notSeen, profiles, someone, QStringLiteral("chat-receipts-not-seen")));
  auto* sheet = new GlassFullSheet(
      {.header = new GlassSheetHeader({.title = t.chatSeenBy(seen.size()), .closeKey = QStringLiteral("chat-receipts-close")}),
       .children = std::move(children)});
  sheet->setObjectName(QStringLiteral("chat-receipts"));
  return sheet;
}

QCoro::Task<void> showReceiptsSheet(QWidget* context, QStringList notSeen, ProfilesById profiles, QStringList seen) {
  auto showing = showLiquidGlassSheetResult(context, makeReceiptsSheet(notSeen, profiles, seen));
  co_await std::move(showing);
}

}  // namespace app
