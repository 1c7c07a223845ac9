/*
 * Reads the shipped help index from JSON into categories and articles, picks out what a role gets
 * to see, and searches it. The small readers at the top throw HelpIndexError on a missing or
 * wrongly typed field, so fromJson gives a whole index or none. The queries walk its lists in file
 * order and return copies. readIndex and readBody load the files for the providers, while
 * searchHelp works on bodies handed in by its caller.
 */
#include "app/features/help/data/help_index.h"

#include "app/core/data/keep_for.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

[[noreturn]] void bad(const QString& what) { throw HelpIndexError(("help index: " + what).toStdString()); }

// An explicit null counts as missing, so the readers built on this one get a real value and only
// have to check its type.
QJsonValue need(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull()) bad(QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
  return v;
}

QString text(const QJsonObject& o, const char* key) {
  const QJsonValue v = need(o, key);
  if (!v.isString()) bad(QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
  return v.toString();
}

QJsonArray array(const QJsonObject& o, const char* key) {
  const QJsonValue v = need(o, key);
  if (!v.isArray()) bad(QStringLiteral("\"%1\" is not a list").arg(QLatin1String(key)));
  return v.toArray();
}

QJsonObject object(const QJsonValue& v, const char* what) {
  if (!v.isObject()) bad(QStringLiteral("%1 is not an object").arg(QLatin1String(what)));
  return v.toObject();
}

// Whole numbers only: 1.5 fails.
int integer(const QJsonObject& o, const char* key) {
  const QJsonValue v = need(o, key);
  const double d = v.toDouble();
  if (!v.isDouble() || std::trunc(d) != d) bad(QStringLiteral("\"%1\" is not a whole number").arg(QLatin1String(key)));
  return int(d);
}

LumoGlyph glyph(const QJsonObject& o) {
  const std::optional<LumoGlyph> g = lumoGlyphNamed(text(o, "glyph"));
  if (!g) bad(QStringLiteral("an unknown glyph"));
  return *g;
}

QSet<HelpRole> roles(const QJsonObject& o) {
  QSet<HelpRole> out;
  for (const QJsonValue& v : array(o, "roles")) {
    // A value that is not a text reads as an empty name here and then fails as an unknown role.
    const QString name = v.toString();
    if (name == QLatin1String("worker")) out.insert(HelpRole::worker);
    else if (name == QLatin1String("manager")) out.insert(HelpRole::manager);
    else if (name == QLatin1String("admin")) out.insert(HelpRole::admin);
    else bad(QStringLiteral("an unknown role"));
  }
  return out;
}

// The map has to be there and be an object, but an entry that is not a text is skipped, and that
// language then falls back in inLanguage.
HelpTexts texts(const QJsonObject& o, const char* key) {
  const QJsonObject map = object(need(o, key), key);
  HelpTexts out;
  for (auto it = map.begin(); it != map.end(); ++it)
    if (it.value().isString()) out.insert(it.key(), it.value().toString());
  return out;
}

// Tries the exact language, then English, then the fallback: with only "en" and "de" in the map,
// "fr" gets the English text. Titles fall back to the id, lines to an empty text.
QString inLanguage(const HelpTexts& map, const QString& language, const QString& fallback) {
  if (const auto it = map.find(language); it != map.end()) return *it;
  if (const auto it = map.find(QStringLiteral("en")); it != map.end()) return *it;
  return fallback;
}

}  // namespace

HelpRole helpRoleOf(const std::optional<Profile>& profile) {
  if (!profile) return HelpRole::worker;
  switch (profile->role()) {
    case AppRole::admin: return HelpRole::admin;
    case AppRole::manager: return HelpRole::manager;
    case AppRole::worker: break;
  }
  return HelpRole::worker;
}

QString HelpGroup::titleOf(const QString& language) const { return inLanguage(title, language, id); }
QString HelpCategory::titleOf(const QString& language) const { return inLanguage(title, language, id); }
QString HelpCategory::lineOf(const QString& language) const { return inLanguage(line, language, QString()); }
QString HelpArticle::titleOf(const QString& language) const { return inLanguage(title, language, id); }
QString HelpArticle::lineOf(const QString& language) const { return inLanguage(line, language, QString()); }

