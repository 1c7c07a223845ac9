/*
 * Shows the first unread announcement that fits the user's organisation as a card that opens the
 * announcements or marks the post as read. AnnouncementBanner watches the unread list and the
 * profile, and render() keeps, swaps or drops the card as they change. BannerCard marks its post
 * seen soon after it is made; its gotIt() hides the card first, then writes, and brings it back
 * only on a failure other than a refusal. The card can be destroyed while that write is pending,
 * so code after the wait reaches it through a QPointer.
 */
#include "app/features/announcements/ui/announcement_banner.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/announcements/data/announcement_repository.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/behaviour/shown_when_placed.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/util/failure_reason.h"
#include "app/features/announcements/ui/announcements_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/errors.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr double kRadius = 20;

// True only for PostgreSQL's insufficient-privilege code, 42501. The pointer must hold an
// exception, since rethrowing a null one is undefined; gotIt() tests for that first.
bool refusedAccess(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const pobi::PostgrestException& p) {
    return p.code == QStringLiteral("42501");
  } catch (...) {
    return false;
  }
}

class Tile : public QWidget {
 public:
  Tile() { setFixedSize(40, 40); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    fillRounded(p, QRectF(rect()), 12, AppTheme::colors().warmWell);
    LumoIcon::paint(p, QRectF(10, 10, 20, 20), LumoGlyph::megaphone, AppTheme::colors().deepBrass, 20, {},
                    layoutDirection());
  }
};

class Face : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, the 1-wide outline centred on this edge covers whole pixels and isn't cut
    // off by the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    fillRounded(p, r, kRadius, AppTheme::colors().surface);
    strokeRounded(p, r, kRadius, AppTheme::colors().hairline, 1);
  }
};

class BannerCard : public QWidget {
 public:
  BannerCard(pobi::ProviderContainer& providers, Announcement a, bool profileKnown)
      : providers_(providers), a_(std::move(a)), profileKnown_(profileKnown) {
    setObjectName(QStringLiteral("announcement_banner_card"));
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 14);
    build();
    QPointer<BannerCard> self(this);
    // Waits for the event loop, so the constructor and the render() that called it finish before
    // the post is marked seen. This happens once per card, not on each build().
    QTimer::singleShot(0, this, [self] {
      if (self) markAnnouncementSeen(self->providers_, self->a_);
    });
  }

  void setProfileKnown(bool known) {
    if (known == profileKnown_) return;
    profileKnown_ = known;
    build();
  }

 private:
  // Remakes the whole content from a_, busy_, hidden_ and profileKnown_, so a change to one of
  // those shows only after another call.
  void build() {
    while (QLayoutItem* item = outer_->takeAt(0)) {
      // gotIt() calls build() from within the button's own tap, so the old widgets are deleted
      // later rather than under the running handler.
      if (QWidget* w = item->widget()) w->hide(), w->deleteLater();
      delete item;
    }
    setShownWhenPlaced(this, !hidden_);
    if (hidden_) return;
    const AppLocalizations& t = uiTexts(this);
    auto* face = new Face;
    auto* h = new QHBoxLayout(face);
    h->setContentsMargins(14, 12, 12, 12);
    h->setSpacing(12);
    h->addWidget(new Tile, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* eyebrow = new StyledText(t.announceEyebrow(), [] { return AppType::style(700, 11, AppTheme::colors().deepBrass); });
    texts->addWidget(eyebrow);
    auto* title = new StyledText(a_.title, [] { return AppType::style(700, 16, AppTheme::colors().inkText); });
    title->setMaxLines(1);
    texts->addWidget(title);
    const QString body = a_.body.trimmed();
    // Only the first line of the body is shown: "Hi", a line break and "More" give "Hi". Trimming
    // beforehand keeps a leading blank line from leaving this empty.
    auto* line = new StyledText(body.isEmpty() ? t.homeAnnouncementKicker() : body.section(QLatin1Char('\n'), 0, 0),
                                [] { return AppType::style(400, 14, AppTheme::colors().muted); });
    line->setMaxLines(1);
    texts->addWidget(line);
    h->addLayout(texts, 1);
    QPointer<BannerCard> self(this);
    // The button has no tap during a write, which stops a second one, nor before the profile is
    // known, when gotIt() would return without writing.
    auto* got = new InkPillButton({.glyph = LumoGlyph::tickBold,
                                   .label = t.announceGotIt(),
                                   .onTap = busy_ || !profileKnown_ ? std::function<void()>()
                                                                    : [self] { if (self) (void)self->gotIt(); },
                                   .height = 44,
                                   .busy = busy_});
    got->setObjectName(QStringLiteral("announce-banner-got-it"));
    h->addWidget(got, 0, Qt::AlignVCenter);
    auto* press = new PressFeedback(face, PressKind::card);
    press->setObjectName(QStringLiteral("announce-banner-open"));
    press->setBorderRadius(kRadius);
    press->setAccessibleName(t.announceEyebrow() + QStringLiteral(", ") + a_.title);
    press->setOnTap([self] { if (self) (void)openAnnouncements(self); });
    ShadowUnderlay::castSoft(press, kRadius, {{AppTheme::alpha(AppTheme::colors().shadeBrown, 0.06), {0, 3}, 14, 0}});
    outer_->addWidget(press);
  }

  QCoro::Task<void> gotIt() {
    QPointer<BannerCard> self(this);
    const std::shared_ptr<const AppLocalizations> texts = AppLocalizations::current();
    const auto me = providers_.read(profileProvider);
    // Null both when the profile has no value yet and when the value says there is none.
    const Profile* profile = me.valueOrNull() && *me.valueOrNull() ? &**me.valueOrNull() : nullptr;
    if (!profile) co_return;
    // A post with no organisation of its own is marked read under the reader's.
    const QString org = a_.orgId.value_or(profile->orgId());
    busy_ = true;
    // Set before the write, so the card goes away on the tap instead of after the reply.
    hidden_ = true;
    build();
    AppHaptics::commit();
    const AnnouncementRepository repo = providers_.read(announcementRepositoryProvider);
    // Kept as a local because the member can't be read once the card is destroyed; the container
    // itself must outlive the write.
    pobi::ProviderContainer* c = &providers_;
    std::exception_ptr failure;
    try {
      auto writing = repo.markRead(a_.id, org);
      co_await std::move(writing);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure || refusedAccess(failure)) {
      // A refusal means there is nothing left to acknowledge: the banner stays away.
      if (self) invalidateAnnouncements(self);
      else invalidateAnnouncementsIn(*c);
    } else if (self) {
      // Undone before the build() at the end, which then shows the card again with its button
      // working. After a success or a refusal hidden_ stays true and that build() leaves the card
      // empty.
      self->hidden_ = false;
      AppHaptics::failure();
      AppFeedback::error(self, texts->commonCouldNotSave(failureReason(*texts, failure)));
    }
    if (!self) co_return;
    self->busy_ = false;
    self->build();
  }

  pobi::ProviderContainer& providers_;
  Announcement a_;
  bool profileKnown_;
  bool busy_ = false;
  bool hidden_ = false;
  QVBoxLayout* outer_;
};

}  // namespace

