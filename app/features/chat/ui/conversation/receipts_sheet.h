#pragma once
// Who has seen one of my messages and who has not yet, in a sheet. Built once from what it is given;
// it does not follow reads that come while it is open.
#include "app/core/domain/chat/data/chat_models.h"
#include "app/core/orgs/profiles_by_id.h"
#include "app/features/chat/logic/receipts.h"

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

namespace app {

struct ReceiptsSplit {
  QStringList seen;     // in the members' order
  QStringList notSeen;
  bool operator==(const ReceiptsSplit&) const = default;
};

// The members other than me and the sender, split by whether their last read reaches the message.
[[nodiscard]] ReceiptsSplit splitReceipts(const ChatMessage& message, const ReadMap& reads, const QStringList& memberIds,
                                          const QString& me);

// The sheet's body: the header with the count, then the seen and the not-yet sections.
[[nodiscard]] QWidget* makeReceiptsSheet(const QStringList& notSeen, const ProfilesById& profiles, const QStringList& seen);

// Completes when the sheet has closed.
QCoro::Task<void> showReceiptsSheet(QWidget* context, QStringList notSeen, ProfilesById profiles, QStringList seen);

}  // namespace app
