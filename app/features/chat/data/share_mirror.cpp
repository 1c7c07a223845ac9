/*
 * Filters the chat list by posting rights and roster, and separately writes a chat list as JSON by
 * joining finished pieces of text. The writing step filters nothing itself, so a chat that must
 * stay out has to be removed by mirroredChats before the list is passed on. Both steps index the
 * roster by id for quick lookups.
 */
#include "app/features/chat/data/share_mirror.h"

#include "app/core/orgs/profiles_by_id.h"
#include "app/features/chat/data/share_face.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace app {

namespace {

// A JSON text or null; QJsonObject would sort the keys, and the panel reads them in this order.
QString jsonText(const std::optional<QString>& v) {
  if (!v) return QStringLiteral("null");
  // Wrapping the text in a one-element array lets Qt do the quoting and escaping; cutting the
  // first and last byte then drops the brackets, so ["Ann"] becomes "Ann" with its quotes kept.
  const QByteArray one = QJsonDocument(QJsonArray{*v}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(one.mid(1, one.size() - 2));
}

// Each value must already be JSON text, since it is inserted as it is; only the keys are quoted
// here. A plain string has to pass through jsonText first.
QString jsonObject(const QList<std::pair<const char*, QString>>& fields) {
  QStringList parts;
  for (const auto& [key, value] : fields) parts << jsonText(QString::fromLatin1(key)) + QLatin1Char(':') + value;
  return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

QString mirrorKindWord(ChannelKind kind) {
  switch (kind) {
    case ChannelKind::general: return QStringLiteral("general");
    case ChannelKind::custom: return QStringLiteral("custom");
    case ChannelKind::dm: return QStringLiteral("dm");
  }
  return {};
}

// If two profiles share an id, the later one in the roster wins.
QHash<QString, Profile> rosterById(const QList<Profile>& roster) {
  QHash<QString, Profile> out;
  for (const Profile& p : roster) out.insert(p.id(), p);
  return out;
}

}  // namespace

QList<ChannelSummary> mirroredChats(const Profile& me, const QList<ChannelSummary>& rows,
                                    const QList<Profile>& roster) {
  const QHash<QString, Profile> people = rosterById(roster);
  const bool leads = me.role() == AppRole::admin || me.role() == AppRole::manager;
  QList<ChannelSummary> out;
  for (const ChannelSummary& row : rows) {
    if (!row.membersCanPost && !leads) continue;
    if (row.kind == ChannelKind::dm) {
      // The end iterator stands for "nobody found", so a direct chat without an id, with an
      // unknown id or with an inactive member is skipped by the one test below.
      const auto other = row.otherUserId ? people.constFind(*row.otherUserId) : people.constEnd();
      if (other == people.constEnd() || !other->active()) continue;
    }
    out.append(row);
  }
  return out;
}

QString shareChatsMirror(const Profile& me, const QList<ChannelSummary>& chats, const QList<Profile>& roster,
                         const std::optional<QString>& orgName, const AppLocalizations& texts,
                         const std::optional<QString>& lang) {
  // Two lookups over the same roster: this one supplies the raw name fields, the other is the form
  // shareFaceOf takes.
  const QHash<QString, Profile> people = rosterById(roster);
  const ProfilesById profiles(roster);
  QStringList list;
  for (const ChannelSummary& chat : chats) {
    const bool dm = chat.kind == ChannelKind::dm;
    // Stays at the end iterator for group chats, which leaves both name fields null.
    const auto other = dm && chat.otherUserId ? people.constFind(*chat.otherUserId) : people.constEnd();
    const bool known = other != people.constEnd();
    // A chat without a face is still listed, with null initials; the face's title is not written.
    const std::optional<ShareFace> face = shareFaceOf(chat, texts, profiles);
    list << jsonObject({{"id", jsonText(chat.channelId)},
                    {"kind", jsonText(mirrorKindWord(chat.kind))},
                    {"name", jsonText(chat.name)},
                    {"otherUserId", jsonText(dm ? chat.otherUserId : std::nullopt)},
                    {"otherFullName", jsonText(known ? other->fullName() : std::nullopt)},
                    {"otherUsername", jsonText(known ? other->username() : std::nullopt)},
                    {"lastMessageAt", jsonText(chat.lastMessageAt ? std::optional(chat.lastMessageAt->toString())
                                                              : std::nullopt)},
                    {"initials", jsonText(face ? std::optional(face->initials) : std::nullopt)}});
  }
  return jsonObject({{"orgId", jsonText(me.orgId())},
                 {"orgName", jsonText(orgName)},
                 {"chats", QLatin1Char('[') + list.join(QLatin1Char(',')) + QLatin1Char(']')},
                 {"lang", jsonText(lang)}});
}

}  // namespace app
