/*
 * Turns the platform's loosely typed answer into a typed share, sorts its files into media,
 * documents and refusals, and words the refusals for the member. ShareTake::fromPlatform() chooses
 * between waiting, a chat to open and an arrival; sortShared() then splits the arrival with a MIME
 * lookup the caller supplies, and leftOutWords() can turn its refusals into one text. Wrong types
 * in the answer either skip one entry or throw ShareFormatError, depending on the field.
 */
#include "app/core/platform/share_in/shared_items.h"

#include "app/l10n/app_localizations.h"

#include <QFile>
#include <QStringList>
#include <QUrl>

#include <stdexcept>

namespace app {

std::optional<QString> SharedFile::extension() const {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // "a.tar.gz" gives "gz" and ".png" gives "png", while "README" and "notes." give none.
  if (dot < 0 || dot == name.size() - 1) return std::nullopt;
  return name.mid(dot + 1).toLower();
}

QString SharedPlatformFile::uri() const { return QUrl::fromLocalFile(file.path).toString(); }

QByteArray SharedPlatformFile::readAsBytes() const {
  QFile in(file.path);
  if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error("shared file unreadable");
  return in.readAll();
}

SharedRefusal sharedRefusalFromWord(const QString& word) {
  if (word == QLatin1String("unsupported")) return SharedRefusal::unsupported;
  if (word == QLatin1String("tooBig")) return SharedRefusal::tooBig;
  if (word == QLatin1String("tooMany")) return SharedRefusal::tooMany;
  if (word == QLatin1String("tooMuch")) return SharedRefusal::tooMuch;
  if (word == QLatin1String("noSpace")) return SharedRefusal::noSpace;
  return SharedRefusal::unreadable;
}

bool isPictureOrClipExtension(const std::optional<QString>& extension) {
  static const QStringList kinds{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                 QStringLiteral("gif"),  QStringLiteral("webp"), QStringLiteral("heic"),
                                 QStringLiteral("heif"), QStringLiteral("mp4"),  QStringLiteral("mov"),
                                 QStringLiteral("m4v"),  QStringLiteral("webm")};
  return extension && kinds.contains(extension->toLower());
}

bool isSharedMedia(const SharedFile& file) {
  const QString mime = file.mime.value_or(QString());
  const std::optional<QString> ext = file.extension();
  // An extension outside the list outweighs the type: "a.svg" as "image/svg+xml" is no media and
  // goes on to the document rules.
  if (mime.startsWith(QLatin1String("image/")) || mime.startsWith(QLatin1String("video/")))
    return !ext || isPictureOrClipExtension(ext);
  return isPictureOrClipExtension(ext);
}

std::optional<SharedRefusal> documentRefusal(const std::optional<QString>& extension, qint64 size,
                                             const ShareFileMimeOf& fileMimeOf) {
  // The lookup itself is tested before the call, because calling an empty std::function throws.
  if (!extension || !fileMimeOf || !fileMimeOf(extension)) return SharedRefusal::unsupported;
  if (size <= 0) return SharedRefusal::unreadable;
  // A document of exactly 26'214'400 bytes still passes.
  if (size > kShareMaxFileBytes) return SharedRefusal::tooBig;
  return std::nullopt;
}

SortedShare sortShared(const ShareArrival& arrival, const ShareFileMimeOf& fileMimeOf) {
  SortedShare out;
  QList<SharedLeftOut> refused;
  qint64 documentBytes = 0;
  for (const SharedFile& file : arrival.items) {
    // Only kept files count, so a refused one uses up no place. Once 30 are kept, each later file
    // is tooMany, whatever its type or size.
    if (out.media.size() + out.files.size() >= kShareMaxItems) {
      refused.append({file.name, SharedRefusal::tooMany});
      continue;
    }
    const std::optional<QString> ext = file.extension();
    if (isSharedMedia(file)) {
      // isSharedMedia() also accepts a picture or video type without an extension; such a file is
      // refused here rather than tried as a document.
      if (!ext) refused.append({file.name, SharedRefusal::unsupported});
      else out.media.append(file);
      continue;
    }
    // With 90 MiB of documents kept, one of 20 MiB is tooMuch, and a following one of 10 MiB
    // brings the sum to exactly 100 MiB and is kept. Media never adds to this sum.
    if (const std::optional<SharedRefusal> why = documentRefusal(ext, file.size, fileMimeOf)) refused.append({file.name, *why});
    else if (documentBytes + file.size > kShareMaxTotalBytes) refused.append({file.name, SharedRefusal::tooMuch});
    else {
      out.files.append(file);
      documentBytes += file.size;
    }
  }
  out.leftOut = arrival.leftOut + refused;
  return out;
}

namespace {

// Looks at the stored type and not at what QVariant could convert, so the text "12" is no number.
bool isNumber(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float:
      return true;
    default:
      return false;
  }
}

bool isText(const QVariant& v) { return v.typeId() == QMetaType::QString; }
bool isTrue(const QVariant& v) { return v.typeId() == QMetaType::Bool && v.toBool(); }

// A missing or null value reads as an empty list. Any type other than QVariantList throws, a
// QStringList included.
QVariantList listOrNone(const QVariantMap& map, const QString& key) {
  const QVariant v = map.value(key);
  if (!v.isValid() || v.isNull()) return {};
  if (v.typeId() != QMetaType::QVariantList) throw ShareFormatError(key.toStdString() + " is not a list");
  return v.toList();
}

std::optional<QString> textOrNone(const QVariantMap& map, const QString& key) {
  const QVariant v = map.value(key);
  if (!v.isValid() || v.isNull()) return std::nullopt;
  if (!isText(v)) throw ShareFormatError(key.toStdString() + " is not a text");
  return v.toString();
}

}  // namespace

