/*
 * Shows an organisation's settings as an editable page with a floating save bar, a card of owners
 * and a delete row. The screen keeps two copies of the row: saved_, as last known from the server,
 * and draft_, which the controls change. render seeds both from the provider; edit changes the
 * draft and rebuilds the page, while typing in a stepper only goes through refreshChrome. save
 * sends both copies, then makes the sent draft the saved one. OwnersCard and DeleteOrgRow watch
 * their own providers and hide themselves until their data allows them to show.
 */
#include "app/features/settings/ui/admin_org_settings_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/live/org_live_watchdog.h"
#include "app/core/live/table_writes.h"
#include "app/core/money/currency.h"
#include "app/core/orgs/org_memberships.h"
#include "app/core/orgs/org_owners.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/forms/segment_track.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/pickers/glass_list_pickers.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/sheet_look.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/pride/ui/milestone_cards.h"
#include "app/features/settings/data/delete_org.h"
#include "app/features/settings/ui/delete_org_screen.h"
#include "app/features/settings/ui/settings_links.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/errors.h"
#include "platform/ui/desktop.h"
#include "platform/ui/watch_scope.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTimer>
#include <QApplication>
#include <QIntValidator>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// One width for the controls that stand beside their texts, so they line up down the card.
constexpr int kSettingControlWidth = 280;
// The upper bound of both the field's validator and the plus button. It has four digits, like the
// field's maxLength; raise them together.
constexpr int kStepperMax = 9999;

TextStyle titleStyle() { return AppType::style(600, 15, AppTheme::colors().inkText, 1.3); }
TextStyle helpStyle() { return AppType::style(500, 13, AppTheme::colors().muted, 1.35); }

// Gives none for blank text, for text that is no whole number and for one too large for an int: "
// 12 " is 12, "1.5" is none. Callers use none to mark the field invalid.
std::optional<int> wholeNumber(const QString& text) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  if (!ok || text.trimmed().isEmpty()) return std::nullopt;
  return n;
}

// A block of the settings card: a rule along its top unless it is the first.
class SettingBlock : public QWidget {
 public:
  SettingBlock(QWidget* content, bool first, QWidget* parent = nullptr) : QWidget(parent), first_(first) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 14, 16, 14);
    col->addWidget(content);
  }

 protected:
  // Paints no background, so the card behind shows through. The 0.5 puts the 1 pixel line on a
  // single pixel row, and the 16 matches the side margins of the content.
  void paintEvent(QPaintEvent*) override {
    if (first_) return;
    QPainter p(this);
    p.setPen(QPen(AppTheme::colors().hairline, 1));
    p.drawLine(QPointF(16, 0.5), QPointF(width() - 16, 0.5));
  }

 private:
  bool first_;
};

// The white card the settings stand in.
class SettingsCardFrame : public QWidget {
 public:
  // The shadow and the painted card both use a corner radius of 20; change them together or the
  // shadow will not follow the edge.
  explicit SettingsCardFrame(QWidget* parent = nullptr) : QWidget(parent) { FrameLook::castCardShadow(this, 20); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    FrameLook::paintCard(p, QRectF(rect()), 20, this);
  }
};

// Title, help and control: side by side on a desktop-size window, stacked otherwise.
QWidget* setting(QWidget* place, const QString& title, const QString& help, QWidget* control, FieldErrorLine* error,
                 bool stacked) {
  auto* w = new QWidget;
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  texts->addWidget(SheetLook::keyedText(title, titleStyle));
  texts->addWidget(SheetLook::keyedText(help, helpStyle));
  // Asks place, because the new widget has no parent yet and so no window to judge by. Callers set
  // stacked for a control that needs the full width.
  const bool side = pobi::Desktop::of(place) && !stacked;
  if (side) {
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    // Beside a control the error goes under the help text; in the stacked form it follows the
    // control. It may be null for settings that cannot be wrong.
    if (error) texts->addWidget(error);
    row->addLayout(texts, 1);
    control->setFixedWidth(kSettingControlWidth);
    row->addWidget(control, 0, Qt::AlignVCenter);
  } else {
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addLayout(texts);
    col->addWidget(control);
    if (error) col->addWidget(error);
  }
  return w;
}

// A white box with a glyph, one line of text and a chevron; the whole box is the tap target.
QWidget* zoneBox(const QString& text, LumoGlyph glyph, const QString& key, std::function<void()> onTap) {
  auto* inner = new QWidget;
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(10);
  row->addWidget(new LumoIcon(glyph, 18, AppTheme::colors().accent));
  auto* label = SheetLook::keyedText(text, [] { return AppType::style(600, 15, AppTheme::colors().inkText); });
  // Kept to one line with the stretch, so a long zone name does not make the box taller.
  label->setNoWrap(true);
  row->addWidget(label, 1);
  row->addWidget(new LumoIcon(LumoGlyph::chevronDown, 14, AppTheme::colors().muted));
  auto* press = new PressFeedback(inner, PressKind::row);
  // The key is the object name, which edit later uses to find the control again after the page is
  // rebuilt.
  press->setObjectName(key);
  press->setAccessibleName(text);
  press->setBorderRadius(14);
  press->setOnTap(std::move(onTap));
  return press;
}

// A text button in the error colour.
class DangerTextButton : public QAbstractButton {
 public:
  explicit DangerTextButton(const QString& label, QWidget* parent = nullptr) : QAbstractButton(parent) {
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }
  // The width is rounded up so that a fractional text width is not cut, with 16 added for 8 pixels
  // on either side.
  [[nodiscard]] QSize sizeHint() const override { return {int(std::ceil(textWidth(style(), text()))) + 16, 36}; }

