/*
 * Keeps typed values in a hash in memory and mirrors them to one JSON file. The constructor loads
 * the file in full, or moves it aside and starts empty; getters then read only the hash. Every
 * change goes through markDirty(), which raises dirty_ and queues a single deferred writeFile(),
 * while flush() and the destructor write directly. dirty_ drops only after a successful commit, so
 * a failed write stays pending until the next change, flush or destruction.
 */
#include "platform/prefs/prefs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace pobi {

namespace {

// One tagged entry per key: JSON alone can't tell 1 from 1.0, and doubles beyond
// 2^53 or integers near the edges would not survive a plain number.
constexpr int kPrefsFormat = 1;

// Wraps a value in an object with one member whose name is the type tag: the integer 42 becomes
// {"i":"42"}, the flag true becomes {"b":true}. The tags must match those in prefsDecode(), or the
// next load rejects the whole file.
QJsonObject prefsEncode(const Prefs::Value& v) {
  QJsonObject o;
  std::visit(
      [&o](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, QString>) {
          o.insert("s", x);
        } else if constexpr (std::is_same_v<T, qint64>) {
          o.insert("i", QString::number(x));
        } else if constexpr (std::is_same_v<T, double>) {
          // Seventeen significant digits bring any finite double back exactly; 0.1 is written as
          // 0.10000000000000001.
          o.insert("d", QString::number(x, 'g', 17));
        } else if constexpr (std::is_same_v<T, bool>) {
          o.insert("b", x);
        } else {
          // What remains here is QStringList. A type added to Value needs its own branch above and
          // its own tag in prefsDecode().
          o.insert("l", QJsonArray::fromStringList(x));
        }
      },
      v);
  return o;
}

// Answers nullopt unless there is exactly one member, with a known tag and a payload of the JSON
// type that tag calls for. load() takes a nullopt as damage to the whole file.
std::optional<Prefs::Value> prefsDecode(const QJsonValue& jv) {
  if (!jv.isObject()) return std::nullopt;
  const QJsonObject o = jv.toObject();
  if (o.size() != 1) return std::nullopt;
  const QString tag = o.begin().key();
  const QJsonValue v = o.begin().value();
  if (tag == "s" && v.isString()) return Prefs::Value{v.toString()};
  if (tag == "b" && v.isBool()) return Prefs::Value{v.toBool()};
  if (tag == "i" && v.isString()) {
    bool ok = false;
    const qint64 n = v.toString().toLongLong(&ok);
    if (ok) return Prefs::Value{n};
    return std::nullopt;
  }
  if (tag == "d" && v.isString()) {
    const QString t = v.toString();
    bool ok = false;
    double d = t.toDouble(&ok);
    if (!ok) {
      // QString::number writes these; toDouble does not read them back.
      if (t == "inf") d = INFINITY, ok = true;
      else if (t == "-inf") d = -INFINITY, ok = true;
      else if (t == "nan") d = NAN, ok = true;
    }
    if (ok) return Prefs::Value{d};
    return std::nullopt;
  }
  if (tag == "l" && v.isArray()) {
    QStringList list;
    for (const QJsonValue& item : v.toArray()) {
      if (!item.isString()) return std::nullopt;
      list.append(item.toString());
    }
    return Prefs::Value{list};
  }
  return std::nullopt;
}

// A missing key and a value of another type both give nullopt, with no conversion: a key set as
// the integer 3 reads as nullopt through getDouble().
template <typename T>
std::optional<T> prefsTyped(const QHash<QString, Prefs::Value>& values, const QString& key) {
  const auto it = values.constFind(key);
  if (it == values.constEnd()) return std::nullopt;
  if (const T* v = std::get_if<T>(&*it)) return *v;
  return std::nullopt;
}

}  // namespace

QString Prefs::defaultDirectory() {
  const QString fromEnv = qEnvironmentVariable(kDirEnv);
  if (!fromEnv.isEmpty()) return fromEnv;
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

Prefs::Prefs(const QString& dir, QObject* parent) : QObject(parent) {
  QDir().mkpath(dir);
  path_ = QDir(dir).filePath(kFileName);
  load();
}

// The queued timer dies with this object, so changes still pending are written here. An exception
// leaving a destructor would end the program, hence the catch.
Prefs::~Prefs() {
  if (!dirty_) return;
  try {
    writeFile();
  } catch (const PrefsWriteError&) {
    // Nothing left to tell at this point; the last good file stays as it was.
  }
}

void Prefs::load() {
  QFile file(path_);
  // No file is the normal first start: the store is empty and nothing is set aside.
  if (!file.exists()) return;
  if (!file.open(QIODevice::ReadOnly)) {
    setAside("unreadable");
    return;
  }
  const QByteArray bytes = file.readAll();
  // Closed before parsing because setAside() may rename the file, which Windows refuses while it
  // is open.
  file.close();

  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) {
    setAside("not a JSON object");
    return;
  }
  const QJsonObject root = doc.object();
  // toInt() gives 0 for a missing or non-numeric format, so such a file is rejected as well.
  if (root.value("format").toInt() != kPrefsFormat || !root.value("values").isObject()) {
    setAside("unknown format");
    return;
  }
  // Entries gather in a local hash, so values_ stays empty when a later entry turns out bad.
  QHash<QString, Value> loaded;
  const QJsonObject values = root.value("values").toObject();
  for (auto it = values.begin(); it != values.end(); ++it) {
    auto v = prefsDecode(it.value());
    if (!v) {
      // All or nothing: a half-read store would look valid and be overwritten.
      setAside("bad entry " + it.key());
      return;
    }
    loaded.insert(it.key(), *v);
  }
  values_ = std::move(loaded);
}

