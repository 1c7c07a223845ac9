#include "app/features/chat/ui/new_channel_sheet.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/pickers/glass_list_pickers.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/ui/text/ui_texts.h"
#include "app/core/util/uuid.h"
#include "app/features/chat/data/chat_providers.h"
#include "app/features/timeclock/data/timeclock_providers.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

Q_DECLARE_METATYPE(app::ChatChannel)

namespace app {

QString channelNameToSend(const QString& typed) {
  QString name = typed.trimmed();
  if (name.startsWith(QLatin1Char('#'))) name = name.mid(1);
  return name.trimmed();
}

namespace {

// The container read once, as a watcher without a dependency.
struct SheetReader {
  pobi::ProviderContainer& c;
  template <typename P>
  typename P::Value watch(const P& p) {
    return c.read(p);
  }
};

class NewChannelSheet : public QWidget {
 public:
  NewChannelSheet(pobi::ProviderContainer& container) : container_(container), id_(newUuid()) {
    setObjectName(QStringLiteral("chat-channel-sheet"));
    const AppLocalizations& t = uiTexts(this);
    QPointer<NewChannelSheet> self(this);
    auto* nameBox = new QWidget;
    auto* nv = new QVBoxLayout(nameBox);
    nv->setContentsMargins(0, 0, 0, 0);
    nv->setSpacing(6);
    nv->addWidget(new StyledText(t.chatChannelName(), [] { return AppType::style(600, 13, AppTheme::colors().muted); }));
    name_ = new GlassTextBox({.hint = t.chatChannelNameHint(),
                              .autofocus = true,
                              .prefix = QStringLiteral("#"),
                              .fieldKey = QStringLiteral("chat-channel-name")});
    connect(name_, &GlassEntry::edited, this, [this] { refresh(); });
    nv->addWidget(name_);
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
    buttons->addWidget(cancel, 1);
    buttons->addWidget(create_, 1);
    fv->addLayout(buttons);
    fv->addWidget(hint_);
    auto* sheet = new GlassFullSheet({.header = new GlassSheetHeader({.title = t.chatNewChannel(),
                                                                      .eyebrow = t.chatNewChatEyebrow(),
                                                                      .closeKey = QStringLiteral("chat-channel-close")}),
                                      .children = {nameBox, members_},
                                      .foot = foot});
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(sheet);
    refresh();
  }

 private:
  void refresh() {
    const AppLocalizations& t = uiTexts(this);
    QPointer<NewChannelSheet> self(this);
    QLayout* box = members_->layout();
    while (QLayoutItem* item = box->takeAt(0)) {
      if (item->widget()) item->widget()->deleteLater();
      delete item;
    }
    const QString value = picked_.isEmpty() ? t.chatMembersJustYou() : t.chatMembersCount(int(picked_.size()) + 1);
    box->addWidget(new GlassPanel(new GlassDoorRow({.glyph = LumoGlyph::peopleGroup,
                                                    .title = t.chatChannelMembers(),
                                                    .value = value,
                                                    .valueSet = !picked_.isEmpty(),
                                                    .onTap = [self] { if (self) (void)self->pickMembers(); },
                                                    .tapKey = QStringLiteral("chat-channel-members")})));
    const bool named = !channelNameToSend(name_->text()).isEmpty();
    const bool can = !busy_ && named && !picked_.isEmpty();
    create_->setOptions({.label = t.chatCreateChannel(),
                         .onPressed = can ? std::function<void()>([self] { if (self) (void)self->create(); })
                                          : std::function<void()>(),
                         .primary = true,
                         .busy = busy_ ? std::optional(BusyVerb::save) : std::nullopt,
                         .key = QStringLiteral("chat-channel-create")});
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
    hint_->setVisible(!hint_->text().isEmpty());
  }

  QCoro::Task<void> pickMembers() {
    if (picking_) co_return;
    picking_ = true;
    QPointer<NewChannelSheet> self(this);
    const AppLocalizations& t = uiTexts(this);
    const auto loaded = container_.read(profileProvider);
    const ProfileValue* me = loaded.valueOrNull();
    SheetReader reader{container_};
    std::vector<Profile> candidates;
    for (const Profile& p : orgProfilesNow(reader).values())
      if (p.active() && !(me && *me && p.id() == (**me).id())) candidates.push_back(p);
    QSet<QString> selected;
    for (const Profile& p : picked_) selected.insert(p.id());
    const QString someone = t.commonSomeone();
    auto asking = showGlassPeoplePicker(this, t.chatNewChannel(),
                                        [someone](const Profile& p) { return p.displayName(someone); }, candidates,
                                        selected, t.chatChannelPickMembers());
    const std::optional<QStringList> ids = co_await std::move(asking);
    if (!self) co_return;
    self->picking_ = false;
    if (!ids) co_return;
    self->picked_.clear();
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
    busy_ = true;
    refresh();
    QStringList ids;
    for (const Profile& p : picked_) ids << p.id();
    pobi::ProviderContainer* c = &container_;
    try {
      const auto repo = c->read(chatRepositoryProvider);
      auto creating = repo->createChannel(id_, ids, name);
      const ChatChannel channel = co_await std::move(creating);
      invalidateChatIn(*c, true);
      AppHaptics::commit();
      if (self) popSheet(self, QVariant::fromValue(channel));
    } catch (...) {
      if (!self) co_return;
      self->busy_ = false;
      self->refresh();
      AppFeedback::error(self, t.chatCreateFailed());
    }
  }

  pobi::ProviderContainer& container_;
  QString id_;
  GlassTextBox* name_;
  QWidget* members_;
  StyledText* hint_;
  GlassSheetButton* create_;
  QList<Profile> picked_;
  bool busy_ = false;
  bool picking_ = false;
};

}  // namespace

QCoro::Task<std::optional<ChatChannel>> showNewChannelSheet(QWidget* context, pobi::ProviderContainer& container) {
  auto showing = showLiquidGlassSheet<ChatChannel>(context, new NewChannelSheet(container));
  co_return co_await std::move(showing);
}

}  // namespace app
