/*
 * Runs an invite from form to shareable code inside one sheet widget. The form's controls write
 * their choices to member fields, and refresh() paints those fields back onto the controls.
 * create() takes a snapshot of the choices, awaits the server call and, on success, stores the
 * invite and swaps the form for the ready view with its code, message and share buttons. From then
 * on the stored invite decides what refresh() may touch, because the form's widgets are gone. The
 * coroutines hold weak references to the sheet and the container, since either can go away during
 * a wait.
 */
#include "app/features/people/ui/invite_sheet.h"

#include "app/core/domain/people/logic/role_filter.h"
#include "app/core/widgets/people/person_pieces.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/admin/logic/start_progress.h"
#include "app/core/session/app_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/forms/segment_track.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/motion/glass_scroll_fade.h"
#include "app/core/ui/paint/glass_surface.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/sheet_look.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/device/device.h"
#include "platform/prefs/prefs.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {


// The style is a function, so AppTheme::colors() is read when the style is evaluated and not when
// the label is built. The label is returned without a parent; a layout or container has to adopt
// it. An empty key leaves the object name unset.
StyledText* inviteText(const QString& s, std::function<TextStyle()> style, const QString& key = {}) {
  auto* t = new StyledText(s, std::move(style));
  if (!key.isEmpty()) t->setObjectName(key);
  return t;
}

}  // namespace

// Builds the form with most controls blank; the refresh() at the end gives them their texts,
// values and handlers. That call has to stay last, as it touches nearly every widget made here.
InviteSheet::InviteSheet(pobi::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), core_(container.core()) {
  setObjectName(QStringLiteral("invite-sheet"));
  const AppLocalizations& t = AppLocalizations::of(this);
  copyTimer_ = new QTimer(this);
  copyTimer_->setSingleShot(true);
  copyTimer_->setInterval(2000);
  // Takes the copied mark back two seconds after the last press. The timer is a child of the
  // sheet, so it cannot fire after the sheet is destroyed.
  connect(copyTimer_, &QTimer::timeout, this, [this] {
    copied_ = false;
    if (copyButton_) refresh();
  });

  // This control is built once and is not rebuilt by refresh(), unlike the one-or-several control
  // below it. A choice goes through setRole(), which also clears what an admin invite cannot
  // carry.
  auto* roles = makeGlassSegmented<AppRole>(
      {AppRole::worker, AppRole::manager, AppRole::admin},
      {appRoleLabel(AppRole::worker, t), appRoleLabel(AppRole::manager, t), appRoleLabel(AppRole::admin, t)}, role_,
      [](const AppRole& r) { return QStringLiteral("invite-role-") + roleDbName(r); },
      [this](const AppRole& r) { setRole(r); });
  roleLine_ = inviteText({}, [] { return AppType::style(500, 13, AppTheme::colors().muted, 1.35); });

  jobs_ = new QWidget;
  auto* jobs = new QVBoxLayout(jobs_);
  jobs->setContentsMargins(0, 0, 0, 0);
  jobs->setSpacing(8);
  jobs->addWidget(new GlassSectionLabel(t.inviteJobs()));
  auto* panelBody = new QWidget;
  auto* rows = new QVBoxLayout(panelBody);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  // Only title and key are given here. The switch value and the change handler come from
  // refresh(), which sets the full options again each time.
  housekeeperRow_ = new GlassSwitchRow({.title = t.roleHousekeeper(), .tapKey = QStringLiteral("invite-housekeeper")});
  handymanRow_ = new GlassSwitchRow({.title = t.roleHandyman(), .tapKey = QStringLiteral("invite-handyman")});
  rows->addWidget(housekeeperRow_);
  rows->addWidget(handymanRow_);
  jobs->addWidget(new GlassPanel(panelBody, QMargins(14, 4, 14, 4)));

  forBlock_ = new QWidget;
  forLayout_ = new QVBoxLayout(forBlock_);
  forLayout_->setContentsMargins(0, 0, 0, 0);
  forLayout_->setSpacing(8);

  // The outer widget wraps the glass panel, so hiding placesRow_ hides the panel along with its
  // contents.
  placesRow_ = new QWidget;
  auto* placesInner = new QWidget;
  auto* placesLine = new QHBoxLayout(placesInner);
  placesLine->setContentsMargins(0, 0, 0, 0);
  placesLine->setSpacing(12);
  placesLine->addWidget(inviteText(t.invitePlacesLabel(), [] { return AppType::titleSmall(); }), 1, Qt::AlignVCenter);
  auto* less = new GlyphDisc(LumoGlyph::minus, QStringLiteral("invite-places-less"), QStringLiteral("-"));
  auto* more = new GlyphDisc(LumoGlyph::plus, QStringLiteral("invite-places-more"), QStringLiteral("+"));
  // refresh() casts both pointers back to GlyphDisc with static_cast, so nothing but a GlyphDisc
  // may be stored in them.
  less_ = less;
  more_ = more;
  placesCount_ = inviteText({}, [] { return AppType::titleMedium(); }, QStringLiteral("invite-places"));
  placesCount_->setAlignment(Qt::AlignCenter);
  // The minimum width keeps the two discs from shifting when the count goes from one digit to two.
  placesCount_->setMinimumWidth(32);
  placesLine->addWidget(less);
  placesLine->addWidget(placesCount_);
  placesLine->addWidget(more);
  auto* placesBox = new QVBoxLayout(placesRow_);
  placesBox->setContentsMargins(0, 0, 0, 0);
  placesBox->addWidget(new GlassPanel(placesInner, QMargins(14, 10, 14, 10)));

  note_ = new GlassPlainField({.hint = &AppLocalizations::inviteNoteHint,
                               .fieldKey = QStringLiteral("invite-note"),
                               .maxLength = kNoteMax,
                               .capitalization = Capitalization::sentences});
  errorLine_ = new FieldErrorLine({}, QStringLiteral("invite-error"));
  errorLine_->setObjectName(QStringLiteral("invite-error"));
  createButton_ = new GlassSheetButton({});
  createButton_->setObjectName(QStringLiteral("invite-create"));

  auto* access = new GlassSectionLabel(t.peopleAccessLevel());
  form_ = new GlassFullSheet({.header = new GlassSheetHeader({.title = t.inviteSheetTitle(),
                                                              .closeKey = QStringLiteral("invite-close")}),
                              .children = {access, roles, roleLine_, jobs_, forBlock_, placesRow_, note_, errorLine_},
                              .foot = createButton_,
                              .listKey = QStringLiteral("invite-form")});
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->addWidget(form_);
  refresh();
}

