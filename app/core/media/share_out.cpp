/*
 * Saves a file to the device, from bytes already at hand or from a download, and says where it
 * went. The download turns HTTP callbacks into one awaited result: head, data, end and timer all
 * work on a shared state, and the first outcome wins. The save itself starts only if the view
 * still exists after the download.
 */
#include "app/core/media/share_out.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/media/completer.h"
#include "app/core/media/media_fetcher.h"
#include "app/core/media/safe_file_name.h"
#include "app/core/support/crash_reporting.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/clock.h"

#include <QPointer>
#include <QUrl>

#include <memory>

namespace app {

// The query is not part of the path, so "/files/a.pdf?x=1" gives "a.pdf". A last piece without a
// dot gives the fallback.
QString fileNameFromUrl(const QString& link, const QString& fallback) {
  const QUrl url(link, QUrl::StrictMode);
  if (!url.isValid()) return fallback;
  const QStringList pieces = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (pieces.isEmpty()) return fallback;
  const QString last = pieces.last();
  return last.contains(QLatin1Char('.')) ? last : fallback;
}

namespace {
// Named so the coroutine below can hold it.
struct SaveDownload {
  Completer<QByteArray> done;
  QByteArray body;
  std::function<void()> cancel;
  pobi::TimerId timer = 0;
};
}  // namespace

QCoro::Task<QByteArray> downloadForSave(QString link, std::optional<qint64> maxBytes) {
  if (link.isEmpty()) throw std::invalid_argument("nothing to save");
  auto run = std::make_shared<SaveDownload>();
  pobi::Clock& clock = pobi::Clock::instance();
  // The handlers hold the state weakly: it owns the cancel function, and a strong reference back
  // could keep both alive. Once the coroutine is gone, late callbacks find nothing and return.
  std::weak_ptr<SaveDownload> weak = run;
  auto fail = [weak](std::exception_ptr e) {
    auto r = weak.lock();
    // A completed result is left alone, so a timeout or a cancelled request that reports late
    // cannot complete it a second time.
    if (!r || r->done.isCompleted()) return;
    pobi::Clock::instance().cancel(r->timer);
    if (r->cancel) r->cancel();
    r->done.fail(e);
  };
  // One timer: the wait for the head, then for every next piece.
  auto arm = [weak, fail] {
    auto r = weak.lock();
    if (!r) return;
    // Each arming replaces the timer before it, so kSaveWaitMs limits the silence between pieces
    // and not the whole download.
    pobi::Clock::instance().cancel(r->timer);
    r->timer = pobi::Clock::instance().schedule(
        kSaveWaitMs, [fail] { fail(std::make_exception_ptr(SaveDownloadFailed("timeout"))); });
  };
  MediaHttp::Handlers handlers;
  handlers.onHead = [weak, fail, arm](int status) {
    if (status != 200) {
      fail(std::make_exception_ptr(SaveDownloadFailed("http_" + std::to_string(status))));
      return;
    }
    arm();
  };
  handlers.onData = [weak, arm, fail, maxBytes](const QByteArray& piece) {
    if (auto r = weak.lock(); r && !r->done.isCompleted()) {
      // Checked before appending, so the body never outgrows the limit: with a limit of 100 and 60
      // bytes held, a piece of 40 passes and one of 41 fails.
      if (maxBytes && r->body.size() + piece.size() > *maxBytes) {
        fail(std::make_exception_ptr(DownloadTooBig()));
        return;
      }
      r->body += piece;
      arm();
    }
  };
  handlers.onEnd = [weak, fail](std::exception_ptr failure) {
    auto r = weak.lock();
    if (!r || r->done.isCompleted()) return;
    if (failure) {
      fail(failure);
      return;
    }
    pobi::Clock::instance().cancel(r->timer);
    r->done.complete(r->body);
  };
  // Armed before the request starts, so a server that never answers also runs into the timeout.
  arm();
  run->cancel = MediaFetcher::httpClient().get(QUrl(link), std::move(handlers));
  QCoro::Task<QByteArray> waiting = run->done.future();
  QByteArray bytes = co_await std::move(waiting);
  clock.cancel(run->timer);
  co_return bytes;
}

QCoro::Task<std::optional<SavedFile>> saveRemoteFile(QObject* view, QString mimeType, QString fileName,
                                                   std::optional<QString> link, std::optional<QByteArray> kept) {
  // Turns null by itself when the view is destroyed during the download.
  QPointer<QObject> shown = view;
  const QString name = safeFileName(fileName, QStringLiteral("file"));
  QByteArray bytes;
  if (kept) {
    bytes = *kept;
  } else {
    // Without a link the empty text makes the download throw, so the caller gets an exception and
    // not none.
    bytes = co_await downloadForSave(link.value_or(QString()));
  }
  if (!shown) co_return std::nullopt;
  // Failures of the save are reported and passed on; those of the download reach the caller
  // without a report.
  try {
    co_return co_await saveOnDevice(bytes, mimeType, name);
  } catch (...) {
    CrashReporting::report(QStringLiteral("save on device"), std::current_exception());
    throw;
  }
}

void saidWhereSaved(const QObject* view, const std::optional<SavedFile>& saved, const SavedToast& toast) {
  // A save that gave none, as when the view was gone, stays silent.
  if (!view || !saved || !toast) return;
  if (saved->where == SavedTo::gallery) toast(uiTexts(view).mediaSavedGallery());
  else if (saved->where == SavedTo::downloads && saved->name.isEmpty())
    toast(uiTexts(view).mediaSavedDownloads());
  else if (saved->where == SavedTo::downloads)
    toast(uiTexts(view).mediaSavedDownloadsAs(saved->name));
}

}  // namespace app
