/*
 * Builds the parts of a list grouped by day: a heading, a row that can be tapped and a pill inside
 * the row with an action of its own. Each part is set up once in its constructor from the values
 * passed in and has no setters, so a changed state means a new widget. Colours of texts and
 * painted shapes are looked up when painting, while those handed to icons and avatars are fixed at
 * construction.
 */
#include "app/core/ui/workday/not_done_pieces.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/behaviour/side_pads.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

namespace {

// Called from inside the style callbacks, so the colour is looked up again whenever a style is
// asked for.
QColor darkGold() { return AppTheme::colors().deepBrass; }

// The radius of 20 is half the fixed height of 40, which makes both ends half circles; change the
// two together. A nudged pill is a plain fill, the other has an outline in half-transparent
// accent.
class Stadium : public QWidget {
 public:
  Stadium(bool nudged) : nudged_(nudged) { setFixedHeight(40); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (nudged_) {
      fillRounded(p, box, 20, AppTheme::colors().lightCream);
    } else {
      fillRounded(p, box, 20, AppTheme::colors().surface);
      strokeRounded(p, box, 20, AppTheme::alpha(AppTheme::colors().accent, 0.5), 1);
    }
  }

 private:
  bool nudged_;
};

}  // namespace

NotDoneDayLabel::NotDoneDayLabel(QDate day, const QString& trailing, QWidget* parent) : QWidget(parent) {
  const AppLocalizations& t = uiTexts(this);
  // Upper-cased before it is stored, so dayText() returns the text exactly as shown.
  dayText_ = formatWallPattern(WallTime(day), QStringLiteral("EEE d MMM"), t.localeName()).toUpper();
  auto* row = new QHBoxLayout(this);
  // With 22 above and 10 below, the label stands closer to the rows it heads than to the group
  // before.
  row->setContentsMargins(0, 22, 0, 10);
  auto* date = new StyledText(dayText_, [] { return AppType::style(400, 12, AppTheme::colors().faint, 1.4, 1.68); });
  row->addWidget(date, 1);
  if (!trailing.isEmpty()) {
    auto* tail = new StyledText(trailing, [] { return AppType::style(600, 13, AppTheme::colors().danger); });
    tail->setNoWrap(true);
    row->addWidget(tail);
  }
}

// Has three outcomes. A nudged pill shows a tick and ignores `onNudge`, even a valid one. One not
// nudged and without a callback looks like the button but takes no tap. The last is a real button,
// and the only case in which takesTap() is true.
NudgePill::NudgePill(bool nudged, std::function<void()> onNudge, const QString& nudgeKey, const QString& nudgedKey,
                     QWidget* parent)
    : QWidget(parent) {
  const AppLocalizations& t = uiTexts(this);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* face = new Stadium(nudged);
  auto* row = new QHBoxLayout(face);
  setStartEndMargins(face, row, QMargins(nudged ? 12 : 16, 0, nudged ? 14 : 16, 0));
  row->setSpacing(5);
  if (nudged) {
    face->setObjectName(nudgedKey);
    row->addWidget(new LumoIcon(LumoGlyph::tickBold, 14, AppTheme::colors().accent));
    auto* text = new StyledText(t.jobNudgedPill(), [] { return AppType::style(600, 14, darkGold()); });
    text->setNoWrap(true);
    row->addWidget(text);
    face->setAttribute(Qt::WA_TransparentForMouseEvents);  // a tap on it is the row's
    outer->addWidget(face);
    return;
  }
  auto* text = new StyledText(t.taskNudge(), [] { return AppType::style(600, 14, darkGold()); });
  text->setNoWrap(true);
  text->setAlignment(Qt::AlignCenter);
  row->addWidget(text);
  if (!onNudge) {
    // Mouse events skip the face, and the plain widget around it ignores them, so Qt passes them
    // up to the row.
    face->setAttribute(Qt::WA_TransparentForMouseEvents);
    outer->addWidget(face);
    return;
  }
  auto* press = new PressFeedback(face, PressKind::pill);
  press->setBorderRadius(20);
  // An empty key leaves the object name as it is.
  if (!nudgeKey.isEmpty()) press->setObjectName(nudgeKey);
  press->setOnTap(std::move(onNudge));
  press->setAccessibleName(t.taskNudge());
  setAccessibleRole(press, QAccessible::Button);
  takesTap_ = true;
  outer->addWidget(press);
}

NotDoneRow::NotDoneRow(Options o, QWidget* parent) : QWidget(parent) {
  auto* face = new QWidget;
  auto* row = new QHBoxLayout(face);
  setStartEndMargins(face, row, QMargins(14, 14, 10, 14));
  row->setSpacing(0);
  // Designated initialisers have to keep the order in which the fields are declared.
  row->addWidget(new PersonAvatar({.fill = AppTheme::colors().ink,
                                   .ink = AppTheme::colors().gold,
                                   .profile = o.profile,
                                   .name = o.personName,
                                   .radius = 20}),
                 0, Qt::AlignVCenter);
  row->addSpacing(12);
  auto* column = new QVBoxLayout;
  column->setSpacing(3);
  column->addWidget(new StyledText(o.title, [] { return AppType::style(600, 16); }));
  // A missing subtitle and an empty one are treated alike: no widget is added, so no blank line or
  // extra spacing appears between title and meta line.
  if (o.subtitle && !o.subtitle->isEmpty()) {
    auto* sub = new StyledText(*o.subtitle, [] { return AppType::style(400, 14, AppTheme::colors().softInk); });
    sub->setMaxLines(2);
    column->addWidget(sub);
  }
  column->addWidget(new StyledText(o.metaLine, [] { return AppType::style(400, 13, AppTheme::colors().muted); }));
  // The texts take the width that the avatar, pill and chevron leave.
  row->addLayout(column, 1);
  // With neither a past nudge nor a callback there is no pill, and pill() returns null; callers
  // have to check for it.
  if (o.nudged || o.onNudge) {
    row->addSpacing(8);
    // The callback is dropped once the person has been nudged, so the pill can't send a second
    // nudge.
    pill_ = new NudgePill(o.nudged, o.nudged ? std::function<void()>() : o.onNudge, o.nudgeKey, o.nudgedKey);
    row->addWidget(pill_, 0, Qt::AlignVCenter);
  }
  row->addSpacing(6);
  row->addWidget(new LumoIcon(LumoGlyph::chevronNext, 15, AppTheme::colors().faint), 0, Qt::AlignVCenter);
  // The press area wraps the whole face, pill included, so a tap on an inert pill counts as a tap
  // on the row.
  auto* press = new PressFeedback(face, PressKind::row);
  press->setObjectName(o.rowKey);
  press->setOnTap(o.onTap);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(press);
}

}  // namespace app
