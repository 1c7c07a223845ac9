/*
 * Turns stored message texts into the strings the app shows, either handed out as they are or with
 * their arguments, plurals and selects filled in. A format call finds its pattern by key and gives
 * it to a reader that copies literal text, resolves each placeholder and runs itself again on the
 * chosen plural or select body. A plural is picked from the labels the message offers, by exact
 * count first and then by ICU's category for the language. The cached ICU rules are the only state
 * shared between calls.
 */
#include "app/l10n/l10n_catalogue.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>

#include <QHash>
#include <QMutex>
#include <memory>
#include <stdexcept>
#include <string>

namespace app {

namespace {

PluralForm l10nFormFromKeyword(const icu::UnicodeString& keyword)
{
    if (keyword == UNICODE_STRING_SIMPLE("zero"))
        return PluralForm::Zero;
    if (keyword == UNICODE_STRING_SIMPLE("one"))
        return PluralForm::One;
    if (keyword == UNICODE_STRING_SIMPLE("two"))
        return PluralForm::Two;
    if (keyword == UNICODE_STRING_SIMPLE("few"))
        return PluralForm::Few;
    if (keyword == UNICODE_STRING_SIMPLE("many"))
        return PluralForm::Many;
    return PluralForm::Other;
}

// ICU rule objects are costly to build and safe to share once built.
const icu::PluralRules* l10nRulesFor(QStringView localeName)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<icu::PluralRules>> cache;
    // The lock covers lookup, build and insert, so two threads asking for the same new locale
    // cannot both build it. The returned pointer is used after the lock is gone; it stays valid
    // because entries are not removed or replaced and the rules live on the heap, where a rehash
    // does not move them.
    QMutexLocker lock(&mutex);
    const QString name = localeName.toString();
    auto it = cache.constFind(name);
    if (it != cache.cend())
        return it->get();
    UErrorCode status = U_ZERO_ERROR;
    std::shared_ptr<icu::PluralRules> rules(
        icu::PluralRules::forLocale(icu::Locale(name.toStdString().c_str()), status));
    if (U_FAILURE(status))
        rules.reset();
    // A failed load is stored too, as null, so later calls for that name get null at once without
    // asking ICU again.
    cache.insert(name, rules);
    return rules.get();
}

PluralForm l10nFormFromLabel(QStringView label)
{
    if (label == u"zero")
        return PluralForm::Zero;
    if (label == u"one")
        return PluralForm::One;
    if (label == u"two")
        return PluralForm::Two;
    if (label == u"few")
        return PluralForm::Few;
    if (label == u"many")
        return PluralForm::Many;
    return PluralForm::Other;
}

struct L10nChoice {
    QStringView label;
    QStringView body;
};

// Reads a message's stored markup. The generator has checked it, so the reader trusts it.
class L10nMessageReader {
public:
    L10nMessageReader(QStringView localeName, std::span<const L10nArg> args) : locale_(localeName), args_(args) {}

    void appendTo(QString& out, QStringView text) const
    {
        qsizetype i = 0;
        while (i < text.size()) {
            const qsizetype open = text.indexOf(u'{', i);
            if (open < 0) {
                out += text.mid(i);
                return;
            }
            out += text.mid(i, open - i);
            // Argument text goes straight to the output and is not scanned again, so a brace
            // inside an argument stays a plain character.
            i = placeholder(out, text, open);
        }
    }

private:
    const L10nArg& arg(qsizetype index) const
    {
        if (index < 0 || static_cast<size_t>(index) >= args_.size())
            throw std::logic_error("message refers to a missing argument");
        return args_[static_cast<size_t>(index)];
    }

    // Handles the placeholder that starts at `open`; returns the position after it.
    qsizetype placeholder(QString& out, QStringView text, qsizetype open) const
    {
        // For "{0,plural,one{a}other{b}}" with `open` at 0, the digits end at 2, the kind spans 3
        // to 8, the choices are one with body a and other with body b, and the closing brace at 24
        // gives the result 25.
        qsizetype i = open + 1;
        qsizetype index = 0;
        while (i < text.size() && text[i].isDigit())
            index = index * 10 + text[i++].digitValue();
        if (text[i] == u'}') {
            out += arg(index).text();
            return i + 1;
        }
        ++i; // ','
        const qsizetype kindEnd = text.indexOf(u',', i);
        const QStringView kind = text.mid(i, kindEnd - i);
        i = kindEnd + 1;
        std::vector<L10nChoice> choices;
        while (text[i] != u'}') {
            const qsizetype bodyOpen = text.indexOf(u'{', i);
            const qsizetype bodyClose = matchingClose(text, bodyOpen);
            choices.push_back({text.mid(i, bodyOpen - i), text.mid(bodyOpen + 1, bodyClose - bodyOpen - 1)});
            i = bodyClose + 1;
        }
        appendTo(out, kind == u"plural" ? pluralBody(choices, arg(index)) : selectBody(choices, arg(index)));
        return i + 1;
    }

