/*
 * Collects a name, members and an optional photo in a sheet, creates the group and hands it back
 * to whoever awaits showNewChannelSheet(). Changes to the name or members end in refresh(), which
 * derives the member row, the create button and the hint from the name box, picked_ and busy_. The
 * pickers and create() are coroutines started by taps and left to run, so after a wait they reach
 * the sheet through a QPointer. create() makes the group first, then sets the photo, then
 * invalidates the chat data and closes the sheet with the group as its result.
 */
#include "app/features/chat/ui/new_channel_sheet.h"

#include "app/core/widgets/auth/account_parts.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/pickers/glass_list_pickers.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/util/uuid.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

// create() closes the sheet with the channel inside a QVariant, so the type is declared to Qt's
// meta-type system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(app::ChatChannel)

namespace app {

// Trims twice because a space may follow the sign: " # team " becomes "# team", then " team", then
// "team". Only one sign goes, so "##ops" gives "#ops", and a lone "#" gives an empty name, which
// refresh() and create() treat as no name.
QString channelNameToSend(const QString& typed) {
  QString name = typed.trimmed();
  if (name.startsWith(QLatin1Char('#'))) name = name.mid(1);
  return name.trimmed();
}

namespace {

// The container read once, as a watcher without a dependency.
struct SheetReader {
  pobi::ProviderContainer& c;
  // orgProfilesNow() asks its reader to watch. Here that is a plain read, so later profile changes
  // don't rebuild the sheet; pickMembers() reads the profiles afresh each time it runs.
  template <typename P>
  typename P::Value watch(const P& p) {
    return c.read(p);
  }
};

// The round photo button: the picked photo, or a dashed ring round a camera.
class GroupPhotoButton : public QWidget {
 public:
  explicit GroupPhotoButton(std::function<void()> onTap) : onTap_(std::move(onTap)) {
    setFixedSize(64, 64);
    setObjectName(QStringLiteral("chat-channel-photo"));
    setAccessibleName(uiTexts(this).chatAddGroupPhoto());
    setCursor(Qt::PointingHandCursor);
  }
  // Bytes that don't decode leave a null image, and paintEvent() then draws the dashed ring. The
  // picture is kept 192 wide, three times the button's 64, so repaints don't have to scale a
  // full-size photo.
  void setPhoto(const QByteArray& bytes) {
    QImage image = QImage::fromData(bytes);
    if (!image.isNull()) image = image.scaledToWidth(192, Qt::SmoothTransformation);
    picture_ = image;
    update();
  }
  // Read only when a tap ends, so the button looks the same while taps are off.
  void setEnabledTap(bool on) { enabledTap_ = on; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1.5 wide pen reaches 0.75 past the circle's line, so one pixel of inset keeps the ring
    // from being cut at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (!picture_.isNull()) {
      QPainterPath clip;
      clip.addEllipse(r);
      p.setClipPath(clip);
      // Fills the circle without distortion and lets the clip cut the excess: a 192 by 96 picture
      // in the 62 by 62 circle is drawn at 124 by 62, losing 31 on the left and 31 on the right.
      const QSizeF cover = QSizeF(picture_.size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
      p.drawImage(QRectF(r.center() - QPointF(cover.width() / 2, cover.height() / 2), cover), picture_);
      return;
    }
    p.setPen(QPen(AppTheme::colors().accent, 1.5, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r);
    LumoIcon::paint(p, QRectF(20, 20, 24, 24), LumoGlyph::cameraFrame, AppTheme::colors().accent, 24);
  }
  // Acts on release inside the button, so a press can be dropped by sliding off before letting go.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (enabledTap_ && onTap_ && rect().contains(e->position().toPoint())) onTap_();
  }