QStringList HelpArticle::keywordsOf(const QString& language) const {
  if (const auto it = keywords.find(language); it != keywords.end()) return *it;
  return keywords.value(QStringLiteral("en"));
}

// The order and screens fields are read only to check them. The sequence on the pages comes from
// the position in the file's lists, apart from the start list, which goes by start_here.
HelpIndex HelpIndex::fromJson(const QJsonObject& top) {
  HelpIndex index;
  for (const QJsonValue& cv : array(top, "categories")) {
    const QJsonObject c = object(cv, "a category");
    HelpCategory cat;
    cat.id = text(c, "id");
    cat.glyph = glyph(c);
    cat.roles = roles(c);
    (void)integer(c, "order");
    for (const QJsonValue& gv : array(c, "groups")) {
      const QJsonObject g = object(gv, "a group");
      HelpGroup group;
      group.id = text(g, "id");
      group.title = texts(g, "title");
      cat.groups.append(group);
    }
    cat.title = texts(c, "title");
    cat.line = texts(c, "line");
    index.categories.append(cat);
  }
  for (const QJsonValue& av : array(top, "articles")) {
    const QJsonObject a = object(av, "an article");
    HelpArticle art;
    art.id = text(a, "id");
    art.category = text(a, "category");
    if (const QJsonValue g = a.value(QStringLiteral("group")); !g.isUndefined() && !g.isNull()) {
      if (!g.isString()) bad(QStringLiteral("\"group\" is not a text"));
      art.group = g.toString();
    }
    art.glyph = glyph(a);
    art.roles = roles(a);
    (void)array(a, "screens");
    (void)integer(a, "order");
    // From 1 up the number places the article in the start list; 0 or less keeps it out.
    art.startHere = integer(a, "start_here");
    for (const QJsonValue& r : array(a, "related"))
      if (r.isString()) art.related.append(r.toString());
    if (const QJsonValue s = a.value(QStringLiteral("shot")); !s.isUndefined() && !s.isNull() && !s.isString())
      bad(QStringLiteral("\"shot\" is not a text"));
    art.title = texts(a, "title");
    art.line = texts(a, "line");
    const QJsonObject words = object(need(a, "keywords"), "keywords");
    for (auto it = words.begin(); it != words.end(); ++it) {
      QStringList list;
      // A value that is not a list reads as an empty one. The language still gets its entry, so
      // keywordsOf returns no keywords for it rather than the English ones.
      for (const QJsonValue& w : it.value().toArray())
        if (w.isString()) list.append(w.toString());
      art.keywords.insert(it.key(), list);
    }
    index.articles.append(art);
  }
  return index;
}

// Reading does not check ids for duplicates; the first match wins, here and in byId.
std::optional<HelpCategory> HelpIndex::categoryOf(const QString& id) const {
  for (const HelpCategory& c : categories)
    if (c.id == id) return c;
  return std::nullopt;
}

std::optional<HelpArticle> HelpIndex::byId(const QString& id) const {
  for (const HelpArticle& a : articles)
    if (a.id == id) return a;
  return std::nullopt;
}

QList<HelpCategory> HelpIndex::categoriesFor(HelpRole role) const {
  QList<HelpCategory> out;
  for (const HelpCategory& c : categories)
    if (c.roles.contains(role)) out.append(c);
  return out;
}

QList<HelpArticle> HelpIndex::inCategory(const QString& categoryId, HelpRole role) const {
  QList<HelpArticle> out;
  for (const HelpArticle& a : articles)
    if (a.category == categoryId && a.roles.contains(role)) out.append(a);
  return out;
}