    // Counts nesting so that a brace inside a body does not end it: in "{a{0}b}" the depth goes 1,
    // 2, 1, 0, and the result is 6, not 4.
    static qsizetype matchingClose(QStringView text, qsizetype open)
    {
        int depth = 0;
        for (qsizetype i = open; i < text.size(); ++i) {
            if (text[i] == u'{')
                ++depth;
            else if (text[i] == u'}' && --depth == 0)
                return i;
        }
        throw std::logic_error("unbalanced message markup");
    }

    QStringView pluralBody(const std::vector<L10nChoice>& choices, const L10nArg& count) const
    {
        // The offered forms are gathered first because the fallbacks depend on the whole set.
        // choosePluralForm may answer other without checking that it is present; a message lacking
        // it then matches nothing in the second loop and reaches the throw.
        PluralForms present = 0;
        for (const L10nChoice& c : choices)
            present |= pluralFormBit(l10nFormFromLabel(c.label));
        const PluralForm form = choosePluralForm(locale_, count.number(), present);
        for (const L10nChoice& c : choices) {
            if (l10nFormFromLabel(c.label) == form)
                return c.body;
        }
        throw std::logic_error("The 'other' case must be specified");
    }

    // The whole text is tried first, then the part after its last dot, then other: "Status.open"
    // prefers a label "Status.open" to "open". A number selects by its decimal text.
    static QStringView selectBody(const std::vector<L10nChoice>& choices, const L10nArg& word)
    {
        const QString text = word.text();
        const L10nChoice* other = nullptr;
        for (const L10nChoice& c : choices) {
            if (c.label == text)
                return c.body;
            if (c.label == u"other")
                other = &c;
        }
        // An enumeration value written with its type in front selects by its bare name.
        const qsizetype dot = text.lastIndexOf(u'.');
        if (dot >= 0) {
            const QStringView tail = QStringView(text).mid(dot + 1);
            for (const L10nChoice& c : choices) {
                if (c.label == tail)
                    return c.body;
            }
        }
        if (!other)
            throw std::logic_error("The 'other' case must be specified");
        return other->body;
    }

    QStringView locale_;
    std::span<const L10nArg> args_;
};

} // namespace

PluralForm pluralCategory(QStringView localeName, qint64 count)
{
    const icu::PluralRules* rules = l10nRulesFor(localeName);
    if (!rules)
        return count == 1 ? PluralForm::One : PluralForm::Other;
    return l10nFormFromKeyword(rules->select(static_cast<double>(count)));
}

PluralForm choosePluralForm(QStringView localeName, qint64 count, PluralForms present)
{
    const auto has = [present](PluralForm f) { return (present & pluralFormBit(f)) != 0; };
    // Exact forms win over the category: in English 0 and 2 both fall under other, yet a message
    // that has a zero or two form uses it for those counts.
    if (count == 0 && has(PluralForm::Zero))
        return PluralForm::Zero;
    if (count == 1 && has(PluralForm::One))
        return PluralForm::One;
    if (count == 2 && has(PluralForm::Two))
        return PluralForm::Two;
    // The category still matters for small counts: French puts 0 under one, so a message without a
    // zero form uses its one form there.
    switch (pluralCategory(localeName, count)) {
    case PluralForm::Zero:
        return has(PluralForm::Zero) ? PluralForm::Zero : PluralForm::Other;
    case PluralForm::One:
        return has(PluralForm::One) ? PluralForm::One : PluralForm::Other;
    case PluralForm::Two:
        // This is the only category that tries a second form, few, before it settles for other.
        if (has(PluralForm::Two))
            return PluralForm::Two;
        return has(PluralForm::Few) ? PluralForm::Few : PluralForm::Other;
    case PluralForm::Few:
        return has(PluralForm::Few) ? PluralForm::Few : PluralForm::Other;
    case PluralForm::Many:
        return has(PluralForm::Many) ? PluralForm::Many : PluralForm::Other;
    case PluralForm::Other:
        break;
    }
    return PluralForm::Other;
}

QString formatL10nMessage(QStringView pattern, QStringView localeName, std::span<const L10nArg> args)
{
    QString out;
    out.reserve(pattern.size() + 16);
    L10nMessageReader(localeName, args).appendTo(out, pattern);
    return out;
}

// Braces in the text are not read as placeholders here; a message with arguments has to go through
// format().
QString L10nCatalogue::plain(int key) const
{
    const char16_t* text = table_[key];
    // The tables are static, so the text can be shared without a copy.
    return QString::fromRawData(reinterpret_cast<const QChar*>(text),
                                static_cast<qsizetype>(std::char_traits<char16_t>::length(text)));
}

QString L10nCatalogue::format(int key, std::initializer_list<L10nArg> args) const
{
    return formatL10nMessage(QStringView(table_[key]), localeName_, std::span<const L10nArg>(args.begin(), args.size()));
}

} // namespace app