 private:
  std::function<void()> onTap_;
  QImage picture_;
  bool enabledTap_ = true;
};

// Holds one draft group. A failed create() keeps the id, name, members and photo, so the next
// press sends the draft again. The three coroutines can outlive the widget: after a co_await, go
// through `self` and test it first, not `this`.
class NewChannelSheet : public QWidget {
 public:
  NewChannelSheet(pobi::ProviderContainer& container) : container_(container), id_(newUuid()) {
    setObjectName(QStringLiteral("chat-channel-sheet"));
    const AppLocalizations& t = uiTexts(this);
    // Captured by the tap callbacks instead of `this`: it turns null when the sheet is destroyed,
    // and a late callback then does nothing.
    QPointer<NewChannelSheet> self(this);
    auto* head = new QWidget;
    auto* hh = new QHBoxLayout(head);
    hh->setContentsMargins(0, 0, 0, 0);
    hh->setSpacing(14);
    photoButton_ = new GroupPhotoButton([self] { if (self) (void)self->pickPhoto(); });
    hh->addWidget(photoButton_, 0, Qt::AlignBottom);
    auto* nameBox = new QWidget;
    hh->addWidget(nameBox, 1);
    auto* nv = new QVBoxLayout(nameBox);
    nv->setContentsMargins(0, 0, 0, 0);
    nv->setSpacing(6);
    nv->addWidget(new StyledText(t.chatChannelName(), [] { return AppType::style(600, 13, AppTheme::colors().muted); }));
    name_ = new GlassTextBox({.hint = &AppLocalizations::chatChannelNameHint,
                              .autofocus = true,
                              .prefix = QStringLiteral("#"),
                              .fieldKey = QStringLiteral("chat-channel-name")});
    connect(name_, &GlassEntry::edited, this, [this] { refresh(); });
    nv->addWidget(name_);
    // Stays empty until refresh() fills it. The row inside is replaced each time, while this
    // holder keeps its place in the sheet.
    members_ = new QWidget;
    new QVBoxLayout(members_);
    members_->layout()->setContentsMargins(0, 0, 0, 0);
    hint_ = new StyledText(QString(), [] { return AppType::style(400, 13, AppTheme::colors().faint); });
    hint_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    create_ = new GlassSheetButton({.label = t.chatCreateChannel(), .primary = true, .key = QStringLiteral("chat-channel-create")});
    auto* foot = new QWidget;
    auto* fv = new QVBoxLayout(foot);
    fv->setContentsMargins(0, 0, 0, 0);
    fv->setSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* cancel = new GlassSheetButton({.label = t.commonCancel(),
                                         .onPressed = [self] { if (self) popSheet(self); },
                                         .key = QStringLiteral("chat-channel-cancel")});
    // The hint may take two lines; the buttons keep their height.
    cancel->setFixedHeight(GlassSheetButton::kHeight);
    create_->setFixedHeight(GlassSheetButton::kHeight);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(create_, 1);
    fv->addLayout(buttons);
    fv->addWidget(hint_);
    auto* sheet = new GlassFullSheet({.header = new GlassSheetHeader({.title = t.chatNewChannel(),
                                                                      .eyebrow = t.chatNewChatEyebrow(),
                                                                      .closeKey = QStringLiteral("chat-channel-close")}),
                                      .children = {head, members_},
                                      .foot = foot});
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(sheet);
    // Has to come after name_, members_, hint_ and create_ are made, since refresh() uses them
    // without a null check.
    refresh();
  }

 private:
  // Brings the widgets in line with the state. Call it after changing picked_ or busy_, as nothing
  // else redraws the member row or the hint.
  void refresh() {
    const AppLocalizations& t = uiTexts(this);
    QPointer<NewChannelSheet> self(this);
    QLayout* box = members_->layout();
    // takeAt() gives up ownership of the layout item, so it is deleted here. The row widget goes
    // through deleteLater() and stays valid until control is back in the event loop, even if one
    // of its own callbacks is still running.
    while (QLayoutItem* item = box->takeAt(0)) {
      if (item->widget()) item->widget()->deleteLater();
      delete item;
    }
    // The creator counts as a member without being in picked_, so two picked people show as 3.
    const QString value = picked_.isEmpty() ? t.chatMembersJustYou() : t.chatMembersCount(int(picked_.size()) + 1);
    box->addWidget(new GlassPanel(new GlassDoorRow({.glyph = LumoGlyph::peopleGroup,
                                                    .title = t.chatChannelMembers(),
                                                    .value = value,
                                                    .valueSet = !picked_.isEmpty(),
                                                    .onTap = [self] { if (self) (void)self->pickMembers(); },
                                                    .tapKey = QStringLiteral("chat-channel-members")})));
    const bool named = !channelNameToSend(name_->text()).isEmpty();
    const bool can = !busy_ && named && !picked_.isEmpty();
    if (photoButton_) photoButton_->setEnabledTap(!busy_);
    // create() is attached only when it may run. While busy, unnamed or without another member the
    // callback is empty, which also keeps a second press from starting a second create.
    create_->setOptions({.label = t.chatCreateChannel(),
                         .onPressed = can ? std::function<void()>([self] { if (self) (void)self->create(); })
                                          : std::function<void()>(),
                         .primary = true,
                         .busy = busy_ ? std::optional(BusyVerb::save) : std::nullopt,
                         .key = QStringLiteral("chat-channel-create")});
    // One hint at a time, members before the name: with both lacking, only the member hint shows.
    // The object name changes along with the text.
    if (picked_.isEmpty()) {
      hint_->setText(t.chatNewGroupNeedsMember());
      hint_->setObjectName(QStringLiteral("chat-channel-needs-member"));
    } else if (!named) {
      hint_->setText(t.chatGroupNameRequired());
      hint_->setObjectName(QStringLiteral("new-group-name-needed"));
    } else {
      hint_->setText(QString());
      hint_->setObjectName(QString());
    }
    // A hidden label takes no room in the layout, so no blank line stays below the buttons.
    hint_->setVisible(!hint_->text().isEmpty());
  }

