/*
 * Shows the member's account page and the small avatar button that opens it, both redrawn from
 * watched providers. WatchedView gets its container at construction or on first show, and attach()
 * starts the watch that drives render(); the page then makes its widgets anew from the profile,
 * with optional cards and rows supplied through AccountParts. Taps start coroutines that can
 * outlive the page, so these hold weak guards and test them after a wait before touching members.
 * Photo changes and log-out raise a busy flag, schedule a rebuild and lower the flag at the end,
 * which is how pills and rows turn inert and live again.
 */
#include "app/core/widgets/auth/profile_screen.h"

#include "app/core/session/app_providers.h"
#include "app/core/widgets/auth/account_parts.h"
#include "app/core/widgets/auth/account_rows.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/auth/avatar.h"
#include "app/core/widgets/auth/change_password_sheet.h"
#include "app/core/widgets/auth/claim_username_sheet.h"
#include "app/core/widgets/auth/manage_account_screen.h"
#include "app/core/auth/sign_out.h"
#include "app/core/data/providers_of.h"
#include "app/core/media/media_cache.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/support/support_codes.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/pickers/glass_list_pickers.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/l10n/app_localizations.h"
#include "platform/device/device.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace app {

// Works on a copy, for display only: the clipboard gets the unaltered text, because a pasted
// U+2011 would not match a plain hyphen.
QString supportIdShown(const QString& copyText) {
  QString shown = copyText;
  shown.replace(QLatin1Char('-'), QChar(0x2011));
  // A line break the text layout keeps inside one paragraph.
  return shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
}

// Each unit starts exactly at its power of 1024. KB are cut, not rounded: 1536 bytes give 1.5 and
// show as "1 KB", while 1572864 bytes show as "1.5 MB".
QString readableBytes(qint64 bytes) {
  constexpr double kib = 1024.0, mib = kib * 1024, gib = mib * 1024;
  if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
  if (bytes < mib) return QString::number(qint64(bytes / kib)) + QStringLiteral(" KB");
  if (bytes >= gib) return QString::number(bytes / gib, 'f', 1) + QStringLiteral(" GB");
  return QString::number(bytes / mib, 'f', 1) + QStringLiteral(" MB");
}

// Takes the profile by value so that the coroutine owns its copy: the row that started it may be
// rebuilt while the prompt is open.
QCoro::Task<void> editOwnName(QWidget* context, Profile profile) {
  QPointer<QWidget> place(context);
  const AppLocalizations& t = uiTexts(context);
  const QString current = profile.name().value_or(QString());
  pobi::ProviderContainer& c = ProvidersOf::providers(context);
  // Only a weak hold on the container is carried across the prompt, since the session may end
  // while the member types; the save asks for the live container again.
  std::weak_ptr<pobi::ContainerCore> core = c.core();
  const SheetPromptAsk ask{.title = t.profileNameLabel(), .body = t.profileNameBody(), .initial = current,
                           .capitalization = Capitalization::words, .fieldKey = QStringLiteral("own-name-field"),
                           .validate = [&t](const QString& text) { return ownNameProblem(text, t); }};
  const std::optional<QString> answer = co_await showSheetPrompt(context, ask);
  // No answer means the prompt was dismissed; a null place means the widget died meanwhile. Either
  // way nothing is saved.
  if (!answer || !place) co_return;
  const std::optional<QString> name = cleanOwnName(*answer);
  // A name that cleans to nothing, or to the one already stored, ends here without a save or a
  // toast.
  if (!name || *name == current) co_return;
  try {
    // Looking up the live container inside the try sends a failure there down the same path as a
    // failed save.
    co_await saveOwnName(liveContainer(core), *name);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    // The report and the haptic need no widget, so they happen even when the page has closed; only
    // the toast depends on the place.
    CrashReporting::report(QStringLiteral("own name save"), failure);
    AppHaptics::failure();
    if (place) AppFeedback::failure(place, failure, uiTexts(place).profileNameFailed());
    co_return;
  }
  AppHaptics::commit();
  if (place) AppFeedback::success(place, uiTexts(place).profileNameSaved());
}

