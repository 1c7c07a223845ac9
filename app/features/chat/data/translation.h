#pragma once
// Chat messages shown in the reader's language, translated on the device only: no text leaves it.
// The service sits over the platform's on-device translation facility (a model per language,
// downloaded once, then a translator per language pair). This desktop build has no such facility:
// every language reads as not on the device and cannot be downloaded, so ensurePack answers false and
// translate fails with TranslationNotReady, and nothing is ever sent anywhere.
#include "app/core/data/row_cache.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace app {

// A language model the translation needs is not on the device.
class TranslationNotReady : public std::runtime_error {
 public:
  TranslationNotReady() : std::runtime_error("translation model not on the device") {}
};

// A refusal of the platform facility, with its code ("cancelled", ...).
class TranslationPlatformError : public std::runtime_error {
 public:
  explicit TranslationPlatformError(const QString& code)
      : std::runtime_error(("translation platform error: " + code).toStdString()), code(code) {}
  QString code;
};

// The platform's on-device facility, by two-letter language code.
class TranslationFacility {
 public:
  virtual ~TranslationFacility() = default;
  virtual QCoro::Task<bool> isModelDownloaded(QString code) = 0;
  // Raises TranslationPlatformError when the platform refuses.
  virtual QCoro::Task<bool> downloadModel(QString code) = 0;
  virtual QCoro::Task<QString> translate(QString text, QString from, QString to) = 0;
};

// The desktop's: no models, none to download.
std::shared_ptr<TranslationFacility> makeDeviceTranslationFacility();

// "pt_BR" -> "pt".
[[nodiscard]] QString baseCode(const QString& localeCode);
// The on-device language of the code, or none.
[[nodiscard]] std::optional<QString> translateLanguageFor(const QString& localeCode);
// "translation:" + message id + ":" + base code.
[[nodiscard]] QString translationCacheKey(const QString& messageId, const QString& localeCode);
// Right to left when the first strong character is.
[[nodiscard]] Qt::LayoutDirection textDirectionOf(const QString& text);

class TranslationService {
 public:
  virtual ~TranslationService() = default;
  virtual QCoro::Task<QString> translate(QString text, QString from, QString to) = 0;
  virtual QCoro::Task<bool> ensurePack(QString language) = 0;
};

class LocalTranslationService final : public TranslationService,
                                      public std::enable_shared_from_this<LocalTranslationService> {
 public:
  static constexpr int kDownloadLimitMs = 90'000;
  static constexpr int kPolls = 45;
  static constexpr int kPollMs = 2'000;

  explicit LocalTranslationService(std::shared_ptr<TranslationFacility> facility) : facility_(std::move(facility)) {}
  QCoro::Task<QString> translate(QString text, QString from, QString to) override;
  QCoro::Task<bool> ensurePack(QString language) override;
  [[nodiscard]] bool isReady(const QString& code) const { return ready_.contains(code); }

 private:
  QCoro::Task<bool> download(QString code);
  QCoro::Task<bool> job(QString code);

  std::shared_ptr<TranslationFacility> facility_;
  QHash<QString, QFuture<bool>> pending_;
  QSet<QString> ready_;
};

inline const pobi::Provider<std::shared_ptr<TranslationService>> translationServiceProvider{
    QStringLiteral("translationServiceProvider"), [](pobi::Ref&) -> std::shared_ptr<TranslationService> {
      return std::make_shared<LocalTranslationService>(makeDeviceTranslationFacility());
    }};

// Makes sure the service exists; the app root watches it with the interface language.
QCoro::Task<bool> warmUpTranslation(pobi::Ref& ref, QString language);
inline const pobi::FutureProviderFamily<bool, QString> translationWarmupProvider{
    QStringLiteral("translationWarmupProvider"), warmUpTranslation};

class TranslationCache {
 public:
  struct Record {
    QString source;
    QString text;
  };
  explicit TranslationCache(std::optional<RowCache> rows) : rows_(std::move(rows)) {}
  void put(const QString& messageId, const QString& language, const QString& source, const QString& text,
           const std::optional<QString>& memberId);
  [[nodiscard]] std::optional<Record> get(const QString& messageId, const QString& language) const;

 private:
  std::optional<RowCache> rows_;
  QHash<QString, Record> memory_;
};
inline const pobi::Provider<std::shared_ptr<TranslationCache>> translationCacheProvider{
    QStringLiteral("translationCacheProvider"),
    [](pobi::Ref& ref) { return std::make_shared<TranslationCache>(ref.watch(rowCacheProvider)); }};

// The device's switch for translating messages ("chat.translate"), on unless turned off.
class TranslateMessages : public pobi::Notifier<bool> {
 public:
  static inline const QString kKey = QStringLiteral("chat.translate");
  bool build() override;
  void set(bool value);
};
inline const pobi::NotifierProvider<TranslateMessages> translateMessagesProvider{
    QStringLiteral("translateMessagesProvider")};

}  // namespace app
