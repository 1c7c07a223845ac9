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
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

namespace pobitest {

// A break in a text, however it is written: the kit lays a catalogue text's "\n" out as a line
// separator.
inline QString sameBreaks(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  for (const QChar c : {QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator), QChar(u'\r')})
    text.replace(c, QLatin1Char('\n'));
  return text;
}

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

  // The keys whose text this one is, plain or filled in (a plural or select in each of its forms);
  // also a plain text in capitals or followed by a clock time, as a tag says "IN 10:54".
  [[nodiscard]] QStringList keysSaying(const QString& shown, const QSet<QString>& among = {}) const {
    build();
    const QString painted = sameBreaks(shown);
    QStringList keys;
    for (const QString& key : plain_.values(painted))
      if (among.isEmpty() || among.contains(key)) keys << key;
    for (const Pattern& p : patterns_) {
      if ((!among.isEmpty() && !among.contains(p.key)) || !painted.contains(p.longest)) continue;
      if (p.re.match(painted).hasMatch()) keys << p.key;
    }
    if (keys.isEmpty()) {
      static const QRegularExpression timed(QStringLiteral("^(.*\\S)\\s+\\d{1,2}:\\d{2}$"));
      const QRegularExpressionMatch m = timed.match(painted);
      for (const QString& key : folded_.values((m.hasMatch() ? m.captured(1) : painted).toCaseFolded()))
        if (among.isEmpty() || among.contains(key)) keys << key;
    }
    keys.removeDuplicates();
    return keys;
  }

  // A text's forms: each plural or select at the top level replaced by each of its branches in turn
  // (their own ones expanded too), a plain parameter kept as it is. At most `cap` forms.
  static QStringList formsOf(const QString& text, int cap = 32) {
    QStringList forms{QString()};
    const auto append = [&](const QStringList& tails) {
      QStringList next;
      for (const QString& head : forms)
        for (const QString& tail : tails)
          if (next.size() < cap) next << head + tail;
      forms = next;
    };
    qsizetype i = 0;
    while (i < text.size()) {
      const qsizetype open = text.indexOf(QLatin1Char('{'), i);
      if (open < 0) {
        append({text.mid(i)});
        break;
      }
      append({text.mid(i, open - i)});
      const qsizetype close = matching(text, open);
      if (close < 0) {
        append({text.mid(open)});
        break;
      }
      const QString inner = text.mid(open + 1, close - open - 1);
      const QStringList parts = inner.split(QLatin1Char(','));
      const QString kind = parts.size() >= 3 ? parts[1].trimmed() : QString();
      if (kind != QLatin1String("plural") && kind != QLatin1String("select") && kind != QLatin1String("selectordinal")) {
        append({text.mid(open, close - open + 1)});
      } else {
        // After "name, kind," come the branches: a selector, then its body in braces.
        const qsizetype start = inner.indexOf(QLatin1Char(','), inner.indexOf(QLatin1Char(',')) + 1) + 1;
        QStringList branches;
        for (qsizetype at = inner.indexOf(QLatin1Char('{'), start); at >= 0;) {
          const qsizetype end = matching(inner, at);
          if (end < 0) break;
          branches << formsOf(inner.mid(at + 1, end - at - 1), cap);
          at = inner.indexOf(QLatin1Char('{'), end + 1);
        }
        append(branches.isEmpty() ? QStringList{text.mid(open, close - open + 1)} : branches);
      }
      i = close + 1;
    }
    return forms;
  }

 private:
  // The brace that closes the one at `open`; -1 when none does.
  static qsizetype matching(const QString& text, qsizetype open) {
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
      if (text[i] == QLatin1Char('{')) ++depth;
      else if (text[i] == QLatin1Char('}') && --depth == 0) return i;
    }
    return -1;
  }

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
    for (auto it = raw_.begin(); it != raw_.end(); ++it)
      for (const QString& form : formsOf(sameBreaks(it.value()))) {
        if (!form.contains(QLatin1Char('{'))) {
          const QString plain = plainOf(form);
          plain_.insert(plain, it.key());
          // A tag or a chip may write it in capitals, or before a time.
          if (plain.size() >= 2) folded_.insert(plain.toCaseFolded(), it.key());
          continue;
        }
        if (auto p = patternOf(it.key(), form)) patterns_.push_back(std::move(*p));
      }
  }

  QHash<QString, QString> raw_;
  mutable bool built_ = false;
  mutable QMultiHash<QString, QString> plain_;
  mutable QMultiHash<QString, QString> folded_;  // the plain texts, case-folded
  mutable std::vector<Pattern> patterns_;
};

// `view` and every view it holds.
inline QList<QWidget*> viewsOf(QWidget* view) {
  QList<QWidget*> all = view->findChildren<QWidget*>();
  all.prepend(view);
  return all;
}

// Every text `window` shows: what the kit paints while the window is rendered, and the texts of the
// toolkit's own labels (a rich one as it reads, without its markup), buttons and field hints that are
// shown; `window` may be a view inside one, itself a label or a button.
inline QStringList shownTexts(QWidget* window) {
  QStringList out;
  app::setTextPaintListener([&out](const QString& text) { out << text; });
  QPixmap picture(window->size());
  window->render(&picture);
  app::setTextPaintListener({});
  for (QWidget* w : viewsOf(window)) {
    if (!w->isVisible()) continue;
    if (auto* label = qobject_cast<QLabel*>(w)) {
      const bool rich = label->textFormat() == Qt::RichText ||
                        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
      out << (rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text());
    }
    else if (auto* button = qobject_cast<QAbstractButton*>(w)) out << button->text();
    else if (auto* field = qobject_cast<QLineEdit*>(w)) out << field->placeholderText();
  }
  QStringList plain;
  for (const QString& text : out)
    if (const QString p = plainOf(text); !p.isEmpty()) plain << p;
  plain.removeDuplicates();
  return plain;
}

// The tooltips and screen-reader names of the views `window` shows: words a pointer or a screen
// reader finds, not painted.
inline QStringList shownNames(QWidget* window) {
  QStringList out;
  for (QWidget* w : viewsOf(window)) {
    if (!w->isVisible()) continue;
    for (const QString& text : {w->toolTip(), w->accessibleName()})
      if (const QString p = plainOf(text); !p.isEmpty()) out << p;
  }
  out.removeDuplicates();
  return out;
}

// Of `texts`, those that still speak `from` after the change to `to`: a text of a key whose words
// differ between the two, read as the old words and as no text of the new language. `stored` are
// texts that are data, kept as stored: what the server stored in a language of its moment
// (tests/support/stored_words.h) and what the organisation named itself (a category "Cleaning").
inline QStringList leftIn(const QStringList& texts, const QString& from, const QString& to,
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
  for (const QString& text : texts) {
    if (stored.contains(text)) continue;
    const QStringList oldKeys = old.keysSaying(text, keys);
    if (oldKeys.isEmpty() || !now.keysSaying(text).isEmpty()) continue;
    left << QStringLiteral("\"%1\" (%2)").arg(text, oldKeys.join(QStringLiteral(", ")));
  }
  return left;
}

// The texts `window` shows that still speak `from` after the change to `to`.
inline QStringList textsLeftIn(QWidget* window, const QString& from, const QString& to,
                               const QSet<QString>& stored = {}) {
  return leftIn(shownTexts(window), from, to, stored);
}

// The tooltips and screen-reader names `window` holds that still speak `from` after the change to `to`.
inline QStringList namesLeftIn(QWidget* window, const QString& from, const QString& to,
                               const QSet<QString>& stored = {}) {
  return leftIn(shownNames(window), from, to, stored);
}

}  // namespace pobitest