namespace {

// A white stadium with the camera-frame glyph and a label; red for the danger pill; half-faded and
// inert without an action.
class PhotoPill : public QWidget {
 public:
  PhotoPill(QString label, bool danger) : label_(std::move(label)), danger_(danger) { setFixedHeight(42); }
  // The width is padding 18, glyph 18, gap 8, the label, padding 18. A label 60.2 wide gives
  // 122.2, so 123. The label is measured in the same style that paintEvent draws.
  [[nodiscard]] QSize sizeHint() const override {
    // Rounded up: a label a fraction wider than its box is cut short.
    return {int(std::ceil(18 + 18 + 8 + textWidth(AppType::style(600, 14.5), label_) + 18)), 42};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    if (!isEnabled()) p.setOpacity(0.5);
    // Inset by half a pixel so that the 1 wide outline, centred on the edge of the box, stays
    // wholly inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    fillRounded(p, box, box.height() / 2, c.surface);
    strokeRounded(p, box, box.height() / 2, c.hairline, 1);
    const QColor ink = danger_ ? c.danger : c.inkText;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Right to left mirrors the layout by hand. At width 200 the glyph sits at 164 and the text
    // runs from 18 to 156, which keeps the gap of 8; left to right the text starts at 44, that is
    // 18 + 18 + 8.
    const double glyphX = rtl ? width() - 18 - 18 : 18;
    LumoIcon::paint(p, QRectF(glyphX, height() / 2.0 - 9, 18, 18), LumoGlyph::cameraFrame, ink, 18, {}, layoutDirection());
    const QRectF text = rtl ? QRectF(18, 0, width() - 18 - 44, height()) : QRectF(44, 0, width() - 44 - 18, height());
    drawText(p, text, AppType::style(600, 14.5, ink), label_, {.align = Qt::AlignVCenter | Qt::AlignLeading, .wrap = false});
  }

 private:
  QString label_;
  bool danger_;
};

// An empty action means the pill is shown but cannot be used. The press and the face are both
// disabled, as the face fades by its own isEnabled(). The radius 21 is half the fixed height of
// 42, matching the painted stadium.
QWidget* photoPill(const QString& key, const QString& label, bool danger, std::function<void()> action) {
  auto* face = new PhotoPill(label, danger);
  auto* press = new PressFeedback(face, PressKind::pill);
  press->setObjectName(key);
  press->setAccessibleName(label);
  setAccessibleRole(press, QAccessible::Button);
  press->setBorderRadius(21);
  if (action) {
    press->setOnTap(std::move(action));
  } else {
    press->setEnabled(false);
    face->setEnabled(false);
  }
  return press;
}

// The member's photo in a white ring of 3 with a soft shadow; the initials until the photo is there.
class AvatarRing : public QWidget {
 public:
  // The sizes nest: a disc of radius 45 is 90 wide, the ring adds 3 on each side for 96, and the
  // room of 16 makes the widget 128. A change to one number needs the fixed geometries below
  // changed with it.
  AvatarRing(pobi::ProviderContainer& c, const Profile& profile) {
    // Room around the ring, where its shadow falls.
    setFixedSize(2 * (45 + 3 + kRoom), 2 * (45 + 3 + kRoom));
    auto* ring = new Ring(this);
    ring->setGeometry(kRoom, kRoom, 96, 96);
    auto* disc = new PersonAvatar({.profile = profile, .radius = 45, .container = &c});
    // The object name tells whether the profile has a photo path, not whether the picture has
    // loaded.
    disc->setObjectName(profile.avatarUrl() ? QStringLiteral("profile-photo") : QStringLiteral("profile-initials"));
    disc->setParent(ring);
    disc->setGeometry(3, 3, 90, 90);
  }
  static constexpr int kRoom = 16;

 private:
  class Ring : public QWidget {
   public:
    explicit Ring(QWidget* parent) : QWidget(parent) {
      ShadowUnderlay::castSoft(this, 48, {{AppTheme::alpha(AppTheme::colors().shadeBrown, 0.12), {0, 4}, 14, 0}});
    }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(AppTheme::colors().surface);
      p.drawEllipse(QRectF(rect()));
    }
  };
};

// Zone ids are plain ASCII, so reading them as Latin-1 loses nothing.
QStringList zoneNames() {
  QStringList names;
  for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) names.push_back(QString::fromLatin1(id));
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

void WatchedView::showEvent(QShowEvent*) {
  // Once a container is attached, later shows change nothing. While none is found container_ stays
  // null, so the next show tries again.
  if (container_) return;
  try {
    attach(ProvidersOf::providers(this));
  } catch (...) {
    // Not inside a session's view tree (yet): nothing to show.
  }
}