  QCoro::Task<void> pickPhoto() {
    // create() copies photo_ when it starts, so a photo picked while it runs would not be sent.
    if (busy_) co_return;
    QPointer<NewChannelSheet> self(this);
    // A picker set in AccountParts takes the place of the file picker.
    const auto& pick = AccountParts::instance().pickPhoto;
    auto picking = pick ? pick(this) : pickPhotoFile(this);
    const std::optional<PickedPhoto> picked = co_await std::move(picking);
    // Cancelling keeps the photo chosen before, and a destroyed sheet ends the coroutine before
    // any field is touched.
    if (!picked || !self) co_return;
    self->photo_ = *picked;
    // The button shows the poster when the pick has one, else the bytes themselves; photo_ keeps
    // the whole pick for the upload.
    self->photoButton_->setPhoto(picked->posterBytes.value_or(picked->bytes));
  }

  QCoro::Task<void> pickMembers() {
    if (picking_) co_return;
    // Set before the picker opens and cleared once it answers, so a double tap opens one picker.
    picking_ = true;
    QPointer<NewChannelSheet> self(this);
    const AppLocalizations& t = uiTexts(this);
    const auto loaded = container_.read(profileProvider);
    const ProfileValue* me = loaded.valueOrNull();
    SheetReader reader{container_};
    std::vector<Profile> candidates;
    // The member's own profile is left out of the choice, which is why refresh() adds one to the
    // count.
    for (const Profile& p : orgProfilesNow(reader).values())
      if (p.active() && !(me && *me && p.id() == (**me).id())) candidates.push_back(p);
    // People picked earlier come up already selected, so a second visit edits the choice instead
    // of starting over.
    QSet<QString> selected;
    for (const Profile& p : picked_) selected.insert(p.id());
    const QString someone = t.commonSomeone();
    auto asking = showGlassPeoplePicker(this, t.chatNewChannel(),
                                        [someone](const Profile& p) { return p.displayName(someone); }, candidates,
                                        selected, t.chatChannelPickMembers());
    const std::optional<QStringList> ids = co_await std::move(asking);
    if (!self) co_return;
    self->picking_ = false;
    // Closing the picker gives none and keeps the old choice; an empty list is an answer and
    // clears it.
    if (!ids) co_return;
    self->picked_.clear();
    // Rebuilt from the candidates, so picked_ follows their order, not the order of tapping, and
    // an id that matches no candidate is dropped.
    for (const Profile& p : candidates)
      if (ids->contains(p.id())) self->picked_.append(p);
    self->refresh();
  }

  QCoro::Task<void> create() {
    QPointer<NewChannelSheet> self(this);
    const AppLocalizations& t = uiTexts(this);
    const auto loaded = container_.read(profileProvider);
    const ProfileValue* me = loaded.valueOrNull();
    const QString name = channelNameToSend(name_->text());
    if (!me || !*me || name.isEmpty()) co_return;
    // Goes up before the first wait and comes down only on failure; after a success the sheet
    // closes instead.
    busy_ = true;
    refresh();
    QStringList ids;
    for (const Profile& p : picked_) ids << p.id();
    // After the waits the container is reached through this local pointer, since the container_
    // member goes away with the sheet.
    pobi::ProviderContainer* c = &container_;
    // Copied now: the sheet may be gone when the create answers.
    const std::optional<PickedPhoto> photo = photo_;
    const QString orgId = (**me).orgId();
    try {
      const auto repo = c->read(chatRepositoryProvider);
      auto creating = repo->createChannel(id_, ids, name);
      const ChatChannel channel = co_await std::move(creating);
      if (photo) {
        // The group stands without its photo when the upload fails.
        try {
          auto setting = repo->setGroupPhoto(channel.id, orgId, *photo, std::nullopt);
          (void)co_await std::move(setting);
        } catch (...) {
          // Caught here and not below: the outer handler would put the sheet back for another try
          // although the group already exists.
          CrashReporting::report(QStringLiteral("chat new group photo"), std::current_exception());
          if (self) AppFeedback::error(self, t.chatNewGroupPhotoFailed());
        }
      }
      // Needs no sheet, so the chat data is invalidated even when the member has closed it
      // meanwhile.
      invalidateChatIn(*c, true);
      AppHaptics::commit();
      // Gives the channel to the task waiting in showNewChannelSheet(). With the sheet already
      // gone there is nothing to pop.
      if (self) popSheet(self, QVariant::fromValue(channel));
    } catch (...) {
      if (!self) co_return;
      // refresh() must follow, as it attaches create() to the button again and lets the photo
      // button take taps.
      self->busy_ = false;
      self->refresh();
      AppFeedback::error(self, t.chatCreateFailed());
    }
  }

  // Borrowed: it must outlive the sheet and also a create() still waiting after the sheet has
  // closed.
  pobi::ProviderContainer& container_;
  QString id_;
  GlassTextBox* name_;
  QWidget* members_;
  StyledText* hint_;
  GlassSheetButton* create_;
  QList<Profile> picked_;
  std::optional<PickedPhoto> photo_;
  GroupPhotoButton* photoButton_ = nullptr;
  bool busy_ = false;
  bool picking_ = false;
};

}  // namespace

QCoro::Task<std::optional<ChatChannel>> showNewChannelSheet(QWidget* context, pobi::ProviderContainer& container) {
  auto showing = showLiquidGlassSheet<ChatChannel>(context, new NewChannelSheet(container));
  co_return co_await std::move(showing);
}

}  // namespace app
