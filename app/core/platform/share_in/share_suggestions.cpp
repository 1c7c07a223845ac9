/*
 * Passes chat suggestions to the phone's share sheet and limits how often one chat is offered. A
 * map of last offer times decides whether sent() goes through; forgetOne() and forget() remove
 * entries from it, so a withdrawn chat can be offered again at once. The platform calls run as
 * tasks whose exceptions end in a crash report instead of reaching the caller.
 */
#include "app/core/platform/share_in/share_suggestions.h"

#include "app/core/platform/share_in.h"
#include "app/core/support/crash_reporting.h"

#include <QDateTime>

namespace app {

namespace {

// Both arguments are taken by value, so the coroutine's frame owns them after a caller such as
// sent() has returned.
QCoro::Task<void> reportingAs(QString what, QCoro::Task<void> work) {
  try {
    co_await std::move(work);
  } catch (...) {
    CrashReporting::report(what, std::current_exception());
  }
}

}  // namespace

ShareSuggestions::ShareSuggestions(ShareInPlatform& platform, std::function<qint64()> nowMs)
    : platform_(platform), nowMs_(std::move(nowMs)) {
  if (!nowMs_) nowMs_ = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

bool ShareSuggestions::offers() const { return platform_.isPhone(); }

void ShareSuggestions::sent(const std::optional<ShareFace>& face) {
  if (!platform_.isPhone() || !face) return;
  const qint64 now = nowMs_();
  const auto last = offered_.constFind(face->chatId);
  // A chat offered at 0 is held back at 599'999 ms and offered again at 600'000.
  if (last != offered_.constEnd() && now - *last < kOfferGapMs) return;
  // Noted before the call goes out, so an offer that fails also waits out the gap.
  offered_.insert(face->chatId, now);
  [[maybe_unused]] auto offering = reportingAs(
      QStringLiteral("share suggestion"), platform_.suggest(face->chatId, face->initials, face->isGroup, face->title));
}

void ShareSuggestions::forgetOne(const QString& chatId) {
  if (!platform_.isPhone()) return;
  offered_.remove(chatId);
  [[maybe_unused]] auto forgetting =
      reportingAs(QStringLiteral("share suggestion forget one"), platform_.forgetSuggestion(chatId));
}

QCoro::Task<void> ShareSuggestions::forget() {
  offered_.clear();
  if (!platform_.isPhone()) co_return;
  auto forgetting = reportingAs(QStringLiteral("share suggestion forget"), platform_.forgetSuggestions());
  co_await std::move(forgetting);
}

std::shared_ptr<ShareSuggestions> makeShareSuggestions(pobi::Ref&) {
  return std::make_shared<ShareSuggestions>(ShareInPlatform::instance());
}

}  // namespace app