void WatchedView::attach(pobi::ProviderContainer& container) {
  // Both members are set before the first rebuild because render() uses them. The watch calls back
  // into this view, so the container has to outlive it.
  container_ = &container;
  watch_ = new pobi::WatchScope(this, container, [this] { render(); });
  watch_->rebuildNow();
}

ProfileScreen::ProfileScreen(pobi::ProviderContainer* container, PickPhoto pickPhoto, QWidget* parent)
    : WatchedView(parent), pick_(std::move(pickPhoto)) {
  setObjectName(QStringLiteral("profile-screen"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  auto* list = new QWidget;
  list->setAutoFillBackground(false);
  auto* inner = new QVBoxLayout(list);
  inner->setContentsMargins(withFoot(this, QMargins(16, 20, 16, 24)));
  // The callback is made before any container may be attached, hence its null check. Invalidating
  // the provider makes the profile load afresh.
  body_ = new AsyncView([this] {
    if (container_) container_->invalidate(profileProvider);
  }, &AppLocalizations::profileLoadFailed);
  inner->addWidget(body_);
  inner->addStretch(1);
  scroll->setWidget(new PageWidth(list));
  col->addWidget(scroll);
  // Comes last because attaching renders into body_. It is done here and not in the WatchedView
  // constructor, where the virtual render() would not yet reach this class. Without a container,
  // showEvent attaches later.
  if (container) attach(*container);
}

// Guards work in two ways: toast() reads the flag, while the coroutines keep a weak_ptr and test
// expired(), which turns true once alive_ is destroyed. alive_ must therefore stay the only strong
// owner; a shared copy held in a coroutine would make a dead page look alive.
ProfileScreen::~ProfileScreen() { *alive_ = false; }


void ProfileScreen::render() {
  // The two values dropped below are watched only to trigger rebuilds: build() and menu() fetch
  // them with read(), which does not subscribe. Without these watches a new name or late support
  // codes would not appear.
  const auto profile = watch_->watch(profileProvider);
  (void)watch_->watch(ownNameOverrideProvider);
  (void)watch_->watch(mySupportCodesProvider);
  body_->setValue<ProfileValue>(profile, [this](const ProfileValue& p) -> QWidget* {
    // A loaded but empty profile gives a blank widget; build() can rely on having a member.
    if (!p) return new QWidget;
    return build(*p);
  });
}

// Makes the whole page from scratch on each render, so no state may live in its widgets. A part
// that is not registered, or that returns null, is left out without leaving a gap.
QWidget* ProfileScreen::build(const Profile& profile) {
  pobi::ProviderContainer& c = *container_;
  const AppLocalizations& t = uiTexts(this);
  const AccountParts& parts = AccountParts::instance();
  auto* page = new QWidget;
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(14);

  col->addWidget(new AvatarRing(c, profile), 0, Qt::AlignHCenter);
  // The override holds a name the member has just saved and wins over the profile, which may still
  // carry the old one.
  const std::optional<QString> override = c.read(ownNameOverrideProvider);
  auto* name = new StyledText(override.value_or(profile.displayName()), [] { return AppType::style(700, 23); });
  name->setObjectName(QStringLiteral("profile-name-shown"));
  name->setAlignment(Qt::AlignHCenter);
  col->addWidget(name);
  if (parts.badgeMarks)
    if (QWidget* marks = parts.badgeMarks(c, profile)) col->addWidget(marks, 0, Qt::AlignHCenter);

  const bool hasPhoto = profile.avatarUrl().has_value();
  auto* pills = new QWidget;
  auto* pr = new QHBoxLayout(pills);
  pr->setContentsMargins(0, 0, 0, 0);
  pr->setSpacing(8);
  pr->addStretch(1);
  // Tap callbacks hold a QPointer because they can fire after the page is gone.
  QPointer<ProfileScreen> self(this);
  // While a photo change runs the pills get an empty action, which photoPill() turns into a
  // disabled pill. The rebuild after the change gives them their actions back.
  pr->addWidget(photoPill(QStringLiteral("profile-photo-set"), hasPhoto ? t.profilePhotoChange() : t.profilePhotoAdd(), false,
                          photoBusy_ ? std::function<void()>() : [self] { if (self) self->setPhoto(); }));
  if (hasPhoto)
    pr->addWidget(photoPill(QStringLiteral("profile-photo-remove"), t.profilePhotoRemove(), true,
                            photoBusy_ ? std::function<void()>() : [self] { if (self) self->removePhoto(); }));
  pr->addStretch(1);
  col->addWidget(pills);

  // The pride cards bring their own gap below; the next card joins them in one run, so the
  // column's spacing does not add to it.
  QBoxLayout* nextIn = col;
  if (parts.prideCards)
    if (QWidget* pride = parts.prideCards(c, profile)) {
      auto* run = new QVBoxLayout;
      run->setSpacing(0);
      run->addWidget(pride);
      col->addLayout(run);
      nextIn = run;
    }
  // Only the first card after the pride cards goes into their run; then the target falls back to
  // the column. With pride cards, no ratings and a months row, the months join the run and the
  // menu follows 14 below. The menu is added in every case, so the run is never left without a
  // next card.
  const auto add = [&nextIn, col](QWidget* w) {
    nextIn->addWidget(w);
    nextIn = col;
  };
  if (parts.ratingsCard)
    if (QWidget* ratings = parts.ratingsCard(c, profile, profile.isOwner())) add(ratings);
  if (parts.monthsRow)
    if (QWidget* months = parts.monthsRow(c, profile)) add(months);
  add(menu(profile));
  return page;
}

// Collects the rows in display order and hands them to one card. What is listed depends on the
// role, on the registered parts and on what has loaded.
QWidget* ProfileScreen::menu(const Profile& profile) {
  pobi::ProviderContainer& c = *container_;
  const AppLocalizations& t = uiTexts(this);
  const AccountParts& parts = AccountParts::instance();
  QPointer<ProfileScreen> self(this);
  std::vector<QWidget*> rows;
  auto row = [&rows](AccountRow::Options o) { rows.push_back(new AccountRow(std::move(o))); };

  const QString shownName = c.read(ownNameOverrideProvider).value_or(profile.displayName());
  // The callback keeps its own copy of the profile. The returned task is dropped on purpose: a
  // QCoro task starts at once and runs on without its handle.
  row({.key = QStringLiteral("profile-name"), .glyph = LumoGlyph::person, .title = t.profileNameLabel(),
       .subtitle = shownName, .onTap = [self, profile] { if (self) editOwnName(self, profile); }});

  // One row serves two cases: with a username it opens the rename sheet, without one the claim
  // sheet.
  const std::optional<QString> username = profile.username();
  row({.key = QStringLiteral("profile-username"), .glyph = LumoGlyph::lock, .title = t.profileUsernameLabel(),
       .subtitle = username.value_or(t.profileUsernameNone()), .onTap = [self, username] {
         if (!self) return;
         if (username)
           showRenameUsernameSheet(self, *username);
         else
           showClaimUsernameSheet(self);
       }});

  // The title editor belongs to the people feature; without it there is nothing to open.
  if (parts.editTitle) {
    const std::optional<QString> title = profile.title();
    // The function is copied so that the tap does not reach back into the local reference to the
    // registry.
    auto edit = parts.editTitle;
    row({.key = QStringLiteral("profile-title"), .glyph = LumoGlyph::pencil, .title = t.profileTitleLabel(),
         .subtitle = title.value_or(t.profileTitleNone()),
         .onTap = [self, edit, profile, title] { if (self) edit(self, *self->container_, profile, title); }});
  }

  row({.key = QStringLiteral("profile-works-in"), .glyph = LumoGlyph::globe, .title = t.peopleWorksIn(),
       .subtitle = profile.timezone().value_or(t.peopleSameAsOrg()), .onTap = [self] { if (self) self->pickTimezone(); }});

  // Shown to admins and managers only, and only when a timesheet page is registered; the
  // organisation settings below follow the same rule with their own part.
  if ((profile.role() == AppRole::admin || profile.role() == AppRole::manager) && parts.ownTimesheet) {
    auto open = parts.ownTimesheet;
    row({.key = QStringLiteral("profile-my-pay"), .glyph = LumoGlyph::banknote, .title = t.workerTitleMyHours(),
         .subtitle = t.profileHoursAndPaySub(), .onTap = [self, open] { if (self) open(self); }});
  }
  if (parts.notificationSettings) {
    auto open = parts.notificationSettings;
    row({.key = QStringLiteral("profile-notifications"), .glyph = LumoGlyph::bellSoft,
         .title = parts.notificationsTitle ? parts.notificationsTitle() : QString(), .subtitle = t.notifPrefsSub(),
         .onTap = [self, open] { if (self) open(self); }});
  }
  if ((profile.role() == AppRole::admin || profile.role() == AppRole::manager) && parts.orgSettings) {
    auto open = parts.orgSettings;
    row({.key = QStringLiteral("profile-org-settings"), .glyph = LumoGlyph::orgBuilding, .title = t.moreSettings(),
         .onTap = [self, open] { if (self) open(self); }});
  }
  if (parts.storage) {
    auto open = parts.storage;
    row({.key = QStringLiteral("profile-storage"), .glyph = LumoGlyph::stockBox, .title = t.storageTitle(),
         .subtitle = parts.storageSubtitle ? parts.storageSubtitle(c) : std::nullopt,
         .onTap = [self, open] { if (self) open(self); }});
  }
  // Changing a password is offered only to a member with a username or a contact email.
  if (profile.username() || profile.contactEmail())
    row({.key = QStringLiteral("profile-change-password"), .glyph = LumoGlyph::lock, .title = t.accountChangePassword(),
         .subtitle = t.profileChangePasswordSub(), .onTap = [self] { if (self) showChangePasswordSheet(self); }});

  const auto codes = c.read(mySupportCodesProvider);
  // Both codes are needed for the text. While they load, or if either is missing, the row is
  // absent; the watch in render() brings it in later. The pointer looks into codes, which must
  // stay in scope.
  if (const SupportCodes* known = codes.valueOrNull(); known && known->user && known->org) {
    const QString copy = t.supportIdCopyText(*known->user, *known->org);
    // The toast only shows while the row is still there.
    auto there = std::make_shared<QPointer<QWidget>>();
    // The callback needs the row it belongs to, which does not exist while its options are being
    // written. It holds a shared box instead, filled right after the row is made.
    auto* support = new AccountRow({.key = QStringLiteral("profile-support-id"), .glyph = LumoGlyph::copyCode,
                                    .title = t.supportIdTitle(), .subtitle = supportIdShown(copy),
                                    .onTap = [there, copy] {
                                      pobi::Device::instance().clipboard().setText(copy);
                                      if (*there) AppFeedback::success(*there, uiTexts(*there).supportIdCopied());
                                    }});
    *there = support;
    rows.push_back(support);
  }

  if (parts.help) {
    auto open = parts.help;
    row({.key = QStringLiteral("profile-help"), .glyph = LumoGlyph::helpCircle, .title = t.helpTitle(),
         .onTap = [self, open] { if (self) open(self); }});
  }
  row({.key = QStringLiteral("profile-manage-account"), .glyph = LumoGlyph::personGear, .title = t.manageAccountTitle(),
       .subtitle = t.manageAccountSub(), .trailing = nullptr, .onTap = [self] {
         // A plain page: the screen brings its own title bar.
         if (self) (void)pobi::Navigator::of(self)->pushPage(new ManageAccountScreen(self->container_));
       }});

  // During log-out the row keeps its key and texts but has a busy mark and no tap action, so it
  // cannot be tapped a second time.
  if (loggingOut_) {
    auto* busy = new PatientBusy({.showWords = false});
    busy->setObjectName(QStringLiteral("profile-log-out-busy"));
    row({.key = QStringLiteral("profile-log-out"), .glyph = LumoGlyph::logout, .title = t.workerLogOut(),
         .subtitle = t.profileLogOutSub(), .trailing = busy});
  } else {
    row({.key = QStringLiteral("profile-log-out"), .glyph = LumoGlyph::logout, .title = t.workerLogOut(),
         .subtitle = t.profileLogOutSub(), .onTap = [self] { if (self) self->logOut(); }});
  }
  auto* card = new RowsCard(rows);
  card->setObjectName(QStringLiteral("profile-menu"));
  return card;
}

// Reads a member, so it may be called only while the page still exists; coroutines test their weak
// guard first.
void ProfileScreen::toast(const QString& message) {
  if (*alive_) AppFeedback::error(this, message);
}

QCoro::Task<void> ProfileScreen::setPhoto() {
  if (!container_ || photoBusy_) co_return;
  const auto loaded = container_->read(profileProvider);
  // Points into loaded, so that local has to live as long as the pointer is used. The id is copied
  // out before the picker opens.
  const ProfileValue* profile = loaded.valueOrNull();
  if (!profile || !profile->has_value()) co_return;
  const QString memberId = (*profile)->id();
  std::weak_ptr<bool> alive = alive_;
  // The picker given to the constructor wins, then the registered one, then the plain file picker.
  // The local copy keeps the callable alive while it is awaited, even if the page goes away.
  PickPhoto pick = pick_ ? pick_ : AccountParts::instance().pickPhoto ? AccountParts::instance().pickPhoto : pickPhotoFile;
  const std::optional<PickedPhoto> picked = co_await pick(this);
  if (!picked || alive.expired()) co_return;
  const PickedPhoto photo = *picked;
  // Captures values and no page, so an upload already under way can finish after the page closes.
  // The shrunk bytes are cached under the path the upload returned, so the new photo is at hand
  // without fetching it again.
  const PhotoChange upload = [photo, memberId](pobi::ProviderContainer& c) -> QCoro::Task<void> {
    const PickedPhoto shrunk = co_await shrinkForAvatar(photo);
    const AvatarRepository repo = c.read(avatarRepositoryProvider);
    const QString type = shrunk.mimeType.value_or(QStringLiteral("image/jpeg"));
    const QString path = co_await repo.upload(shrunk.bytes, shrunk.name, type, memberId);
    co_await MediaCache::put(path, shrunk.bytes, true);
  };
  co_await changePhoto(upload);
}

QCoro::Task<void> ProfileScreen::removePhoto() {
  if (!container_ || photoBusy_) co_return;
  const auto loaded = container_->read(profileProvider);
  const ProfileValue* profile = loaded.valueOrNull();
  // Without a photo there is nothing to ask about. The path is copied before the question, so the
  // removal targets the photo shown when the member tapped.
  if (!profile || !profile->has_value() || !(*profile)->avatarUrl()) co_return;
  const QString memberId = (*profile)->id();
  const QString path = *(*profile)->avatarUrl();
  std::weak_ptr<bool> alive = alive_;
  const AppLocalizations& t = uiTexts(this);
  const SheetConfirmAsk ask{.title = t.profilePhotoRemoveTitle(), .message = t.profilePhotoRemoveBody(),
                            .confirmLabel = t.commonRemove(), .danger = true};
  const bool yes = co_await showSheetConfirm(this, ask);
  if (!yes || alive.expired()) co_return;
  const PhotoChange remove = [memberId, path](pobi::ProviderContainer& c) -> QCoro::Task<void> {
    co_await c.read(avatarRepositoryProvider).remove(memberId, path);
  };
  co_await changePhoto(remove);
}

// The change is taken by value because the lambda's captures live in the function object, not in
// the coroutine it starts; this frame keeps them alive until the work is done.
QCoro::Task<void> ProfileScreen::changePhoto(PhotoChange change) {
  std::weak_ptr<bool> alive = alive_;
  // Raised before the first wait, so setPhoto() and removePhoto() turn back at their entry checks
  // from here on.
  photoBusy_ = true;
  watch_->scheduleRebuild();
  std::weak_ptr<pobi::ContainerCore> core = container_->core();
  try {
    co_await change(liveContainer(core));
    // Fetched again after the wait, since the session may have ended meanwhile. The refresh uses
    // no member, so it also happens when the page has closed and other views show the new photo.
    pobi::ProviderContainer& c = liveContainer(core);
    c.invalidate(profileProvider);
    c.invalidate(avatarUrlProvider);
  } catch (...) {
    // The photo stays as it was.
    if (!alive.expired()) toast(uiTexts(this).profileSaveFailed());
  }
  // Success and failure both arrive here, so the flag is lowered either way while the page lives.
  if (alive.expired()) co_return;
  photoBusy_ = false;
  watch_->scheduleRebuild();
}

QCoro::Task<void> ProfileScreen::logOut() {
  if (!container_) co_return;
  std::weak_ptr<bool> alive = alive_;
  QPointer<ProfileScreen> self(this);
  pobi::ProviderContainer* c = container_;
  // Named, not a temporary inside the co_await: g++ 12 copies such a temporary's captures bitwise
  // and destroys both copies, which freed the screen's guards twice when the session ended.
  const auto signOutOnce = [self, alive, c]() -> QCoro::Task<void> {
    const AccountParts& parts = AccountParts::instance();
    // Asked before the busy flag is raised: a refusal leaves the page as it was. The wait may
    // outlast the page, hence the check after it.
    if (parts.mayLogOut && !co_await parts.mayLogOut(self, *c)) co_return;
    if (alive.expired()) co_return;
    self->loggingOut_ = true;
    self->watch_->scheduleRebuild();
    // The action is held in a local because signing out can take the page, and its members, down
    // while it runs.
    const AsyncAction signOut = c->read(signOutProvider);
    std::exception_ptr failure;
    try {
      co_await signOut();
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      // A failure is reported even without a page; the haptic and the toast need one. The toast's
      // retry calls logOut() again, so it passes through the same guard and the same question.
      CrashReporting::report(QStringLiteral("log_out"), failure);
      if (!alive.expired()) {
        AppHaptics::failure();
        AppFeedback::failure(self, failure, uiTexts(self).logOutFailed(), {}, [self] {
          if (self) self->logOut();
        });
      }
    }
    if (alive.expired()) co_return;
    self->loggingOut_ = false;
    self->watch_->scheduleRebuild();
  };
  co_await logOutGuard_.run(signOutOnce);
}

QCoro::Task<void> ProfileScreen::pickTimezone() {
  if (!container_) co_return;
  const auto loaded = container_->read(profileProvider);
  const ProfileValue* profile = loaded.valueOrNull();
  // Empty when the profile has not loaded or has no zone of its own; the picker then opens with
  // nothing selected.
  const std::optional<QString> current = profile && profile->has_value() ? (*profile)->timezone() : std::nullopt;
  std::weak_ptr<bool> alive = alive_;
  const AppLocalizations& t = uiTexts(this);
  std::vector<GlassListItem<QString>> zones;
  for (const QString& zone : zoneNames()) zones.push_back({.value = zone, .id = zone, .label = zone});
  const QString where = t.peopleWhereWork();
  const std::optional<QString> hint = t.peopleSearchTz();
  const std::optional<QString> picked =
      co_await showGlassListPicker<QString>(this, where, std::move(zones), where, hint, current);
  // Choosing the zone already set saves nothing. The guard is tested before container_ is read
  // below.
  if (!picked || picked == current || alive.expired()) co_return;
  co_await container_->read(setOwnTimezoneProvider)(*picked);
}

ProfileAvatarButton::ProfileAvatarButton(pobi::ProviderContainer* container, QWidget* parent) : WatchedView(parent) {
  setObjectName(QStringLiteral("profile-avatar-button"));
  setToolTip(uiTexts(this).accountProfile());
  setAccessibleName(uiTexts(this).accountProfile());
  setAccessibleRole(this, QAccessible::Button);
  setFixedSize(44, 44);
  slot_ = new QVBoxLayout(this);
  slot_->setContentsMargins(0, 0, 0, 0);
  // slot_ must exist by now, because attaching renders into it.
  if (container) attach(*container);
}


void ProfileAvatarButton::render() {
  const auto loaded = watch_->watch(profileProvider);
  const ProfileValue* profile = loaded.valueOrNull();
  // Still loading and no member are treated alike: both show an empty disc.
  const std::optional<Profile> now = profile ? *profile : std::nullopt;
  // Only the initials and the photo path change what the disc shows.
  const QString key = now ? now->name().value_or(QString()) + QChar(0) + now->avatarUrl().value_or(QString()) : QString();
  // The count matters on the first render: shown_ starts empty, just like the key without a
  // profile, and the slot would otherwise stay bare.
  if (slot_->count() > 0 && key == shown_) return;
  shown_ = key;
  // takeAt() hands over the layout item but leaves its widget alone, so both have to be deleted.
  while (QLayoutItem* item = slot_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  QPointer<ProfileAvatarButton> self(this);
  auto open = [self] {
    // The page gets this button's container and so attaches in its constructor, without a search
    // through the view tree.
    if (self) pushPage(self, new ProfileScreen(self->container_), &AppLocalizations::accountProfile);
  };
  auto* disc = now ? new PersonAvatar({.onTap = open, .profile = *now, .radius = 15, .container = container_})
                   : new PersonAvatar({.onTap = open, .name = QString(), .radius = 15, .container = container_});
  slot_->addWidget(disc, 0, Qt::AlignCenter);
}

}  // namespace app