// Turns the controls' state into the request. It reads the note from the form's own field, so it
// has to run while the form still exists. The place count matters only for a non-admin invite
// meant for several people: with places_ at 5, a worker invite for many asks for 5 uses, the same
// invite for one person asks for 1, and an admin invite asks for 1.
NewInvite InviteSheet::asked() const {
  const bool admin = role_ == AppRole::admin;
  std::optional<QString> note = note_->text();
  return NewInvite{.role = roleDbName(role_),
                   .isHousekeeper = !admin && housekeeper_,
                   .isHandyman = !admin && handyman_,
                   .maxUses = (admin || !several_) ? 1 : places_,
                   .note = note};
}

// Choosing admin clears both jobs and the several choice, and going back to worker or manager does
// not bring them back. places_ is left alone, so an earlier count shows again once several is
// chosen.
void InviteSheet::setRole(AppRole role) {
  role_ = role;
  if (role == AppRole::admin) {
    housekeeper_ = false;
    handyman_ = false;
    several_ = false;
  }
  refreshLater();
}

// Controls are rebuilt after the tap that changed them has finished with its own handler.
void InviteSheet::refreshLater() { QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection); }

// Paints the current state and can be called at any time, in either phase. Once an invite exists
// only the copy button is updated: the form widgets used further down are deleted by then, and the
// early return keeps their stale pointers from being used.
void InviteSheet::refresh() {
  const AppLocalizations& t = AppLocalizations::of(this);
  if (invite_) {
    if (copyButton_)
      copyButton_->setOptions({.label = copied_ ? t.inviteCopied() : t.inviteCopyCode(),
                               .onPressed = [this] { copy(); },
                               .glyph = copied_ ? LumoGlyph::tick : LumoGlyph::copyCode,
                               .key = QStringLiteral("invite-copy")});
    return;
  }
  const bool admin = role_ == AppRole::admin;
  roleLine_->setText(admin ? t.inviteAdminLine() : (role_ == AppRole::manager ? t.peopleRoleManager() : t.peopleRoleWorker()));
  jobs_->setVisible(!admin);
  // The options are replaced whole, handler included. As the handler belongs to the row being
  // updated, it only stores the value and queues the refresh instead of calling it directly.
  housekeeperRow_->setOptions({.title = t.roleHousekeeper(),
                               .value = housekeeper_,
                               .onChanged = [this](bool on) { housekeeper_ = on; refreshLater(); },
                               .tapKey = QStringLiteral("invite-housekeeper")});
  handymanRow_->setOptions({.title = t.roleHandyman(),
                            .value = handyman_,
                            .onChanged = [this](bool on) { handyman_ = on; refreshLater(); },
                            .tapKey = QStringLiteral("invite-handyman")});
  // The one-or-several control shows the choice as it stands (choosing admin resets it).
  emptyLayout(forLayout_);
  // Built anew on each refresh so that the selected segment follows several_, which setRole() can
  // change without a tap here.
  forLayout_->addWidget(new GlassSectionLabel(t.inviteFor()));
  forLayout_->addWidget(makeGlassSegmented<bool>(
      {false, true}, {t.inviteOne(), t.inviteMany()}, several_,
      [](const bool& many) { return many ? QStringLiteral("invite-many") : QStringLiteral("invite-one"); },
      [this](const bool& many) {
        several_ = many;
        refreshLater();
      }));
  forBlock_->setVisible(!admin);
  placesRow_->setVisible(!admin && several_);
  placesCount_->setText(QString::number(places_));
  // At the lower limit the disc gets an empty function instead of a step, and the plus disc does
  // the same at kMaxPlaces. With places_ one above kMinPlaces, a tap lowers it to the minimum and
  // the queued refresh then takes the action away.
  static_cast<GlyphDisc*>(less_)->setAction(places_ > kMinPlaces ? std::function<void()>([this] {
    --places_;
    refreshLater();
  })
                                                                 : std::function<void()>());
  static_cast<GlyphDisc*>(more_)->setAction(places_ < kMaxPlaces ? std::function<void()>([this] {
    ++places_;
    refreshLater();
  })
                                                                 : std::function<void()>());
  errorLine_->setText(error_.value_or(QString()));
  errorLine_->setVisible(error_.has_value());
  GlassSheetButton::Options b{.label = t.inviteCreate(), .primary = true, .key = QStringLiteral("invite-create")};
  // While a request is running the button shows its busy state and gets no press handler, so
  // create() can be started again only after busy_ is cleared.
  if (busy_) b.busy = BusyVerb::send;
  else b.onPressed = [this] { (void)create(); };
  createButton_->setOptions(b);
}