void Prefs::setAside(const QString& why) {
  const QString stamp = QDateTime::currentDateTimeUtc().toString("yyyyMMdd-HHmmss");
  QString target = path_ + ".bad-" + stamp;
  // QFile::rename does not overwrite, so a free name is needed: a second file set aside within the
  // same second ends in "-2", a third in "-3".
  for (int n = 2; QFileInfo::exists(target); ++n) target = path_ + ".bad-" + stamp + "-" + QString::number(n);
  if (QFile::rename(path_, target)) {
    setAside_ = target;
    qWarning("prefs: %s was %s, moved to %s", qPrintable(path_), qPrintable(why), qPrintable(target));
  } else {
    qWarning("prefs: %s was %s and could not be moved aside", qPrintable(path_), qPrintable(why));
  }
}

std::optional<QString> Prefs::getString(const QString& key) const { return prefsTyped<QString>(values_, key); }
std::optional<qint64> Prefs::getInt(const QString& key) const { return prefsTyped<qint64>(values_, key); }
std::optional<double> Prefs::getDouble(const QString& key) const { return prefsTyped<double>(values_, key); }
std::optional<bool> Prefs::getBool(const QString& key) const { return prefsTyped<bool>(values_, key); }
std::optional<QStringList> Prefs::getStringList(const QString& key) const {
  return prefsTyped<QStringList>(values_, key);
}

std::optional<Prefs::Value> Prefs::get(const QString& key) const {
  const auto it = values_.constFind(key);
  if (it == values_.constEnd()) return std::nullopt;
  return *it;
}

QStringList Prefs::keys() const {
  QStringList out = values_.keys();
  // QHash has no stable order; sorting makes the answer repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

QStringList Prefs::keysWithPrefix(const QString& prefix) const {
  QStringList out;
  for (auto it = values_.constBegin(); it != values_.constEnd(); ++it) {
    if (it.key().startsWith(prefix)) out.append(it.key());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Replaces any earlier value, even one of another type. Setting an equal value still causes a
// write.
void Prefs::set(const QString& key, const Value& value) {
  values_.insert(key, value);
  markDirty();
}

int Prefs::remove(const QString& key) {
  const int n = int(values_.remove(key));
  if (n > 0) markDirty();
  return n;
}

int Prefs::removeWithPrefix(const QString& prefix) {
  int n = 0;
  for (auto it = values_.begin(); it != values_.end();) {
    if (it.key().startsWith(prefix)) {
      // erase() already answers the next entry, so only the other branch advances.
      it = values_.erase(it);
      ++n;
    } else {
      ++it;
    }
  }
  if (n > 0) markDirty();
  return n;
}

int Prefs::clear() {
  // Counted before the hash is emptied; clearing an empty store queues no write.
  const int n = int(values_.size());
  values_.clear();
  if (n > 0) markDirty();
  return n;
}

void Prefs::markDirty() {
  dirty_ = true;
  // With three sets in one turn, the first queues the timer and the other two return here, so the
  // file is written once.
  if (writeQueued_) return;
  writeQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    // Lowered before writing, so a change made by a slot of saved() or saveFailed() can queue a
    // write of its own.
    writeQueued_ = false;
    // A flush() since the timer was queued has already written everything.
    if (!dirty_) return;
    try {
      writeFile();
    } catch (const PrefsWriteError& e) {
      emit saveFailed(QString::fromStdString(e.what()));
    }
  });
}

void Prefs::flush() {
  if (dirty_) writeFile();
}

void Prefs::writeFile() {
  QJsonObject values;
  for (auto it = values_.constBegin(); it != values_.constEnd(); ++it) values.insert(it.key(), prefsEncode(*it));
  QJsonObject root;
  root.insert("format", kPrefsFormat);
  root.insert("values", values);

  // QSaveFile writes beside the target and renames over it, so a reader (or a crash)
  // sees either the old file or the new one, never half of one.
  QSaveFile file(path_);
  // Unbuffered: commit() does not notice a short write that sat in Qt's buffer.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    throw PrefsWriteError("cannot write " + path_ + ": " + file.errorString());
  }
  const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Compact);
  // A short write (disk full, size limit) must never replace a whole file with a cut one.
  // Throwing before commit() discards the temporary file.
  if (file.write(bytes) != bytes.size()) {
    throw PrefsWriteError("cannot write " + path_ + ": " + file.errorString());
  }
  if (!file.commit()) {
    throw PrefsWriteError("cannot write " + path_ + ": " + file.errorString());
  }
  // Lowered before saved() goes out, so a slot that changes a value raises it again and that
  // change is not lost.
  dirty_ = false;
  emit saved();
}

}  // namespace pobi