 protected:
  // QAbstractButton paints nothing of its own, so the label and the focus ring are both drawn
  // here.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    TextLayoutOptions o;
    o.wrap = false;
    o.align = Qt::AlignCenter;
    drawText(p, QRectF(rect()), style(), text(), o);
    paintFocusRing(p, this, QRectF(rect()), 10);
  }

 private:
  // Hides QWidget::style() within this class: the calls above get the text style, not the widget
  // style.
  static TextStyle style() { return AppType::style(600, 14, AppTheme::colors().danger); }
};

}  // namespace

QString AdminOrgSettingsScreen::weekdayLabel(int n, const QString& localeName) {
  // 1 January 2024 was a Monday, so day n of that month is weekday n: 1 gives Monday, 3 Wednesday,
  // 7 Sunday. n has to be from 1 to 7.
  return formatWallPattern(WallTime(2024, 1, n), QStringLiteral("EEE"), localeName);
}

QString AdminOrgSettingsScreen::currencyLabel(const QString& code) {
  const QString symbol = currencySymbol(code);
  // When the symbol is the code itself it is shown once; otherwise code and symbol stand side by
  // side, as in GBP with £.
  return symbol == code ? code : code + QStringLiteral("  ") + symbol;
}

int AdminOrgSettingsScreen::bumped(const QString& text, int step) {
  // Text that is no number counts as 0 and the result stays within 0 and 9999: blank plus 5 is 5,
  // "3" minus 5 is 0, "9999" plus 1 stays 9999.
  return std::clamp(wholeNumber(text).value_or(0) + step, 0, kStepperMax);
}

AdminOrgSettingsScreen::AdminOrgSettingsScreen(pobi::ProviderContainer* container, QWidget* parent)
    : WatchedView(parent) {
  setObjectName(QStringLiteral("org-settings-screen"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea;
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll_);
  // A child of the screen but not part of the outer layout: it floats over the scroll area, so
  // placeSaveBar has to give it its geometry.
  saveBar_ = new FootBand(this);
  saveBar_->setObjectName(QStringLiteral("org-save-bar"));
  auto* bar = new QVBoxLayout(saveBar_);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->setSpacing(6);
  saveError_ = new FieldErrorLine({}, QStringLiteral("org-save-error"), 0);
  // Made without options; refreshChrome supplies the label, the handler and the busy state each
  // time it runs.
  saveButton_ = new GlassSheetButton({});
  saveButton_->setObjectName(QStringLiteral("org-save"));
  bar->addWidget(saveError_);
  bar->addWidget(saveButton_);
  saveBar_->hide();
  ToastHost::standAbove(saveBar_);
  // Lets eventFilter see the user's own scrolling and pressing in the page.
  scroll_->viewport()->installEventFilter(this);
  // Queued: after the page's place is kept through the change, which would otherwise undo this.
  connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { clearOfSaveBar(); },
          Qt::QueuedConnection);
  // Comes last because render, once attached, uses the scroll area, the save bar and its labels
  // made above.
  if (container) attach(*container);
}

// Gives the first reason the draft cannot be saved, or none. A field whose text is no number is
// handed on as none, since the draft still holds its last valid number and would pass. The early
// minutes count only while a plan is needed: their field is not on the page otherwise, and an
// error there could not be corrected.
std::optional<QString> AdminOrgSettingsScreen::firstError() const {
  if (!draft_) return std::nullopt;
  const AppLocalizations& t = AppLocalizations::of(this);
  if (auto e = OrgSettingsLimits::longShiftHours(longInvalid_ ? std::nullopt : std::optional<int>(draft_->longShiftWarnHours()), t))
    return e;
  if (draft_->clockInNeedsPlan())
    return OrgSettingsLimits::earlyMinutes(earlyInvalid_ ? std::nullopt : std::optional<int>(draft_->clockInEarlyMinutes()), t);
  return std::nullopt;
}

void AdminOrgSettingsScreen::seed(const OrgSettings& row) {
  // render also runs when only the profile changes. An unchanged row then leaves the draft alone,
  // so unsaved edits survive; a row that differs replaces the draft and both field texts.
  if (saved_ && *saved_ == row) return;
  saved_ = row;
  draft_ = row;
  // The texts are kept apart from the numbers, because a field can hold something the draft
  // cannot, such as nothing at all.
  longText_ = QString::number(row.longShiftWarnHours());
  earlyText_ = QString::number(row.clockInEarlyMinutes());
  longInvalid_ = earlyInvalid_ = false;
}

// Applies one change to the draft and draws the page anew. Since that replaces the widgets, the
// control in use is remembered by its object name and not by pointer.
void AdminOrgSettingsScreen::edit(const OrgSettings::Change& change) {
  if (!draft_) return;
  // The control the change came from, to find again in the rows made anew.
  QString tapped;
  // Climbs from the focused widget to the nearest one with a name, staying inside the list. Focus
  // elsewhere, or no name on the way, leaves tapped empty and the page is not scrolled.
  for (QWidget* w = QApplication::focusWidget(); w && list_ && list_->isAncestorOf(w); w = w->parentWidget())
    if (!w->objectName().isEmpty()) {
      tapped = w->objectName();
      break;
    }
  draft_ = draft_->copyWith(change);
  rebuildBody();
  if (!tapped.isEmpty()) keepClearOfSaveBar(tapped);
}

void AdminOrgSettingsScreen::keepClearOfSaveBar(const QString& key) {
  // Kept beyond the first check, because the scroll range can change again as the new rows settle,
  // and each change calls clearOfSaveBar.
  keptClear_ = key;
  QPointer<AdminOrgSettingsScreen> self(this);
  // Once the rebuilt rows are laid out; the page's range changes later bring the check again.
  QTimer::singleShot(0, this, [self] {
    if (self) self->clearOfSaveBar();
  });
}