// Sends the request and moves the sheet to the ready view or back to an editable form with an
// error. Whatever is needed after the wait is copied into locals first, because the sheet may be
// closed and destroyed meanwhile, and members may then be reached only through self.
QCoro::Task<void> InviteSheet::create() {
  // The button turns busy only when the queued refresh runs, so a second tap before that is
  // stopped here.
  if (busy_ || core_.expired()) co_return;
  pobi::ProviderContainer& c = liveContainer(core_);
  CreateInvite make = c.read(createInviteProvider);
  std::weak_ptr<pobi::ContainerCore> core = core_;
  const NewInvite wanted = asked();
  QPointer<InviteSheet> self(this);
  busy_ = true;
  error_.reset();
  refreshLater();
  try {
    Invite made = co_await make(wanted);
    AppHaptics::commit();
    // Done even when the sheet has been closed, because the invite exists by now and invite data
    // read earlier would be out of date.
    if (!core.expired()) invalidateInvitesIn(liveContainer(core));
    // invite_ has to be set before buildReady(), which dereferences it without a check.
    if (self) {
      self->invite_ = std::move(made);
      self->buildReady();
    }
  } catch (...) {
    AppHaptics::failure();
    CrashReporting::report(QStringLiteral("create invite"), std::current_exception());
    // The text is only stored here; the refresh() at the end shows it. The form keeps its entries,
    // so the user can try again.
    if (self) self->error_ = AppLocalizations::of(self).inviteFailed();
  }
  if (!self) co_return;
  self->busy_ = false;
  self->refresh();
}

// Gives an empty string when there is no invite yet or the container is gone, so callers need no
// check of their own.
QString InviteSheet::message() const {
  if (!invite_ || core_.expired()) return {};
  return inviteShareText(AppLocalizations::of(this), currentOrgNameIn(liveContainer(core_)), *invite_);
}

