#pragma once

#include "app/l10n/l10n_locale.h"

#include <QString>
#include <QStringView>
#include <initializer_list>
#include <span>
#include <utility>

namespace app {

// One argument of a message: a whole number (written in plain decimal) or a text.
class L10nArg {
public:
    L10nArg(qint64 number) : number_(number), isNumber_(true) {}
    L10nArg(const QString& text) : text_(text) {}
    bool isNumber() const { return isNumber_; }
    qint64 number() const { return number_; }
    QString text() const { return isNumber_ ? QString::number(number_) : text_; }

private:
    QString text_;
    qint64 number_ = 0;
    bool isNumber_ = false;
};

enum class PluralForm { Zero, One, Two, Few, Many, Other };

// The plural forms a message has, as a bit set over PluralForm.
using PluralForms = unsigned;
constexpr PluralForms pluralFormBit(PluralForm form) { return 1u << static_cast<unsigned>(form); }

// Which of the message's forms a count takes: the exact 0, 1 and 2 forms first, then the
// language's plural category with its fallbacks, ending at other (which every plural has).
PluralForm choosePluralForm(QStringView localeName, qint64 count, PluralForms present);

// The language's plural category of a whole number (CLDR rules through ICU).
PluralForm pluralCategory(QStringView localeName, qint64 count);

// Fills a stored message: "{0}" is argument 0, "{0,plural,one{..}other{..}}" a plural on it,
// "{0,select,word{..}other{..}}" a select on its text.
QString formatL10nMessage(QStringView pattern, QStringView localeName, std::span<const L10nArg> args);

// The catalogue's key index runs over areas in this order; used to check completeness.
struct L10nArea {
    const char* id;
    const char* title;
    int first;
    int count;
};

// Shared part of every language's catalogue: its table of texts and its language code.
class L10nCatalogue {
public:
    virtual ~L10nCatalogue() = default;
    const QString& localeName() const { return localeName_; }

protected:
    L10nCatalogue(const char16_t* const* table, QString localeName)
        : table_(table), localeName_(std::move(localeName)) {}

    QString plain(int key) const;
    QString format(int key, std::initializer_list<L10nArg> args) const;

private:
    const char16_t* const* table_;
    QString localeName_;
};

} // namespace app
