#include "app/core/data/missing_names.h"

#include "app/core/perf/bad_state.h"
#include "app/core/perf/crash_forward.h"
#include "app/l10n/app_localizations.h"

#include <execinfo.h>

namespace app {

QSet<QString> MissingNames::seen_;
MissingNames::Reporter MissingNames::reporter_;

namespace {

QString missingNamesStackText()
{
    void* frames[48];
    const int count = backtrace(frames, 48);
    char** symbols = backtrace_symbols(frames, count);
    QString text;
    for (int i = 0; symbols && i < count; ++i)
        text += QString::fromLocal8Bit(symbols[i]) + QLatin1Char('\n');
    free(symbols);
    return text;
}

} // namespace

void MissingNames::note(const QString& kind, const QString& id)
{
    if (seen_.size() >= kMaxReports)
        return;
    const QString key = kind + QLatin1Char(':') + id;
    if (seen_.contains(key))
        return;
    seen_.insert(key);
    const auto error = std::make_exception_ptr(BadState(kind + QLatin1Char(' ') + id + QStringLiteral(" has no readable place name")));
    const QString stack = missingNamesStackText();
    if (reporter_)
        reporter_(QStringLiteral("place name missing"), error, stack);
    else
        reportToCrash(QStringLiteral("place name missing"), error, stack);
}

void MissingNames::setReporter(Reporter reporter) { reporter_ = std::move(reporter); }

void MissingNames::resetForTest() { seen_.clear(); }

QString placeNameOr(const std::optional<QString>& name, const AppLocalizations& texts, const QString& id,
                    const QString& kind)
{
    // A blank name reads as none: an empty label helps nobody.
    if (name && !name->trimmed().isEmpty())
        return *name;
    MissingNames::note(kind, id);
    return texts.jobFlatFallback();
}

} // namespace app
