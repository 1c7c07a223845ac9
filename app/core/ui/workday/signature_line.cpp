/*
 * Words a signature and shows it in a small row. SignatureFormat builds the text from plain
 * values, while SignatureLine finds the viewer's time zone through the provider container and
 * passes it on. Text reaches the label through refresh(): the constructor runs it, and showEvent
 * runs it again once it has found a container that was not given at first.
 */
#include "app/core/ui/workday/signature_line.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/util/bidi_isolate.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/clock.h"

#include <QHBoxLayout>
#include <QLabel>

namespace app {

// The instant is read on the viewer's and the organisation's clocks, and the zone name is added
// when the readings differ. Two zones with different names but the same time at that instant get
// none. With now at 00:10, a stamp from 23:30 the evening before takes the dated form.
QString SignatureFormat::stamp(const QDateTime& at, const QString& zone, bool alwaysDate, std::optional<QDateTime> now) {
  const QDateTime current = now.value_or(pobi::Clock::instance().now());
  const WallTime local = orgLocal(at, zone);
  const WallTime org = orgLocal(at, OrgClock::timezone());
  const WallTime today = orgLocal(current, zone);
  const AppLocalizations* texts = AppLocalizations::maybeOf();
  const QString localeName = texts ? texts->localeName() : QStringLiteral("en");
  const bool sameDay = local.date() == today.date();
  const QString text = formatWallPattern(local, sameDay && !alwaysDate ? QStringLiteral("HH:mm") : QStringLiteral("d MMM, HH:mm"),
                                         localeName);
  if (local == org) return text;
  return text + QLatin1Char(' ') + shortZoneName(zone);
}

std::optional<QString> SignatureFormat::line(const std::optional<QDateTime>& at, const AppLocalizations& texts,
                                             const std::optional<QString>& name, const QString& verb,
                                             const QString& zone, std::optional<QDateTime> now) {
  if (!name && !at) return std::nullopt;
  // A Latin name beside a day number would take the number into its own run in Arabic.
  const QString locale = texts.localeName();
  const std::optional<QString> stampText =
      at ? std::optional(isolatedRun(locale, stamp(*at, zone, false, now))) : std::nullopt;
  // stampText holds a value here, because the first check has already returned when both parts are
  // missing.
  if (!name) return verb + QLatin1Char(' ') + *stampText;
  if (!stampText) return texts.signatureByName(verb, isolatedRun(locale, *name));
  return texts.signatureByNameAt(verb, isolatedRun(locale, *name), *stampText);
}

std::optional<QString> signerName(const QHash<QString, Profile>& profiles, const std::optional<QString>& memberId) {
  if (!memberId) return std::nullopt;
  const auto it = profiles.constFind(*memberId);
  if (it == profiles.constEnd()) return std::nullopt;
  return it->name();
}

SignatureLine::SignatureLine(Options options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
  setObjectName(QStringLiteral("signature-line"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  const QColor grey = AppType::bodySmall().color;
  // A glyph wins over an icon when both are given; with neither, mark_ stays null.
  if (o_.glyph) {
    mark_ = new LumoIcon(*o_.glyph, 14, grey);
  } else if (!o_.icon.isNull()) {
    auto* label = new QLabel;
    label->setPixmap(o_.icon.pixmap(14, 14));
    mark_ = label;
  }
  if (mark_) row->addWidget(mark_, 0, Qt::AlignTop);
  text_ = new StyledText({}, [] { return AppType::bodySmall(); });
  text_->setMaxLines(2);
  // With a mark, the trailing stretch takes the spare width and keeps the text beside it; without
  // one, the text itself stretches.
  row->addWidget(text_, mark_ ? 0 : 1);
  if (mark_) row->addStretch(1);
  refresh();
}

// The lookup waits for a show because the widget may have no parent while it is constructed. A
// lookup that throws leaves the container null, so the next show tries again.
void SignatureLine::showEvent(QShowEvent*) {
  if (!o_.container) {
    try {
      o_.container = &ProvidersOf::providers(this);
      refresh();
    } catch (...) {
    }
  }
}

std::optional<QString> SignatureLine::text() const {
  const Profile* viewer = nullptr;
  // Keeps a copy of the profile, so that viewer does not point into value, which ends with the
  // block below. Without a loaded profile viewer stays null.
  std::optional<Profile> held;
  if (o_.container) {
    const auto value = o_.container->read(profileProvider);
    if (const ProfileValue* v = value.valueOrNull(); v && v->has_value()) {
      held = **v;
      viewer = &*held;
    }
  }
  return SignatureFormat::line(o_.at, uiTexts(this), o_.name, o_.verb, viewerZoneOf(viewer));
}

void SignatureLine::refresh() {
  const std::optional<QString> line = text();
  // Shown again only inside a parent: before it has one, showing would make it a window of its own.
  if (!line) hide();
  else if (isHidden() && parentWidget()) show();
  text_->setText(line.value_or(QString()));
}

}  // namespace app