void AdminOrgSettingsScreen::clearOfSaveBar() {
  // Nothing to do without a remembered control, or while the save bar is hidden and covers
  // nothing.
  if (keptClear_.isEmpty() || !list_ || !saveBar_->isVisible()) return;
  // Looked up by name in the current list. It can be missing, for a rebuild may leave a row out.
  QWidget* row = list_->findChild<QWidget*>(keptClear_);
  if (!row || !row->isVisible()) return;
  QWidget* view = scroll_->viewport();
  // Both edges are brought into the viewport's coordinates before they are compared. With the
  // bar's top at 600 the limit is 592, leaving a gap of 8.
  const int bottom = row->mapTo(view, QPoint(0, row->height())).y();
  const int barTop = view->mapFrom(this, QPoint(0, saveBar_->y())).y() - 8;
  QScrollBar* bar = scroll_->verticalScrollBar();
  // Scrolls down by just the hidden part: a row ending at 620 against a limit of 592 moves the
  // page by 28. A row that is already clear is left where it is.
  if (bottom > barTop) bar->setValue(bar->value() + bottom - barTop);
}

bool AdminOrgSettingsScreen::eventFilter(QObject* watched, QEvent* e) {
  // Her own scrolling or tapping chooses the place from then on.
  if (watched == scroll_->viewport() &&
      (e->type() == QEvent::Wheel || e->type() == QEvent::MouseButtonPress || e->type() == QEvent::TouchBegin))
    keptClear_.clear();
  // The event is only observed; it goes on to the base class and still scrolls or presses as
  // usual.
  return WatchedView::eventFilter(watched, e);
}

// Runs on changes of the settings or the profile. Both are watched here, while rebuildBody merely
// reads, as it is also called from edit, save and followForm.
void AdminOrgSettingsScreen::render() {
  const auto settings = watch_->watch(orgSettingsProvider);
  const auto profile = watch_->watch(profileProvider);
  const ProfileValue* p = profile.valueOrNull();
  // False until the profile has loaded, so the owners' switch stays off the page until then.
  owner_ = p && *p && (*p)->isOwner();
  // Seeded before the rebuild, because settingsCard draws from draft_ and dereferences it.
  if (const OrgSettings* row = settings.valueOrNull()) seed(*row);
  rebuildBody();
}

// Replaces the whole page: an error with a retry, placeholder cards while loading, or the
// settings. The screen's own state (draft, field texts, flags) lives outside the widgets, so
// nothing typed is lost.
void AdminOrgSettingsScreen::rebuildBody() {
  if (!watch_) return;
  const AppLocalizations& t = AppLocalizations::of(this);
  const auto settings = watch_->read(orgSettingsProvider);
  // Remembered because QScrollArea::setWidget puts the scroll bars back to 0; it is set again at
  // the end.
  const int scrollAt = scroll_->verticalScrollBar() ? scroll_->verticalScrollBar()->value() : 0;
  // A page is built before it stands in its window: the rows take the form they will be seen in
  // once they do (followForm), not the one of the moment.
  builtDesktop_ = pobi::Desktop::of(this);
  list_ = new QWidget;
  column_ = new QVBoxLayout(list_);
  column_->setSpacing(16);
  // The old lines go away with the old page. settingsCard sets them again for the rows it makes;
  // left null, refreshChrome skips them.
  longError_ = earlyError_ = nullptr;
  pobi::ProviderContainer* c = container_;
  auto retry = [c] { if (c) c->invalidate(orgSettingsProvider); };
  if (!settings.valueOrNull()) {
    // No save bar is expected over the error or the placeholders, so the bottom margin is the
    // plain 16 and not the 96 used below.
    column_->setContentsMargins(withFoot(this, QMargins(16, 16, 16, 16)));
    if (settings.hasError()) {
      auto* failed = new AppErrorState(t.orgLoadFailed(), retry, settings.error());
      failed->setMinimumHeight(360);
      column_->addWidget(failed);
      // An owner can still delete an organisation whose settings do not load.
      column_->addWidget(new DeleteOrgRow(container_, column_->parentWidget()));
    } else {
      // The first placeholder is taller, 220 against 120 for the other two.
      for (int i = 0; i < 3; ++i) column_->addWidget(new SkeletonCard(i == 0 ? 220 : 120));
    }
  } else {
    // The 96 at the bottom leaves room for the save bar; placeSaveBar raises it when the bar turns
    // out taller.
    column_->setContentsMargins(withFoot(this, QMargins(16, 16, 16, 96)));
    // Made on the page: a block that shows itself as it is made would otherwise stand in a window
    // of its own for a moment, its data being there already.
    if (container_) column_->addWidget(new SettingsMilestones(*container_, column_->parentWidget()));
    QPointer<AdminOrgSettingsScreen> self(this);
    column_->addWidget(new FrameListCard(
        {.rows = {new FrameRow({.title = t.guideOrgTitle(),
                                .line = t.guideOrgSub(),
                                .leading = new LumoIcon(LumoGlyph::book, 20, AppTheme::colors().deepBrass),
                                .trailing = new LumoIcon(LumoGlyph::chevronNext, 16, AppTheme::colors().faint),
                                .onTap = [self, c] {
                                  if (self && c && orgGuideOpener())
                                    (void)orgGuideOpener()(self, *c);
                                },
                                .key = QStringLiteral("settings-org-guide")})}}));
    // Needs draft_, which render has seeded by the time the provider holds a value.
    column_->addWidget(settingsCard());
    column_->addWidget(new OwnersCard(container_, column_->parentWidget()));
    column_->addWidget(new DeleteOrgRow(container_, column_->parentWidget()));
  }
  column_->addStretch(1);
  // Hugging its content: the scroll area then grows the page to the settings' full height.
  scroll_->setWidget(new PageWidth(list_, std::nullopt, true));
  // Put back after the new page is in place, so a tap on a switch far down does not throw the user
  // to the top.
  scroll_->verticalScrollBar()->setValue(scrollAt);
  // Last, because the new error lines start empty and the save bar has to fit the margins of the
  // new column.
  refreshChrome();
}

