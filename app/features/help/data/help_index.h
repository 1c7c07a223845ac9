#pragma once
// The help articles that ship with the app: the index of categories, groups and articles with their
// texts per language and audiences, what a member sees of it, the search, and the providers that load
// the index and the bodies.
#include "app/core/auth/profile.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "platform/state/provider.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace app {

enum class HelpRole { worker, manager, admin };

// No profile reads as a worker.
[[nodiscard]] HelpRole helpRoleOf(const std::optional<Profile>& profile);

using HelpTexts = QHash<QString, QString>;  // language code to text

struct HelpGroup {
  QString id;
  HelpTexts title;
  [[nodiscard]] QString titleOf(const QString& language) const;
};

struct HelpCategory {
  QString id;
  LumoGlyph glyph = LumoGlyph::helpCircle;
  QSet<HelpRole> roles;
  QList<HelpGroup> groups;
  HelpTexts title, line;
  [[nodiscard]] QString titleOf(const QString& language) const;
  [[nodiscard]] QString lineOf(const QString& language) const;
};

struct HelpArticle {
  QString id;
  QString category;
  std::optional<QString> group;
  LumoGlyph glyph = LumoGlyph::helpCircle;
  QSet<HelpRole> roles;
  int startHere = 0;
  QStringList related;
  HelpTexts title, line;
  QHash<QString, QStringList> keywords;
  [[nodiscard]] QString titleOf(const QString& language) const;
  [[nodiscard]] QString lineOf(const QString& language) const;
  // The language's list when it has an entry, even an empty one; else the English one.
  [[nodiscard]] QStringList keywordsOf(const QString& language) const;
};

struct HelpHit {
  HelpArticle article;
  int start = -1;  // where the query begins in the lower-cased title, or -1
  int end = -1;
};

class HelpIndexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct HelpIndex {
  QList<HelpCategory> categories;
  QList<HelpArticle> articles;

  // The first violation of the format fails the whole read.
  [[nodiscard]] static HelpIndex fromJson(const QJsonObject& top);

  [[nodiscard]] std::optional<HelpCategory> categoryOf(const QString& id) const;
  [[nodiscard]] std::optional<HelpArticle> byId(const QString& id) const;
  [[nodiscard]] QList<HelpCategory> categoriesFor(HelpRole role) const;
  [[nodiscard]] QList<HelpArticle> inCategory(const QString& categoryId, HelpRole role) const;
  [[nodiscard]] QList<HelpArticle> startHere(HelpRole role) const;
  [[nodiscard]] QList<HelpArticle> relatedOf(const HelpArticle& article, HelpRole role) const;
};

// Title, then keywords, then line, then the loaded raw body; by tier, start-here number, index order.
[[nodiscard]] QList<HelpHit> searchHelp(const HelpIndex& index, const QHash<QString, QString>& bodies,
                                        const QString& language, const QString& query, HelpRole role);

namespace help {
QCoro::Task<HelpIndex> readIndex(pobi::Ref& ref);
QCoro::Task<QString> readBody(pobi::Ref& ref, std::pair<QString, QString> idAndLanguage);
// The text of a shipped file, or a failure.
[[nodiscard]] QString assetText(const QString& path);
}  // namespace help

inline const pobi::FutureProvider<HelpIndex> helpIndexProvider{QStringLiteral("helpIndexProvider"), help::readIndex,
                                                               pobi::Lifetime::autoDispose};
inline const pobi::FutureProviderFamily<QString, std::pair<QString, QString>> helpArticleBodyProvider{
    QStringLiteral("helpArticleBodyProvider"), help::readBody, pobi::Lifetime::autoDispose};

}  // namespace app
