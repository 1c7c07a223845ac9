/*
 * Translates text through a TranslationFacility, tracks which language packs are present, and
 * keeps finished translations and the on/off switch. Locale codes are first cut to a base
 * language, so packs, downloads and cache keys agree on one spelling. ensurePack answers from
 * ready_, joins a download listed in pending_, or starts one; job updates both when the download
 * ends. translate does not fetch packs itself.
 */
#include "app/features/chat/data/translation.h"

#include "app/core/session/app_providers.h"
#include "platform/async/clock.h"

#include <QCoroFuture>
#include <QDebug>
#include <QPromise>
#include <QStringList>

#include <QCoroTimer>
#include <QTimer>

namespace app {

namespace {

const QSet<QString>& onDeviceLanguages() {
  static const QSet<QString> kCodes = [] {
    const QStringList codes = QStringLiteral(
        "af sq ar be bn bg ca zh hr cs da nl en eo et fi fr gl ka de el gu ht he hi hu is id ga it ja kn ko lv lt "
        "mk ms mt mr no fa pl pt ro ru sk sl es sw sv tl ta te th tr uk ur vi cy").split(QLatin1Char(' '));
    return QSet<QString>(codes.begin(), codes.end());
  }();
  return kCodes;
}

// The desktop has no on-device models; asking for one is refused and nothing leaves the device.
class NoDeviceModels final : public TranslationFacility {
 public:
  QCoro::Task<bool> isModelDownloaded(QString) override { co_return false; }
  // The co_return after the throw makes this a coroutine, so the exception is kept in the task and
  // raised at the caller's co_await, not at the call.
  QCoro::Task<bool> downloadModel(QString) override {
    throw TranslationPlatformError(QStringLiteral("unavailable"));
    co_return false;
  }
  QCoro::Task<QString> translate(QString, QString, QString) override {
    // LocalTranslationService::translate looks for this exact text to raise TranslationNotReady;
    // other wording would pass through it as a plain runtime_error.
    throw std::runtime_error("model files not found");
    co_return QString();
  }
};

QCoro::Task<void> sleepMs(int ms) {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(ms);
  co_await timer;
}

// ASCII digits, spaces and punctuation match neither this nor strongRtl, and nor do code points
// above 0xFFFF, so none of them decides a direction.
bool strongLtr(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) ||
         (c >= 0xF8 && c <= 0x2B8) || (c >= 0x300 && c <= 0x590) || (c >= 0x800 && c <= 0x1FFF) ||
         (c >= 0x2C00 && c <= 0xFB1C) || (c >= 0xFDFE && c <= 0xFE6F) || (c >= 0xFEFD && c <= 0xFFFF);
}

bool strongRtl(char32_t c) {
  return (c >= 0x591 && c <= 0x7FF) || (c >= 0xFB1D && c <= 0xFDFD) || (c >= 0xFE70 && c <= 0xFEFC);
}

}  // namespace

std::shared_ptr<TranslationFacility> makeDeviceTranslationFacility() { return std::make_shared<NoDeviceModels>(); }

QString baseCode(const QString& localeCode) {
  const qsizetype cut = localeCode.indexOf(QRegularExpression(QStringLiteral("[-_]")));
  return (cut < 0 ? localeCode : localeCode.left(cut)).toLower();
}

std::optional<QString> translateLanguageFor(const QString& localeCode) {
  const QString code = baseCode(localeCode);
  return onDeviceLanguages().contains(code) ? std::optional<QString>(code) : std::nullopt;
}

QString translationCacheKey(const QString& messageId, const QString& localeCode) {
  // "pt_BR" and "pt-PT" share one entry per message, as both are cut to "pt".
  return QStringLiteral("translation:") + messageId + QLatin1Char(':') + baseCode(localeCode);
}

Qt::LayoutDirection textDirectionOf(const QString& text) {
  // Whole code points are needed: a surrogate half such as 0xD83D lies in strongLtr's 0x2C00 to
  // 0xFB1C and would make an emoji count as left to right.
  for (char32_t c : text.toUcs4()) {
    if (strongLtr(c)) return Qt::LeftToRight;
    if (strongRtl(c)) return Qt::RightToLeft;
  }
  return Qt::LeftToRight;
}

QCoro::Task<QString> LocalTranslationService::translate(QString text, QString from, QString to) {
  const auto source = translateLanguageFor(from);
  const auto target = translateLanguageFor(to);
  if (!source || !target) throw std::invalid_argument("unsupported");
  try {
    co_return co_await facility_->translate(text, *source, *target);
  } catch (const std::exception& e) {
    const QString what = QString::fromUtf8(e.what());
    if (!what.contains(QStringLiteral("Error 13")) && !what.contains(QStringLiteral("model files not found"))) throw;
  }
  // Which of the two models is missing is not worked out, so both lose their ready mark and the
  // next ensurePack asks the facility again.
  ready_.remove(*source);
  ready_.remove(*target);
  throw TranslationNotReady();
}