// Builds a number field between a minus and a plus button. text and invalid point at members of
// the screen, so the typed text and its state outlive the field when the page is rebuilt. hours
// chooses which draft number is written: the long shift hours, or else the early minutes.
QWidget* AdminOrgSettingsScreen::stepper(const QString& keyPrefix, QString* text, bool* invalid, const QString& unit,
                                         int step, bool hours) {
  auto* w = new QWidget;
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto* field = new GlassPlainField({.fieldKey = keyPrefix + QStringLiteral("-field"),
                                     .keyboard = KeyboardKind::number,
                                     .suffix = unit,
                                     .maxLength = 4,
                                     .capitalization = Capitalization::none,
                                     .initial = *text});
  // The entry may be another kind of widget; the validator and the centring are then left out.
  if (auto* line = qobject_cast<QLineEdit*>(field->entry())) {
    line->setAlignment(Qt::AlignCenter);
    // Keeps letters out but lets the field be emptied while typing, which is why the invalid flag
    // is still needed.
    line->setValidator(new QIntValidator(0, kStepperMax, line));
    line->setAccessibleName(unit);
  }
  QPointer<AdminOrgSettingsScreen> self(this);
  // Shared by typing and by the two buttons. It updates the draft without rebuilding the page,
  // which would replace the field under the cursor.
  auto report = [self, text, invalid, hours](const QString& now) {
    // Also guards the two pointers: they lead into the screen and may be used only while it
    // exists.
    if (!self || !self->draft_) return;
    *text = now;
    const std::optional<int> n = wholeNumber(now);
    *invalid = !n;
    // Text that is no number leaves the draft at its last valid value; the flag alone then blocks
    // saving.
    if (n) {
      OrgSettings::Change change;
      if (hours) change.longShiftWarnHours = *n;
      else change.clockInEarlyMinutes = *n;
      self->draft_ = self->draft_->copyWith(change);
    }
    // Brings the error lines, the save bar and its button in line with the new text at once.
    self->refreshChrome();
  };
  QObject::connect(field, &GlassEntry::edited, field, [field, report] { report(field->text()); });
  // Makes one button; delta is minus or plus the step, so the hours move by 1 and the minutes by
  // 5.
  auto well = [&](LumoGlyph glyph, const QString& key, int delta) {
    auto* icon = new LumoIcon(glyph, 16, AppTheme::colors().inkText);
    auto* holder = new QWidget;
    auto* l = new QHBoxLayout(holder);
    l->setContentsMargins(12, 12, 12, 12);
    l->addWidget(icon);
    auto* press = new PressFeedback(holder, PressKind::row);
    press->setObjectName(key);
    press->setAccessibleName(key);
    press->setBorderRadius(14);
    QPointer<GlassPlainField> f = field;
    press->setOnTap([f, delta, report] {
      if (!f) return;
      // Starts from the text on show and not from the draft, so after an emptied field a press
      // counts from 0.
      const int n = bumped(f->text(), delta);
      f->setText(QString::number(n));
      AppHaptics::tick();
      // Reported directly with the new number, so the draft does not depend on the field
      // announcing a text set by code.
      report(QString::number(n));
    });
    return press;
  };
  row->addWidget(well(LumoGlyph::minus, keyPrefix + QStringLiteral("-minus"), -step));
  row->addWidget(field, 1);
  row->addWidget(well(LumoGlyph::plus, keyPrefix + QStringLiteral("-plus"), step));
  return w;
}

