#pragma once
// Forwarding: which messages may be forwarded, the order the copies go in, and the batch runner that
// leaves an exact remainder per failed destination, retried under the same client ids so the server
// recognises a copy it already stored.
//
// The message rules are templates over the chat's message value: `id`, `createdAt`, `deletedAt`
// (optional), `kind` (an enum with text, media, voice, file, location, contact), `body`,
// `attachmentPath` (optional text) and `payload` (a map with `value(key)`).
#include "app/core/util/uuid.h"
#include "platform/backend/instant.h"

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace app {

namespace forward_detail {

inline QString textForm(const QJsonValue& v) {
  if (v.isUndefined() || v.isNull()) return QString();
  return v.toVariant().toString();
}
inline QString textForm(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
inline bool hasText(const std::optional<QString>& s) { return s && !s->isEmpty(); }
inline bool hasText(const QString& s) { return !s.isEmpty(); }
inline bool parsesAsNumber(const QString& s) {
  bool ok = false;
  s.trimmed().toDouble(&ok);
  return ok;
}

}  // namespace forward_detail

template <class M>
[[nodiscard]] bool canForwardMessage(const M& m) {
  using forward_detail::hasText;
  using forward_detail::textForm;
  using Kind = std::remove_cvref_t<decltype(m.kind)>;
  if (m.deletedAt) return false;
  const QString system = textForm(m.payload.value(QStringLiteral("system")));
  if (system == QLatin1String("pinned") || system == QLatin1String("unpinned")) return false;
  const auto payloadText = [&](const char* key) { return textForm(m.payload.value(QLatin1String(key))).trimmed(); };
  switch (m.kind) {
    case Kind::text:
      return !m.body.trimmed().isEmpty();
    case Kind::media:
      return hasText(m.attachmentPath);
    case Kind::voice:
      return hasText(m.attachmentPath) && !payloadText("duration_ms").isEmpty();
    case Kind::file:
      return hasText(m.attachmentPath) && !payloadText("file_name").isEmpty();
    case Kind::location:
      return forward_detail::parsesAsNumber(payloadText("lat")) && forward_detail::parsesAsNumber(payloadText("lng"));
    case Kind::contact:
      return !payloadText("name").isEmpty() && !payloadText("phone").isEmpty();
    default:
      return false;  // polls are never forwarded
  }
}

// Oldest first; one instant shared by several messages is ordered by id.
template <class M>
[[nodiscard]] QList<M> forwardOrder(const QList<M>& messages) {
  QList<M> out = messages;
  std::stable_sort(out.begin(), out.end(), [](const M& a, const M& b) {
    return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.id < b.id;
  });
  return out;
}

// The picked messages that may still go, each in its freshest loaded copy (a message deleted after it
// was picked is left out). `lookUp(id)` answers the loaded copy, or none.
template <class M, class LookUp>
[[nodiscard]] QList<M> liveForwardable(const QList<M>& picked, LookUp lookUp) {
  QList<M> out;
  for (const M& m : picked) {
    const std::optional<M> fresh = lookUp(m.id);
    const M& current = fresh ? *fresh : m;
    if (canForwardMessage(current)) out.append(current);
  }
  return forwardOrder(out);
}

// Where one job posts; `open` yields the chat id (for a person it opens or creates the direct chat).
struct ForwardDestination {
  QString id;
  QString orgId;
  std::function<QCoro::Task<QString>()> open;

  // The same destination, already open on that chat.
  [[nodiscard]] ForwardDestination opened(const QString& chatId) const {
    return ForwardDestination{id, orgId, [chatId]() -> QCoro::Task<QString> { co_return chatId; }};
  }
};

template <class M>
struct ForwardJob {
  ForwardDestination destination;
  QList<M> messages;                  // in forward order
  QHash<QString, QString> clientIds;  // message id -> the id of its copy here, made once per batch
};

template <class M>
struct ForwardLeft {
  ForwardJob<M> job;  // from the failed message on, with the same client ids
  std::exception_ptr error;
};

// message, chat id, organisation id, client id.
template <class M>
using ForwardOperation = std::function<QCoro::Task<void>(const M&, const QString&, const QString&, const QString&)>;

namespace forward_detail {

template <class M>
QCoro::Task<std::optional<ForwardLeft<M>>> runForwardJob(ForwardJob<M> job, ForwardOperation<M> forward) {
  if (job.messages.isEmpty()) co_return std::nullopt;
  std::optional<QString> chatId;
  qsizetype at = 0;
  try {
    QCoro::Task<QString> opening = job.destination.open();
    chatId = co_await std::move(opening);
    for (; at < job.messages.size(); ++at) {
      const M& m = job.messages[at];
      const QString clientId = job.clientIds.contains(m.id) ? job.clientIds.value(m.id) : newUuid();
      QCoro::Task<void> copy = forward(m, *chatId, job.destination.orgId, clientId);
      co_await std::move(copy);
    }
  } catch (...) {
    ForwardJob<M> rest{chatId ? job.destination.opened(*chatId) : job.destination, job.messages.mid(at),
                       job.clientIds};
    co_return ForwardLeft<M>{std::move(rest), std::current_exception()};
  }
  co_return std::nullopt;
}

}  // namespace forward_detail

// Runs every job at once; one failing destination neither stops nor undoes the others. Answers the
// remainders of the failed jobs, in job order.
template <class M>
QCoro::Task<QList<ForwardLeft<M>>> forwardInOrder(QList<ForwardJob<M>> jobs, ForwardOperation<M> forward) {
  std::vector<QCoro::Task<std::optional<ForwardLeft<M>>>> running;
  running.reserve(jobs.size());
  for (const ForwardJob<M>& job : jobs) running.push_back(forward_detail::runForwardJob<M>(job, forward));
  QList<ForwardLeft<M>> left;
  for (auto& task : running) {
    std::optional<ForwardLeft<M>> result = co_await std::move(task);
    if (result) left.append(std::move(*result));
  }
  co_return left;
}

}  // namespace app