// Builds the ready view, then replaces the form with it in the same layout. It needs invite_ to be
// set, and it runs once, since the form can be removed only once.
void InviteSheet::buildReady() {
  const AppLocalizations& t = AppLocalizations::of(this);
  const Invite& inv = *invite_;
  const QString orgName = core_.expired() ? QStringLiteral("Pobi") : currentOrgNameIn(liveContainer(core_));
  ready_ = new QWidget;
  ready_->setObjectName(QStringLiteral("invite-ready"));
  auto* col = new QVBoxLayout(ready_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);
  // Closing from here pops the sheet with true, which showInviteSheet() hands to its caller as the
  // sign that an invite was made.
  col->addWidget(new GlassSheetHeader({.title = t.inviteReadyTitle(),
                                       .subtitle = t.inviteAnyoneWith(orgName),
                                       .closeKey = QStringLiteral("invite-ready-close"),
                                       .onClose = [this] { popSheet(this, QVariant(true)); }}));
  auto* codeBox = new QWidget;
  auto* codeCol = new QVBoxLayout(codeBox);
  codeCol->setContentsMargins(0, 0, 0, 0);
  codeCol->setSpacing(6);
  auto* code = inviteText(prettyCode(inv.code), [] { return AppType::style(700, 34, AppTheme::colors().inkText, 1.1, 4.0); },
                    QStringLiteral("invite-code"));
  code->setShrinkToFit(true);
  code->setAlignment(Qt::AlignCenter);
  codeCol->addWidget(code);
  auto* validRow = new QHBoxLayout;
  validRow->setSpacing(6);
  validRow->addStretch(1);
  validRow->addWidget(new LumoIcon(LumoGlyph::stopwatchPlan, 16, AppTheme::colors().muted));
  QString valid = t.inviteValidDays(inviteDaysLeft(inv.expiresAt));
  // The number of places is added only for a shared invite: one use shows just the days left, five
  // uses show the days, a dot and the places text.
  if (inv.maxUses > 1) valid += QStringLiteral(" · ") + t.invitePlaces(inv.maxUses);
  validRow->addWidget(inviteText(valid, [] { return AppType::style(500, 13, AppTheme::colors().muted, 1.3); },
                           QStringLiteral("invite-valid")));
  validRow->addStretch(1);
  codeCol->addLayout(validRow);
  col->addWidget(new GlassPanel(codeBox, QMargins(16, 16, 16, 14)));
  auto* label = inviteText(t.inviteMessageLabel().toUpper(), [] { return AppType::sectionLabel(); });
  col->addWidget(label);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("invite-message-scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setMaximumHeight(132);
  // The message's lines as the receiver will see them, each its own paragraph: within one, the
  // direction of a line's end would run on into the next (an Arabic line's closing colon taken over
  // by the "1." under it).
  auto* bubbleBox = new QWidget;
  bubbleBox->setObjectName(QStringLiteral("invite-message"));
  auto* bubbleCol = new QVBoxLayout(bubbleBox);
  bubbleCol->setContentsMargins(0, 0, 0, 0);
  bubbleCol->setSpacing(0);
  const QStringList lines = message().split(QLatin1Char('\n'));
  // A blank line is drawn as a single space so that it still takes up a row. A message of "a", an
  // empty line and "b" gives three labels, keyed 0 to 2, with the middle one holding the space.
  for (qsizetype i = 0; i < lines.size(); ++i)
    bubbleCol->addWidget(inviteText(lines[i].isEmpty() ? QStringLiteral(" ") : lines[i],
                                    [] { return AppType::style(400, 14, AppTheme::colors().inkText, 1.4); },
                                    QStringLiteral("invite-message-line-%1").arg(i)));
  bubbleCol->addStretch(1);
  scroll->setWidget(bubbleBox);
  // A message longer than the box fades out at the edge it continues past, so it reads as more to scroll.
  auto* fade = new GlassScrollFade(scroll, scroll, true, true);
  fade->setObjectName(QStringLiteral("invite-message-fade"));
  fade->setBackdrop([fade] {
    // Works out the colour the message appears to lie on, so the fade blends into it. The nearest
    // GlassSurface above the fade supplies the base, with glassCream if there is none, and the
    // panel's tint is mixed over it by its own alpha.
    QColor under = AppTheme::colors().glassCream;
    for (QWidget* w = fade->parentWidget(); w; w = w->parentWidget())
      if (auto* glass = qobject_cast<GlassSurface*>(w)) {
        under = glass->shownColor();
        break;
      }
    const QColor panel = SheetLook::fill(173 / 255.0);
    return mixColors(under, QColor(panel.red(), panel.green(), panel.blue()), panel.alphaF());
  });
  col->addWidget(new GlassPanel(fade, QMargins(14, 10, 14, 10)));
  // Created empty first and given its options afterwards, because the press handler captures the
  // button's own pointer. The other share button is made the same way.
  auto* whatsApp = new GlassSheetButton({});
  whatsApp->setOptions({.label = t.shareWhatsApp(),
                        .onPressed = [this, whatsApp] { (void)shareWhatsApp(QPointer<QWidget>(whatsApp)); },
                        .primary = true,
                        .glyph = LumoGlyph::chatWhatsApp,
                        .key = QStringLiteral("invite-whatsapp")});
  whatsApp->setObjectName(QStringLiteral("invite-whatsapp"));
  auto* other = new GlassSheetButton({});
  other->setOptions({.label = t.inviteShareAnother(),
                     .onPressed = [this, other] { (void)shareOther(QPointer<QWidget>(other)); },
                     .glyph = LumoGlyph::shareUpTray,
                     .key = QStringLiteral("invite-share")});
  other->setObjectName(QStringLiteral("invite-share"));
  // Left without label or handler here; refresh() supplies both, and does so again whenever
  // copied_ changes.
  copyButton_ = new GlassSheetButton({});
  copyButton_->setObjectName(QStringLiteral("invite-copy"));
  col->addWidget(whatsApp);
  col->addWidget(other);
  col->addWidget(copyButton_);
  // Hidden at once so both views never show together, but deleted later, as a handler of one of
  // the form's own widgets may still be on the call stack.
  form_->hide();
  form_->deleteLater();
  form_ = nullptr;
  layout()->addWidget(ready_);
  refresh();
  updateGeometry();
}

// Notes under the organisation's key that this code has been handed out, replacing the code noted
// before. Failures are swallowed, so a problem with the preferences never stops the share or copy
// that called this.
void InviteSheet::rememberShared() {
  try {
    if (core_.expired() || !invite_) return;
    pobi::ProviderContainer& c = liveContainer(core_);
    const auto profile = c.read(profileProvider);
    const ProfileValue* p = profile.valueOrNull();
    pobi::Prefs* prefs = c.read(sharedPreferencesProvider);
    // Two checks on the profile: p is null while no value is available, and *p is empty when the
    // value holds no profile.
    if (p && *p && prefs) prefs->setString(inviteSharedKey((*p)->orgId()), prettyCode(invite_->code));
  } catch (...) {
  }
}

// Tries WhatsApp first and falls back to the general share when it could not be opened. The code
// is noted before the attempt, whatever its outcome.
QCoro::Task<void> InviteSheet::shareWhatsApp(QPointer<QWidget> button) {
  if (core_.expired()) co_return;
  rememberShared();
  OpenWhatsApp open = liveContainer(core_).read(openWhatsAppProvider);
  QPointer<InviteSheet> self(this);
  const bool opened = co_await open(message());
  // Sheet and button may both have gone during the wait, and the fallback needs the two of them.
  if (!opened && self && button) co_await self->shareOther(button);
}

QCoro::Task<void> InviteSheet::shareOther(QPointer<QWidget> button) {
  if (core_.expired()) co_return;
  rememberShared();
  ShareText share = liveContainer(core_).read(shareTextProvider);
  QPointer<InviteSheet> self(this);
  try {
    co_await share(button.data(), message());
  } catch (...) {
    AppHaptics::failure();
    CrashReporting::report(QStringLiteral("share invite"), std::current_exception());
    // A machine without a mail program: the code is one press away.
    if (self)
      AppFeedback::error(self, AppLocalizations::of(self).inviteShareFailed(),
                         FeedbackAction{AppLocalizations::of(self).inviteCopyCode(), [self] {
                                          // The message can outlast the sheet, so the pointer is
                                          // checked again when its action is pressed.
                                          if (self) self->copy();
                                        }});
  }
}

// Puts the code on the clipboard in the same form as it is shown, without the rest of the message.
// Pressing again within two seconds restarts the timer, so the copied mark stays for two seconds
// from the latest press.
void InviteSheet::copy() {
  if (!invite_) return;
  pobi::Device::instance().clipboard().setText(prettyCode(invite_->code));
  rememberShared();
  AppHaptics::commit();
  copied_ = true;
  copyTimer_->start();
  refreshLater();
}

// Completes when the sheet closes: true comes from the ready view's close button, while an empty
// result means the sheet ended without a value.
QCoro::Task<std::optional<bool>> showInviteSheet(QWidget* context, pobi::ProviderContainer& container) {
  auto* sheet = new InviteSheet(container);
  co_return co_await showLiquidGlassSheet<bool>(context, sheet);
}

}  // namespace app