AnnouncementBanner::AnnouncementBanner(pobi::ProviderContainer& providers, QWidget* parent)
    : QWidget(parent), providers_(providers) {
  setObjectName(QStringLiteral("announcement-banner"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  // render() uses both the layout and watch_, so the first run has to come after both are set.
  watch_->rebuildNow();
}

void AnnouncementBanner::render() {
  const auto unread = watch_->watch(unreadAnnouncementsProvider);
  const auto me = watch_->watch(profileProvider);
  const Profile* profile = me.valueOrNull() && *me.valueOrNull() ? &**me.valueOrNull() : nullptr;
  std::optional<Announcement> first;
  // An error counts as having no list, so it takes the card away.
  if (const QList<Announcement>* list = unread.hasError() ? nullptr : unread.valueOrNull()) {
    // The first post that passes wins. Posts without an organisation pass, and so does every post
    // while the profile or its organisation is unknown.
    for (const Announcement& a : *list) {
      // Another organisation's posts wait for that organisation.
      if (a.orgId && profile && !profile->orgId().isEmpty() && *a.orgId != profile->orgId()) continue;
      first = a;
      break;
    }
  }
  const QString id = first ? first->id : QString();
  // The same post keeps its card, so a pending gotIt() and the hidden state survive a refresh; a
  // new card would show the post again. The cast holds because this method puts only a BannerCard
  // in card_.
  if (id == shownId_ && card_) {
    static_cast<BannerCard*>(card_)->setProfileKnown(profile != nullptr);
    return;
  }
  if (card_) {
    layout()->removeWidget(card_);
    card_->hide();
    card_->deleteLater();
    card_ = nullptr;
  }
  shownId_ = id;
  // With no post to show, the banner itself is hidden as well as its card.
  setShownWhenPlaced(this, first.has_value());
  if (!first) return;
  card_ = new BannerCard(providers_, *first, profile != nullptr);
  layout()->addWidget(card_);
}

}  // namespace app