QCoro::Task<bool> LocalTranslationService::download(QString code) {
  if (co_await facility_->isModelDownloaded(code)) co_return true;
  // C++ forbids co_await inside a catch block, so this flag carries the cancelled case out to the
  // polling below.
  bool cancelled = false;
  try {
    co_return co_await facility_->downloadModel(code);
  } catch (const TranslationPlatformError& e) {
    if (e.code != QStringLiteral("cancelled")) co_return false;
    cancelled = true;
  }
  if (!cancelled) co_return false;
  // 45 polls of 2,000 ms make 90 s, the same as kDownloadLimitMs, but that limit began earlier, in
  // ensurePack, so callers may be answered before this loop ends.
  for (int i = 0; i < kPolls; ++i) {
    co_await sleepMs(kPollMs);
    try {
      if (co_await facility_->isModelDownloaded(code)) co_return true;
    } catch (const TranslationPlatformError&) {
      co_return false;
    }
  }
  co_return false;
}

QCoro::Task<bool> LocalTranslationService::job(QString code) {
  // Keeps the service alive while the download is suspended. The object must be owned by a
  // shared_ptr, or shared_from_this throws.
  const auto self = shared_from_this();
  bool ok = false;
  try {
    ok = co_await download(code);
  } catch (...) {
    // The entry goes on failure too; left behind, it would hand later callers the old answer and
    // block a new attempt.
    pending_.remove(code);
    throw;
  }
  if (ok) ready_.insert(code);
  pending_.remove(code);
  co_return ok;
}

QCoro::Task<bool> LocalTranslationService::ensurePack(QString language) {
  const auto code = translateLanguageFor(language);
  if (!code) co_return false;
  if (ready_.contains(*code)) co_return true;
  QFuture<bool> waiting = pending_.value(*code);
  if (!pending_.contains(*code)) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    waiting = promise->future();
    // Listed before the job starts: a QCoro task runs at once, so a job that ends without
    // suspending removes the entry straight away, and inserting afterwards would leave it there
    // for good.
    pending_.insert(*code, waiting);
    const auto self = shared_from_this();
    const QString c = *code;
    // One download per language at a time, given up after 90 s.
    auto settle = [promise](bool ok) {
      // The timer and the job both come here, and the first answer stands. The limit only releases
      // the callers: the job goes on, and a pack that arrives later is still marked ready.
      if (promise->future().isFinished()) return;
      promise->addResult(ok);
      promise->finish();
    };
    QTimer::singleShot(kDownloadLimitMs, [settle] { settle(false); });
    // Everything comes in as parameters, which live in the coroutine's frame; captures would die
    // with the temporary lambda while the job is suspended.
    [](std::shared_ptr<LocalTranslationService> s, QString c, std::function<void(bool)> done) -> QCoro::Task<void> {
      bool ok = false;
      try {
        ok = co_await s->job(c);
      } catch (const std::exception& e) {
        qDebug() << "translation: model download failed:" << e.what();
      }
      done(ok);
    }(self, c, settle);
  }
  // The download may have ended already, and left the pending list; its future still answers.
  co_return co_await waiting;
}

QCoro::Task<bool> warmUpTranslation(pobi::Ref& ref, QString) {
  (void)ref.watch(translationServiceProvider);
  co_return true;
}

void TranslationCache::put(const QString& messageId, const QString& language, const QString& source,
                           const QString& text, const std::optional<QString>& memberId) {
  const QString key = translationCacheKey(messageId, language);
  memory_.insert(key, Record{source, text});
  if (rows_) rows_->write(memberId, key, {QJsonObject{{QStringLiteral("source"), source}, {QStringLiteral("text"), text}}});
}

std::optional<TranslationCache::Record> TranslationCache::get(const QString& messageId, const QString& language) const {
  const auto it = memory_.constFind(translationCacheKey(messageId, language));
  return it == memory_.constEnd() ? std::nullopt : std::optional<Record>(*it);
}

bool TranslateMessages::build() {
  try {
    pobi::Prefs* prefs = ref().watch(sharedPreferencesProvider);
    if (!prefs) return true;
    return prefs->getBool(kKey).value_or(true);
  } catch (const std::exception&) {
    return true;
  }
}

void TranslateMessages::set(bool value) {
  // The state changes before the write, so a store that throws cannot undo the switch.
  setState(value);
  try {
    if (pobi::Prefs* prefs = ref().read(sharedPreferencesProvider)) prefs->setBool(kKey, value);
  } catch (const std::exception&) {
    // The switch still holds for this run.
  }
}

}  // namespace app