std::optional<ShareArrival> ShareArrival::fromPlatform(const QVariantMap& map) {
  // This flag wins over everything else in the map; the lists beside it are not even read.
  if (isTrue(map.value(QStringLiteral("empty")))) return ShareArrival{.empty = true};
  ShareArrival out;
  for (const QVariant& entry : listOrNone(map, QStringLiteral("items"))) {
    if (entry.typeId() != QMetaType::QVariantMap) continue;
    const QVariantMap item = entry.toMap();
    const QVariant path = item.value(QStringLiteral("path")), name = item.value(QStringLiteral("name")),
                   size = item.value(QStringLiteral("size"));
    // One bad entry costs only itself. The size is read through a double because the platform may
    // send either a whole or a floating number; whole numbers up to 2^53 stay exact.
    if (!isText(path) || !isText(name) || !isNumber(size)) continue;
    // A type that is no text is a malformed answer, not a file without a type.
    out.items.append({path.toString(), name.toString(), qint64(size.toDouble()), textOrNone(item, QStringLiteral("mime"))});
  }
  for (const QVariant& entry : listOrNone(map, QStringLiteral("leftOut"))) {
    if (entry.typeId() != QMetaType::QVariantMap) continue;
    const QVariantMap left = entry.toMap();
    const QVariant name = left.value(QStringLiteral("name"));
    if (!isText(name)) continue;
    // A missing "why" becomes an empty text here and therefore reads as unreadable.
    out.leftOut.append({name.toString(), sharedRefusalFromWord(left.value(QStringLiteral("why")).toString())});
  }
  // Tested before the chat and folder are read, so an answer holding only those two yields none,
  // and a mistyped one throws only when there is something to deliver.
  if (out.items.isEmpty() && out.leftOut.isEmpty()) return std::nullopt;
  out.chatId = textOrNone(map, QStringLiteral("chatId"));
  out.folder = textOrNone(map, QStringLiteral("folder"));
  return out;
}

// The order decides when an answer holds several keys: waiting comes before openChat, and openChat
// before files. An empty openChat text falls through to the files. A ShareFormatError from the
// arrival passes on to the caller.
std::optional<ShareTake> ShareTake::fromPlatform(const QVariant& answer) {
  if (!answer.isValid() || answer.isNull() || answer.typeId() != QMetaType::QVariantMap) return std::nullopt;
  const QVariantMap map = answer.toMap();
  if (isTrue(map.value(QStringLiteral("waiting")))) return ShareTake{ShareWaiting{}};
  const QVariant chat = map.value(QStringLiteral("openChat"));
  if (isText(chat) && !chat.toString().isEmpty()) return ShareTake{ShareOpenChat{chat.toString()}};
  std::optional<ShareArrival> arrival = ShareArrival::fromPlatform(map);
  if (!arrival) return std::nullopt;
  return ShareTake{std::move(*arrival)};
}

QString leftOutWords(const AppLocalizations& t, const QList<SharedLeftOut>& leftOut) {
  constexpr int kNamed = 5;
  qint64 overCap = 0;
  QStringList named;
  for (const SharedLeftOut& item : leftOut) {
    QString why;
    switch (item.why) {
      // The continue belongs to the for loop, so files over the cap are counted but never named.
      case SharedRefusal::tooMany: ++overCap; continue;
      case SharedRefusal::unsupported: why = t.shareWhyUnsupported(); break;
      // The cap is given in MiB: 26'214'400 / 1'048'576 = 25.
      case SharedRefusal::tooBig: why = t.shareWhyTooBig(kShareMaxFileBytes / (1024 * 1024)); break;
      case SharedRefusal::tooMuch: why = t.shareWhyTooMuch(); break;
      case SharedRefusal::noSpace: why = t.shareWhyNoSpace(); break;
      case SharedRefusal::unreadable: why = t.shareWhyUnreadable(); break;
    }
    named << item.name + QStringLiteral(" (") + why + QLatin1Char(')');
  }
  QStringList parts;
  if (!named.isEmpty()) {
    QString listed = QStringList(named.mid(0, kNamed)).join(QStringLiteral(", "));
    // With seven named files, five are listed and shareMoreLeftOut() gets 2.
    if (named.size() > kNamed) listed += QLatin1Char(' ') + t.shareMoreLeftOut(named.size() - kNamed);
    parts << listed;
  }
  if (overCap > 0) parts << t.shareTooManyLeftOut(overCap, kShareMaxItems);
  return parts.join(QStringLiteral(". "));
}

}  // namespace app