// Builds the card from the draft, so that unsaved choices show. Its handlers carry a QPointer to
// the screen and go through edit or a picker; the two steppers write to the draft themselves.
QWidget* AdminOrgSettingsScreen::settingsCard() {
  const AppLocalizations& t = AppLocalizations::of(this);
  // A reference into draft_, good only while the card is built. Handlers must not capture it,
  // because edit assigns a new draft.
  const OrgSettings& d = *draft_;
  auto* card = new SettingsCardFrame;
  card->setObjectName(QStringLiteral("org-settings-card"));
  auto* col = new QVBoxLayout(card);
  col->setContentsMargins(0, 12, 0, 4);
  col->setSpacing(0);
  auto* section = SheetLook::keyedText(t.orgSectionTime().toUpper(),
                                       [] { return AppType::style(700, 12, AppTheme::colors().muted); });
  section->setContentsMargins(16, 4, 16, 0);
  col->addWidget(section);
  QPointer<AdminOrgSettingsScreen> self(this);

  col->addWidget(new SettingBlock(setting(this, t.orgTimezone(), t.orgTimezoneHelp(),
                                          zoneBox(d.timezone(), LumoGlyph::globe, QStringLiteral("org-timezone"),
                                                  [self] { if (self) (void)self->pickZone(); }),
                                          nullptr, false),
                                  true));
  // Offered only when the settings row came with a currency key. The box shows the effective
  // currency, so a fallback is visible even where none is stored.
  if (d.hasCurrencyColumn())
    col->addWidget(new SettingBlock(
        setting(this, t.orgCurrency(), t.orgCurrencyHelp(),
                zoneBox(currencyLabel(d.currencyEffective()), LumoGlyph::banknote, QStringLiteral("org-currency"),
                        [self] { if (self) (void)self->pickCurrency(); }),
                nullptr, false),
        false));

  const QString localeName = t.localeName();
  // The numbers weekdayLabel expects, 1 for Monday up to 7 for Sunday; the chosen one goes into
  // the draft as it is.
  std::vector<int> days{1, 2, 3, 4, 5, 6, 7};
  auto* week = makeSegmentTrack<int>(
      days, d.weekStart(), [localeName](const int& n) { return weekdayLabel(n, localeName); },
      [](const int& n) { return QStringLiteral("week-start-%1").arg(n); },
      [self](const int& n) { if (self) self->edit({.weekStart = n}); }, {}, true);
  // Stacked in each form: seven segments would not fit well into the fixed control width.
  col->addWidget(new SettingBlock(setting(this, t.orgWeekStarts(), t.orgWeekStartsHelp(), week, nullptr, true), false));

  // Kept in a member so that refreshChrome can fill, show or hide it without a rebuild.
  longError_ = new FieldErrorLine({}, QStringLiteral("long-shift-error"), 2);
  col->addWidget(new SettingBlock(setting(this, t.orgLongShift(), t.orgLongShiftHelp(),
                                          stepper(QStringLiteral("long-shift"), &longText_, &longInvalid_,
                                                  t.orgHoursUnit(), 1, true),
                                          longError_, false),
                                  false));

  // Switching this calls edit, whose rebuild adds or drops the early minutes row below.
  col->addWidget(new SettingBlock(
      new GlassSwitchRow({.title = t.settingsClockNeedsPlan(),
                          .line = t.settingsClockNeedsPlanSub(d.clockInEarlyMinutes()),
                          .value = d.clockInNeedsPlan(),
                          .onChanged = [self](bool on) { if (self) self->edit({.clockInNeedsPlan = on}); },
                          .tapKey = QStringLiteral("settings-clock-needs-plan")}),
      false));
  // Without the row earlyError_ stays null, as rebuildBody left it. The minutes remain in the
  // draft and come back when the switch is turned on again.
  if (d.clockInNeedsPlan()) {
    earlyError_ = new FieldErrorLine({}, QStringLiteral("clock-early-error"), 2);
    col->addWidget(new SettingBlock(setting(this, t.settingsClockEarly(), t.settingsClockEarlyHelp(),
                                            stepper(QStringLiteral("clock-early"), &earlyText_, &earlyInvalid_,
                                                    t.orgMinutesUnit(), 5, false),
                                            earlyError_, false),
                                    false));
  }
  // Shown to owners only; save has a matching branch for a server that refuses this change.
  if (owner_)
    col->addWidget(new SettingBlock(
        new GlassSwitchRow({.title = t.settingsManagersSeeManagers(),
                            .line = t.settingsManagersSeeManagersSub(),
                            .value = d.managersSeeManagersOnMap(),
                            .onChanged = [self](bool on) { if (self) self->edit({.managersSeeManagersOnMap = on}); },
                            .tapKey = QStringLiteral("settings-managers-see-managers")}),
        false));
  return card;
}

// Brings all that depends on the draft but is not rebuilt up to date: the two error lines, the
// bar's visibility, its message and its button. It is cheap enough to run on each keystroke.
void AdminOrgSettingsScreen::refreshChrome() {
  const AppLocalizations& t = AppLocalizations::of(this);
  if (draft_) {
    if (longError_) {
      const auto e = OrgSettingsLimits::longShiftHours(
          longInvalid_ ? std::nullopt : std::optional<int>(draft_->longShiftWarnHours()), t);
      longError_->setText(e.value_or(QString()));
      longError_->setVisible(e.has_value());
    }
    if (earlyError_) {
      const auto e = OrgSettingsLimits::earlyMinutes(
          earlyInvalid_ ? std::nullopt : std::optional<int>(draft_->clockInEarlyMinutes()), t);
      earlyError_->setText(e.value_or(QString()));
      earlyError_->setVisible(e.has_value());
    }
  }
  // The bar repeats the first error, so the reason the button is inactive is visible even when the
  // field is scrolled away.
  const std::optional<QString> error = firstError();
  saveBar_->setVisible(dirty());
  saveError_->setText(error.value_or(QString()));
  saveError_->setVisible(error.has_value());
  GlassSheetButton::Options b{.label = t.orgSaveChanges(), .primary = true, .glyph = LumoGlyph::tick,
                              .key = QStringLiteral("org-save")};
  // While saving the button is busy and has no handler; with an error it has none either. A press
  // can therefore start a save only from a valid draft, and save checks the same conditions again.
  if (saving_) b.busy = BusyVerb::save;
  else if (!error) b.onPressed = [this] { (void)save(); };
  saveButton_->setOptions(b);
  // After the texts are set, because an error line that appears or goes changes the height the bar
  // needs.
  placeSaveBar();
}

// Lays the bar along the bottom edge and lines its content up with the page column above.
void AdminOrgSettingsScreen::placeSaveBar() {
  if (!saveBar_->isVisible()) return;
  // Content width with 16 on either side, capped by the page width: on a 360 wide screen with a
  // page width of 360, w is 328 and side is 16. On wider windows side grows and keeps the content
  // centred.
  const int w = std::min(width() - 32, int(PageWidth::widthOf(this)) - 32);
  const QMargins foot = withFoot(this, QMargins(0, 0, 0, 16));
  const int side = std::max(0, (width() - w) / 2);
  saveBar_->layout()->setContentsMargins(side, FootBand::kAbove, side, foot.bottom());
  // Measured after the margins are set, as they are part of the size hint.
  const int h = saveBar_->sizeHint().height();
  saveBar_->setGeometry(0, height() - h, width(), h);
  saveBar_->raise();
  // The last rows scroll clear of the band.
  if (column_) {
    QMargins m = column_->contentsMargins();
    // Whichever is larger: with a bar 120 high and 96 from withFoot, the margin becomes 136, so
    // the last row can be scrolled 16 clear of the bar.
    m.setBottom(std::max(withFoot(this, QMargins(0, 0, 0, 96)).bottom(), h + 16));
    column_->setContentsMargins(m);
  }
}

