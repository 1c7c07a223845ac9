#pragma once
// What a window says after a change of language: every text its views paint while it is rendered,
// and among them those that read as a text of the old language's catalogue and as none of the new
// one's. Data (names, flats, messages) reads as no catalogue text, so only words left behind show.

#include "app/core/ui/paint/ui_paint.h"

#include <QAbstractButton>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

namespace pobitest {

// Invisible marks and the kit's unbreakable stand-ins say nothing of the language.
inline QString plainOf(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (c.category() == QChar::Other_Format) continue;
    if (c == QChar(0x2011)) out += QLatin1Char('-');
    else if (c == QChar(0x00A0) || c == QChar(0x202F)) out += QLatin1Char(' ');
    else out += c;
  }
  return out.trimmed();
}

// One language's catalogue texts: plain ones by text, those with parameters as patterns in which
// each parameter (a plural or select with it) reads as any text.
class CatalogueTexts {
 public:
  struct Pattern {
    QString key;
    QString longest;  // its longest literal run, which a text must hold to be tried at all
    QRegularExpression re;
  };

  static const CatalogueTexts& of(const QString& language) {
    static std::map<QString, std::unique_ptr<CatalogueTexts>> loaded;
    auto& slot = loaded[language];
    if (!slot) slot = std::make_unique<CatalogueTexts>(language);
    return *slot;
  }

  explicit CatalogueTexts(const QString& language) {
    QFile file(qEnvironmentVariable("POBI_SOURCE_DIR") + QStringLiteral("/app/l10n/app_%1.json").arg(language));
    if (!file.open(QIODevice::ReadOnly)) return;
    // Messages flat, or by area.
    const QJsonObject all = QJsonDocument::fromJson(file.readAll()).object();
    std::vector<QJsonObject> lists{all.value(QStringLiteral("messages")).toObject()};
    for (const QJsonValue area : all.value(QStringLiteral("areas")).toArray())
      lists.push_back(area.toObject().value(QStringLiteral("messages")).toObject());
    for (const QJsonObject& messages : lists)
      for (auto it = messages.begin(); it != messages.end(); ++it) {
        const QString text = it.value().isObject() ? it.value().toObject().value(QStringLiteral("text")).toString()
                                                   : it.value().toString();
        raw_.insert(it.key(), text);
      }
  }

  [[nodiscard]] bool loaded() const { return !raw_.isEmpty(); }
  [[nodiscard]] const QHash<QString, QString>& raw() const { return raw_; }

  // The keys whose text this one is, plain or filled in.
  [[nodiscard]] QStringList keysSaying(const QString& painted, const QSet<QString>& among = {}) const {
    build();
    QStringList keys;
    for (const QString& key : plain_.values(painted))
      if (among.isEmpty() || among.contains(key)) keys << key;
    for (const Pattern& p : patterns_) {
      if ((!among.isEmpty() && !among.contains(p.key)) || !painted.contains(p.longest)) continue;
      if (p.re.match(painted).hasMatch()) keys << p.key;
    }
    return keys;
  }

 private:
  // Literal runs at the top level and the parameters between them.
  static std::optional<Pattern> patternOf(const QString& key, const QString& text) {
    QString re = QStringLiteral("^");
    QString run, longest;
    int depth = 0, letters = 0;
    const auto endRun = [&] {
      const QString literal = plainOf(run);
      if (!run.isEmpty()) re += QRegularExpression::escape(run);
      if (literal.size() > longest.size()) longest = literal;
      run.clear();
    };
    for (const QChar c : plainOfKeepingSpaces(text)) {
      if (c == QLatin1Char('{')) {
        if (depth++ == 0) {
          endRun();
          re += QStringLiteral("(.*?)");
        }
        continue;
      }
      if (c == QLatin1Char('}')) {
        depth = std::max(0, depth - 1);
        continue;
      }
      if (depth > 0) continue;
      run += c;
      letters += c.isLetter() ? 1 : 0;
    }
    endRun();
    // A text of little more than its parameters reads as almost anything (an announcement's "From
    // today on." as "From {date} on."): no proof of a language.
    if (letters < 8 || longest.size() < 6) return std::nullopt;
    re += QLatin1Char('$');
    return Pattern{key, longest, QRegularExpression(re, QRegularExpression::DotMatchesEverythingOption)};
  }
  static QString plainOfKeepingSpaces(const QString& text) {
    QString out;
    for (const QChar c : text) {
      if (c.category() == QChar::Other_Format) continue;
      if (c == QChar(0x2011)) out += QLatin1Char('-');
      else if (c == QChar(0x00A0) || c == QChar(0x202F)) out += QLatin1Char(' ');
      else out += c;
    }
    return out;
  }
  void build() const {
    if (built_) return;
    built_ = true;
    for (auto it = raw_.begin(); it != raw_.end(); ++it) {
      if (!it.value().contains(QLatin1Char('{'))) {
        plain_.insert(plainOf(it.value()), it.key());
        continue;
      }
      if (auto p = patternOf(it.key(), it.value())) patterns_.push_back(std::move(*p));
    }
  }

  QHash<QString, QString> raw_;
  mutable bool built_ = false;
  mutable QMultiHash<QString, QString> plain_;
  mutable std::vector<Pattern> patterns_;
};

// Every text `window` shows: what the kit paints while the window is rendered, and the texts of the
// toolkit's own labels, buttons and field hints that are shown.
inline QStringList shownTexts(QWidget* window) {
  QStringList out;
  app::setTextPaintListener([&out](const QString& text) { out << text; });
  QPixmap picture(window->size());
  window->render(&picture);
  app::setTextPaintListener({});
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible()) continue;
    if (auto* label = qobject_cast<QLabel*>(w)) out << label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(w)) out << button->text();
    else if (auto* field = qobject_cast<QLineEdit*>(w)) out << field->placeholderText();
  }
  QStringList plain;
  for (const QString& text : out)
    if (const QString p = plainOf(text); !p.isEmpty()) plain << p;
  plain.removeDuplicates();
  return plain;
}

// The shown texts that still speak `from` after the change to `to`: a text of a key whose words
// differ between the two, read as the old words and as no text of the new language. `stored` are
// texts that are data, kept as stored: what the server stored in a language of its moment
// (tests/support/stored_words.h) and what the organisation named itself (a category "Cleaning").
inline QStringList textsLeftIn(QWidget* window, const QString& from, const QString& to,
                               const QSet<QString>& stored = {}) {
  const CatalogueTexts& old = CatalogueTexts::of(from);
  const CatalogueTexts& now = CatalogueTexts::of(to);
  if (!old.loaded() || !now.loaded()) return {QStringLiteral("(the catalogues could not be read)")};
  static std::map<std::pair<QString, QString>, QSet<QString>> differing;
  QSet<QString>& keys = differing[{from, to}];
  if (keys.isEmpty())
    for (auto it = old.raw().begin(); it != old.raw().end(); ++it)
      if (now.raw().value(it.key()) != it.value()) keys.insert(it.key());
  QStringList left;
  for (const QString& text : shownTexts(window)) {
    if (stored.contains(text)) continue;
    const QStringList oldKeys = old.keysSaying(text, keys);
    if (oldKeys.isEmpty() || !now.keysSaying(text).isEmpty()) continue;
    left << QStringLiteral("\"%1\" (%2)").arg(text, oldKeys.join(QStringLiteral(", ")));
  }
  return left;
}

}  // namespace pobitest