QList<HelpArticle> HelpIndex::startHere(HelpRole role) const {
  QList<HelpArticle> out;
  for (const HelpArticle& a : articles)
    if (a.startHere >= 1 && a.roles.contains(role)) out.append(a);
  // Stable, so that articles with the same number keep their index order.
  std::stable_sort(out.begin(), out.end(), [](const HelpArticle& x, const HelpArticle& y) { return x.startHere < y.startHere; });
  return out;
}

// Follows the order in which the article names them. An id that no article has, or one whose
// article is not for this role, is passed over.
QList<HelpArticle> HelpIndex::relatedOf(const HelpArticle& article, HelpRole role) const {
  QList<HelpArticle> out;
  for (const QString& id : article.related)
    if (const std::optional<HelpArticle> a = byId(id); a && a->roles.contains(role)) out.append(*a);
  return out;
}

// Each article is noted once, under the first tier that matches: 0 title, 1 keyword, 2 line, 3
// body. An article without an entry in bodies can still match by the other three, so results may
// grow as more bodies are handed in.
QList<HelpHit> searchHelp(const HelpIndex& index, const QHash<QString, QString>& bodies, const QString& language,
                          const QString& query, HelpRole role) {
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return {};
  struct Noted {
    int tier, key, order, start;
  };
  std::vector<Noted> noted;
  for (int i = 0; i < index.articles.size(); ++i) {
    const HelpArticle& a = index.articles[i];
    if (!a.roles.contains(role)) continue;
    std::optional<std::pair<int, int>> found;  // tier, start
    // Only a title hit keeps its position: "in" is found in "Clock in" at 6, and the end becomes 6
    // + 2 = 8. The other tiers carry -1.
    if (const int at = int(a.titleOf(language).toLower().indexOf(q)); at >= 0) found = {{0, at}};
    if (!found)
      for (const QString& k : a.keywordsOf(language))
        if (k.toLower().contains(q)) {
          found = {{1, -1}};
          break;
        }
    if (!found && a.lineOf(language).toLower().contains(q)) found = {{2, -1}};
    if (!found)
      if (const auto it = bodies.find(a.id); it != bodies.end() && it->toLower().contains(q)) found = {{3, -1}};
    // Articles outside the start list get 99, which puts them behind lower numbers within the same
    // tier.
    if (found) noted.push_back({found->first, a.startHere >= 1 ? a.startHere : 99, i, found->second});
  }
  // No two entries share an order, so there are no ties and std::sort gives the same result each
  // time without being stable.
  std::sort(noted.begin(), noted.end(), [](const Noted& x, const Noted& y) {
    return std::tie(x.tier, x.key, x.order) < std::tie(y.tier, y.key, y.order);
  });
  QList<HelpHit> hits;
  for (const Noted& n : noted)
    hits.append({index.articles[n.order], n.start, n.start >= 0 ? n.start + int(q.size()) : -1});
  return hits;
}

namespace help {

// The ":/" prefix reads from the Qt resources. A file that does not open throws instead of giving
// an empty text, and readBody relies on that to turn to English.
QString assetText(const QString& path) {
  QFile file(QStringLiteral(":/") + path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(("no such help file: " + path).toStdString());
  return QString::fromUtf8(file.readAll());
}

QCoro::Task<HelpIndex> readIndex(pobi::Ref& ref) {
  KeepFor::keepFor(ref, {});
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(assetText(QStringLiteral("assets/help/index.json")).toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) throw HelpIndexError("help index: not a JSON object");
  co_return HelpIndex::fromJson(doc.object());
}

// A failure in the wanted language leads to the English file; if that one cannot be read either,
// the exception becomes the failure of the task.
QCoro::Task<QString> readBody(pobi::Ref& ref, std::pair<QString, QString> idAndLanguage) {
  KeepFor::keepFor(ref, {});
  const auto& [id, language] = idAndLanguage;
  try {
    co_return assetText(QStringLiteral("assets/help/%1/%2.md").arg(language, id));
  } catch (...) {
  }
  co_return assetText(QStringLiteral("assets/help/en/%1.md").arg(id));
}

}  // namespace help

}  // namespace app
