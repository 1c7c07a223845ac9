#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QHash>

#include <optional>
#include <stdexcept>
#include <variant>

namespace pobi {

// Writing the store's file failed (disk full, folder gone, ...). The values stay in memory.
class PrefsWriteError : public std::runtime_error {
 public:
  explicit PrefsWriteError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// The device's key-value store: texts, integers, doubles, flags and lists of texts.
// Reads come from memory. Writes land in memory at once and reach the file (one JSON
// file, replaced atomically) at the end of the current event-loop turn, so a burst of
// sets costs one write; flush() writes now.
class Prefs : public QObject {
  Q_OBJECT
 public:
  using Value = std::variant<QString, qint64, double, bool, QStringList>;

  static constexpr const char* kFileName = "prefs.json";
  // Overrides the folder, so tests and side-by-side runs keep their own store.
  static constexpr const char* kDirEnv = "POBI_PREFS_DIR";

  // The app's support folder, or $POBI_PREFS_DIR when set.
  [[nodiscard]] static QString defaultDirectory();

  // Opens the store in `dir` (created when missing). A file that cannot be read or
  // parsed gives an empty store; the file is kept beside it under a ".bad-" name.
  explicit Prefs(const QString& dir, QObject* parent = nullptr);
  ~Prefs() override;

  [[nodiscard]] QString filePath() const { return path_; }
  // Where an unreadable file was moved at open, empty when none was.
  [[nodiscard]] QString setAsidePath() const { return setAside_; }

  [[nodiscard]] std::optional<QString> getString(const QString& key) const;
  [[nodiscard]] std::optional<qint64> getInt(const QString& key) const;
  [[nodiscard]] std::optional<double> getDouble(const QString& key) const;
  [[nodiscard]] std::optional<bool> getBool(const QString& key) const;
  [[nodiscard]] std::optional<QStringList> getStringList(const QString& key) const;
  [[nodiscard]] std::optional<Value> get(const QString& key) const;

  [[nodiscard]] bool contains(const QString& key) const { return values_.contains(key); }
  // Sorted.
  [[nodiscard]] QStringList keys() const;
  [[nodiscard]] QStringList keysWithPrefix(const QString& prefix) const;

  void setString(const QString& key, const QString& value) { set(key, value); }
  void setInt(const QString& key, qint64 value) { set(key, value); }
  void setDouble(const QString& key, double value) { set(key, value); }
  void setBool(const QString& key, bool value) { set(key, value); }
  void setStringList(const QString& key, const QStringList& value) { set(key, value); }
  void set(const QString& key, const Value& value);

  // Both return how many keys went.
  int remove(const QString& key);
  int removeWithPrefix(const QString& prefix);
  int clear();

  // Writes pending changes now; throws PrefsWriteError when the file cannot be replaced.
  void flush();
  [[nodiscard]] bool hasPendingWrite() const { return dirty_; }

 signals:
  // After each successful write of the file.
  void saved();
  // A deferred write failed; the changes stay pending for the next write.
  void saveFailed(const QString& reason);

 private:
  void load();
  void setAside(const QString& why);
  void markDirty();
  void writeFile();

  QString path_;
  QString setAside_;
  QHash<QString, Value> values_;
  bool dirty_ = false;
  bool writeQueued_ = false;
};

}  // namespace pobi