void AdminOrgSettingsScreen::resizeEvent(QResizeEvent* e) {
  WatchedView::resizeEvent(e);
  // The form comes first, since a rebuild makes a new column whose bottom margin placeSaveBar then
  // adjusts.
  followForm();
  placeSaveBar();
}

void AdminOrgSettingsScreen::showEvent(QShowEvent* e) {
  WatchedView::showEvent(e);
  // The page is in its window by now, so a form guessed while it was being built can be put right.
  followForm();
}

void AdminOrgSettingsScreen::followForm() {
  // Rebuilds only when the desktop answer has changed since the last build, so ordinary resizing
  // keeps the rows. Before the first build builtDesktop_ is empty and nothing happens.
  if (builtDesktop_ && *builtDesktop_ != pobi::Desktop::of(this)) rebuildBody();
}

QCoro::Task<void> AdminOrgSettingsScreen::pickZone() {
  if (!draft_) co_return;
  const AppLocalizations& t = AppLocalizations::of(this);
  std::vector<GlassListItem<QString>> zones;
  QStringList names;
  for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) names << QString::fromLatin1(id);
  // Sorted by name for the list, and not left in the order in which Qt returns the ids.
  std::sort(names.begin(), names.end());
  for (const QString& zone : names) zones.push_back({.value = zone, .id = zone, .label = zone});
  QPointer<AdminOrgSettingsScreen> self(this);
  const std::optional<QString> picked = co_await showGlassListPicker<QString>(
      this, t.orgTimezone(), std::move(zones), t.orgTimezone(), t.peopleSearchTz(), draft_->timezone());
  // Covers both a picker closed without a choice and a screen destroyed while it was open.
  if (!picked || !self) co_return;
  // Changes the draft only; nothing is sent until the save button is pressed.
  self->edit({.timezone = *picked});
}

QCoro::Task<void> AdminOrgSettingsScreen::pickCurrency() {
  if (!draft_) co_return;
  const AppLocalizations& t = AppLocalizations::of(this);
  std::vector<GlassListItem<QString>> items;
  // Keeps the part before the first underscore: "en_GB" gives "en", and a name without one is kept
  // whole.
  const QString language = t.localeName().section(QLatin1Char('_'), 0, 0);
  for (const Currency& c : kCurrencies())
    items.push_back({.value = c.code, .id = c.code, .label = currencyLabel(c.code), .line = currencyName(c.code, language)});
  QPointer<AdminOrgSettingsScreen> self(this);
  const std::optional<QString> picked = co_await showGlassListPicker<QString>(
      this, t.orgCurrency(), std::move(items), t.orgCurrency(), t.orgCurrencySearch(), draft_->currencyEffective());
  if (!picked || !self) co_return;
  self->edit({.currency = *picked});
}

// Sends the draft and settles the screen's state afterwards. Members are reached through self
// after the wait, because the screen may have been closed in the meantime; both self and alive are
// tested first.
QCoro::Task<void> AdminOrgSettingsScreen::save() {
  // Repeats the button's own conditions, so a second call during a running save or one with an
  // invalid field does nothing.
  if (!draft_ || !saved_ || firstError() || saving_ || !container_) co_return;
  std::weak_ptr<bool> alive = alive_;
  QPointer<AdminOrgSettingsScreen> self(this);
  saving_ = true;
  refreshChrome();
  // Copies, as saved_ and draft_ can both change while the request is under way.
  const OrgSettings base = *saved_;
  const OrgSettings draft = *draft_;
  bool owner = false;
  // Read afresh from the profile and not taken from owner_, which dates from the last render;
  // without a profile the save goes ahead as for someone who is not an owner.
  const auto loaded = container_->read(profileProvider);
  if (const ProfileValue* p = loaded.valueOrNull(); p && *p) owner = (*p)->isOwner();
  try {
    co_await saveOrgSettings(*container_, base, draft, owner);
    if (!self || alive.expired()) co_return;
    // The draft that was sent, not the current one: an edit made during the request still differs
    // from it and remains unsaved.
    self->saved_ = draft;
    AppFeedback::success(self, AppLocalizations::of(self).orgSettingsSaved());
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (!self || alive.expired()) co_return;
    bool ownersOnly = false;
    // Rethrown just to look at its type and code. The inner catch-all keeps other errors from
    // leaving the coroutine; they get the general message.
    try {
      std::rethrow_exception(error);
    } catch (const pobi::PostgrestException& e) {
      ownersOnly = e.code == QLatin1String("OW010");
    } catch (...) {
    }
    const AppLocalizations& t = AppLocalizations::of(self);
    if (ownersOnly) {
      // Takes back only the refused switch, to its saved value; the other edits stay in the draft
      // for another try.
      self->draft_ = self->draft_->copyWith(
          {.managersSeeManagersOnMap = self->saved_ ? self->saved_->managersSeeManagersOnMap() : false});
      // Loads the row again, so the screen follows what the server holds.
      if (self->container_) self->container_->invalidate(orgSettingsProvider);
      AppFeedback::error(self, t.settingsOwnersOnly());
    } else {
      AppFeedback::error(self, t.orgSaveFailed());
    }
  }
  if (!self || alive.expired()) co_return;
  // Cleared before the rebuild, whose refreshChrome would otherwise draw the button busy once
  // more.
  self->saving_ = false;
  self->rebuildBody();
}

// ---- owners

OwnersCard::OwnersCard(pobi::ProviderContainer* container, QWidget* parent) : WatchedView(parent) {
  setObjectName(QStringLiteral("owners-card-holder"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  if (container) attach(*container);
}

// Draws the owners afresh whenever one of the four watched providers changes. The card hides first
// and shows itself only at the end, so each early return leaves it hidden.
void OwnersCard::render() {
  if (body_) {
    body_->hide();
    // Deleted later, not at once, so a click handler still running inside the old body keeps its
    // widget until control is back in the event loop.
    body_->deleteLater();
  }
  body_ = nullptr;
  const auto profile = watch_->watch(profileProvider);
  const bool amOwner = watch_->watch(amOwnerProvider);
  const auto owners = watch_->watch(orgOwnersProvider);
  const auto members = watch_->watch(orgProfilesProvider);
  const ProfileValue* p = profile.valueOrNull();
  const QList<OrgOwner>* list = owners.valueOrNull();
  setVisible(false);
  // Meant for active admins, and only once the owners have loaded. Missing member profiles do not
  // hold it back: the names then fall back to the general word.
  if (!p || !*p || (*p)->role() != AppRole::admin || !(*p)->active() || !list) return;
  const AppLocalizations& t = AppLocalizations::of(this);
  const ProfilesById byId = members.valueOrNull() ? *members.valueOrNull() : ProfilesById();
  auto nameOf = [&](const QString& id) {
    const Profile* m = byId.find(id);
    return m ? m->displayName(t.commonSomeone()) : t.commonSomeone();
  };
  // Those who may be made owners: active admins not already on the list.
  QList<Profile> candidates;
  for (const Profile& m : byId.values()) {
    if (!m.active() || m.role() != AppRole::admin) continue;
    if (std::any_of(list->begin(), list->end(), [&](const OrgOwner& o) { return o.userId == m.id(); })) continue;
    candidates << m;
  }
  QPointer<OwnersCard> self(this);
  std::vector<QWidget*> rows;
  for (const OrgOwner& o : *list) {
    const Profile* m = byId.find(o.userId);
    const QString name = nameOf(o.userId);
    QWidget* trailing = nullptr;
    // The creator's row gets no remove button, and an admin who is not an owner sees none at all.
    if (!o.isCreator && amOwner) {
      auto* remove = new DangerTextButton(t.ownersRemove());
      // The id and name are copied into the handler, since the loop variable does not last until
      // the click.
      QObject::connect(remove, &QAbstractButton::clicked, remove, [self, id = o.userId, name] {
        if (self) (void)self->remove(id, name);
      });
      remove->setObjectName(QStringLiteral("owners-remove-") + o.userId);
      trailing = remove;
    }
    PersonAvatar::Options a;
    if (m) a.profile = *m;
    a.name = name;
    a.radius = 18;
    rows.push_back(new FrameRow({.title = name,
                                 .line = o.isCreator ? std::optional<QString>(t.ownersCreator()) : std::nullopt,
                                 .leading = new PersonAvatar(a),
                                 .trailing = trailing,
                                 .key = QStringLiteral("owners-row-") + o.userId}));
  }
  // Ends the list with one of three rows: a note for admins who are not owners, the add row while
  // there are fewer than 3 owners and someone to add, or the reason adding is not possible.
  if (!amOwner) {
    rows.push_back(new FrameRow({.title = t.ownersOnlyOwners(), .key = QStringLiteral("owners-read-only")}));
  } else if (list->size() < 3 && !candidates.isEmpty()) {
    rows.push_back(new FrameBrassRow(t.ownersAdd(), [self, candidates] { if (self) (void)self->add(candidates); },
                                     QStringLiteral("owners-add")));
  } else {
    // The full list takes precedence: 3 owners give ownersFull, whereas 2 owners with no candidate
    // give ownersNoAdmins.
    auto* reason = new ButtonReason(list->size() >= 3 ? t.ownersFull() : t.ownersNoAdmins());
    reason->setObjectName(QStringLiteral("owners-add-reason"));
    rows.push_back(reason);
  }
  body_ = new FrameListCard({.rows = rows, .title = t.ownersTitle(), .subtitle = t.ownersSubtitle()});
  body_->setObjectName(QStringLiteral("owners-card"));
  layout()->addWidget(body_);
  setVisible(true);
}

namespace {

// None while the profile is loading or absent; add and remove then stop before sending a request.
std::optional<QString> profileOrgId(pobi::ProviderContainer& c) {
  const auto loaded = c.read(profileProvider);
  if (const ProfileValue* p = loaded.valueOrNull(); p && *p) return (*p)->orgId();
  return std::nullopt;
}

}  // namespace

// Lets an owner pick one of the candidates and adds that person. The candidates are those of the
// render that made the row, copied so that a redraw during the picker does not matter.
QCoro::Task<void> OwnersCard::add(QList<Profile> candidates) {
  if (!container_) co_return;
  const AppLocalizations& t = AppLocalizations::of(this);
  std::vector<GlassPerson> people;
  for (const Profile& m : candidates)
    people.push_back({.id = m.id(), .name = m.name().value_or(t.commonSomeone()), .profile = m});
  QPointer<OwnersCard> self(this);
  const std::optional<QString> picked = co_await showGlassPersonPicker(this, t.ownersTitle(), people, t.ownersAdd());
  // Container and card are both checked again, as either may have gone while the picker was open.
  if (!picked || picked->isEmpty() || !self || !self->container_) co_return;
  const std::optional<QString> org = profileOrgId(*self->container_);
  if (!org) co_return;
  QString name = t.commonSomeone();
  // Finds the picked person's name for the message; the general word stands in if there is no
  // match.
  for (const Profile& m : candidates)
    if (m.id() == *picked) name = m.displayName(t.commonSomeone());
  // A copy held by the coroutine, so the request does not depend on the card staying alive.
  const OrgOwnersRepository repo = self->container_->read(orgOwnersRepositoryProvider);
  try {
    co_await repo.add(*org, *picked);
    if (!self) co_return;
    AppFeedback::success(self, AppLocalizations::of(self).ownersAddedToast(name));
    // Announces the write to org_owners only after the request has succeeded; a failure skips both
    // this and the success message.
    written(QStringLiteral("org_owners"), *self->container_);
  } catch (...) {
    if (self) AppFeedback::failure(self, std::current_exception(), AppLocalizations::of(self).commonCouldNotSaveBare());
  }
}

// Asks first, then removes the owner. The id and name come by value, because the row they belong
// to can be redrawn while the question is open.
QCoro::Task<void> OwnersCard::remove(QString ownerId, QString name) {
  if (!container_) co_return;
  const AppLocalizations& t = AppLocalizations::of(this);
  QPointer<OwnersCard> self(this);
  const SheetConfirmAsk ask{.title = t.ownersRemoveTitle(name),
                            .message = t.ownersRemoveBody(),
                            .confirmLabel = t.ownersRemove(),
                            .danger = true};
  const bool yes = co_await showSheetConfirm(this, ask);
  if (!yes || !self || !self->container_) co_return;
  // The organisation is read after the answer, so it is the one of the profile at that moment.
  const std::optional<QString> org = profileOrgId(*self->container_);
  if (!org) co_return;
  const OrgOwnersRepository repo = self->container_->read(orgOwnersRepositoryProvider);
  try {
    co_await repo.remove(*org, ownerId);
    if (!self) co_return;
    AppFeedback::success(self, AppLocalizations::of(self).ownersRemovedToast(name));
    written(QStringLiteral("org_owners"), *self->container_);
  } catch (...) {
    if (self) AppFeedback::failure(self, std::current_exception(), AppLocalizations::of(self).commonCouldNotSaveBare());
  }
}

// ---- delete row

DeleteOrgRow::DeleteOrgRow(pobi::ProviderContainer* container, QWidget* parent) : WatchedView(parent) {
  setObjectName(QStringLiteral("org-delete-row"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 14, 16, 14);
  col->setSpacing(8);
  // Hidden before attaching, so that a render which shows the row is not undone; without a
  // container it stays hidden.
  setVisible(false);
  if (container) attach(*container);
}

// Shows the row only when the server allows deletion, the profile is there and the organisation's
// name is known. All four providers are watched before the first return, so a later change of any
// of them brings the row up to date.
void DeleteOrgRow::render() {
  if (body_) {
    body_->hide();
    body_->deleteLater();
  }
  body_ = nullptr;
  setVisible(false);
  const auto can = watch_->watch(canDeleteOrgProvider);
  const auto profile = watch_->watch(profileProvider);
  const auto memberships = watch_->watch(myMembershipsProvider);
  const auto members = watch_->watch(orgProfilesProvider);
  if (!can.valueOrNull() || !*can.valueOrNull()) return;
  const ProfileValue* p = profile.valueOrNull();
  if (!p || !*p) return;
  // Taken from the membership of the profile's own organisation; a blank name counts as missing.
  // Without one the row stays hidden, since both its help text and the delete page need the name.
  std::optional<QString> name;
  if (const QList<OrgMembership>* list = memberships.valueOrNull())
    for (const OrgMembership& m : *list)
      if (m.orgId == (*p)->orgId() && !m.name.trimmed().isEmpty()) name = m.name;
  if (!name) return;
  // Falls back to 1 while the members are not loaded, so the page can still be opened.
  const int count = members.valueOrNull() ? int(members.valueOrNull()->size()) : 1;
  const AppLocalizations& t = AppLocalizations::of(this);
  body_ = new QWidget;
  auto* col = new QVBoxLayout(body_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  head->addWidget(new LumoIcon(LumoGlyph::warnTriangle, 18, AppTheme::colors().danger));
  head->addWidget(SheetLook::keyedText(t.orgDeleteRow(), [] { return AppType::style(700, 15, AppTheme::colors().danger); }), 1);
  col->addLayout(head);
  col->addWidget(SheetLook::keyedText(t.orgDeleteRowHelp(*name), helpStyle));
  QPointer<DeleteOrgRow> self(this);
  // A plain copy for the handler, which runs after this function's locals are gone.
  const QString orgName = *name;
  auto* button = new GlassSheetButton({.label = t.orgDeleteRow(),
                                       .onPressed =
                                           [self, orgName, count] {
                                             if (!self) return;
                                             (void)pushPage(self, new DeleteOrgScreen(orgName, count),
                                                            &AppLocalizations::orgDeleteRow);
                                           },
                                       .danger = true,
                                       .glyph = LumoGlyph::trash,
                                       .key = QStringLiteral("org-delete")});
  button->setObjectName(QStringLiteral("org-delete"));
  col->addWidget(button);
  layout()->addWidget(body_);
  setVisible(true);
}

// Paints the tinted panel behind the body: the danger colour at 4 percent for the fill and 25
// percent for the edge. The half-pixel inset keeps the 1 pixel edge whole inside the widget.
void DeleteOrgRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = AppTheme::colors().danger;
  fill.setAlphaF(0.04);
  QColor edge = AppTheme::colors().danger;
  edge.setAlphaF(0.25);
  p.setPen(QPen(edge, 1));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
}

}  // namespace app
