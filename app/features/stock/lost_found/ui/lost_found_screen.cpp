/*
 * Shows the lost and found list with its search and two tabs, the cards in it, and the detail
 * sheet of one item. Data comes from lostFoundItemsProvider: render() watches it, lays the local
 * changes over what was fetched, then filters, sorts and swaps in a new body. A tap on a card
 * opens the sheet, which closes with a LostFoundAction, and open() turns that into a write or the
 * edit form. A write changes overrides_ or removing_ and redraws first, then calls the repository;
 * success rereads the list and failure takes the local change back. The free functions build the
 * wording, the search match and the rule for the kept-until line.
 */
#include "app/features/stock/lost_found/ui/lost_found_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/util/bidi_isolate.h"
#include "app/core/widgets/scheduling/schedule_pieces.h"
#include "app/core/ui/media/media_thumbs.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/behaviour/small_rules.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/segment_track.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/media/open_media.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/features/stock/lost_found/data/lost_found_repository.h"
#include "app/features/stock/lost_found/ui/lost_found_form_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/device/device.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// An uncollected item gets its kept-until line once fewer than this many whole days are left.
constexpr qint64 kKeptLineDays = 14;
constexpr qint64 kMicrosPerDay = 86'400'000'000;

// Turns a moment into a day on the organisation's clock, not the device's, so two devices in
// different time zones print the same day for one item.
QString orgDay(const AppLocalizations& t, const pobi::Instant& at) {
  return formatWallPattern(OrgClock::local(at), QStringLiteral("EEE d MMM"), t.localeName());
}

// A name that is missing and one that is present but empty are treated alike: both give the
// former-member text.
QString nameOr(const AppLocalizations& t, const std::optional<QString>& name) {
  return name && !name->isEmpty() ? *name : t.taskFormerMember();
}

QWidget* greyLine(const QString& text, const QString& key = {}, bool brass = false) {
  auto* line = new StyledText(text, [brass] {
    return brass ? AppType::style(600, 13, AppTheme::colors().deepBrass) : AppType::style(500, 13, AppTheme::colors().muted);
  });
  // Without a key the line keeps an empty object name.
  if (!key.isEmpty()) line->setObjectName(key);
  return line;
}

// The warm tile of an item without a photo.
class TagTile : public QWidget {
 public:
  explicit TagTile(double side) {
    setFixedSize(int(side), int(side));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new LumoIcon(LumoGlyph::tag, 20, AppTheme::colors().deepBrass), 0, Qt::AlignCenter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The colour is read on each paint, so a repaint after a theme change picks up the new one.
    p.setBrush(AppTheme::colors().warmWell);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
  }
};

// Holds `link` as a photo link of its item, for the viewer.
LinkFunction linkOf(pobi::ProviderContainer* c, QString path) {
  // The repository is read when the link is asked for, not when this function is built. The
  // container is held as a bare pointer and has to outlive the returned function.
  return [c, path]() -> QCoro::Task<QString> {
    const LostFoundRepository repo = c->read(lostFoundRepositoryProvider);
    co_return co_await repo.signedUrl(path);
  };
}

// Takes the item by value, so the coroutine has its own copy while the viewer is open, even if the
// sheet that started it closes.
QCoro::Task<void> openPhoto(QPointer<QWidget> from, pobi::ProviderContainer* c, LostFoundItem item) {
  // photoPath wins over photoThumbPath; with neither set the path is empty and no viewer opens.
  const QString path = item.photoPath.value_or(item.photoThumbPath.value_or(QString()));
  if (!from || path.isEmpty()) co_return;
  auto viewing = showPhotoViewer(from, item.name, linkOf(c, path), path);
  co_await std::move(viewing);
}

// The sheet for one item. It writes nothing itself: edit, delete and the collected button close it
// with the int of a LostFoundAction, and whoever opened it carries that out. Opening the photo or
// the link leaves it open.
class DetailSheet : public QWidget {
 public:
  DetailSheet(pobi::ProviderContainer& container, LostFoundItem item) : container_(container), item_(std::move(item)) {
    setObjectName(QStringLiteral("lf-detail"));
    const AppLocalizations& t = uiTexts(this);
    QPointer<DetailSheet> self(this);
    std::vector<QWidget*> children;
    if (const std::optional<QString> path = item_.shownPhotoPath()) {
      pobi::ProviderContainer* c = &container_;
      const QString p = *path;
      // The watch is made before the thumbnail, so thumb_ is still null here and the callback
      // checks for it. The first run is the rebuildNow() below, when the thumbnail is in place.
      watch_ = new pobi::WatchScope(this, container_, [self, p] {
        if (self && self->thumb_) self->thumb_->setInputs(self->thumbInputs(p));
      });
      thumb_ = new MediaThumb(thumbInputs(p));
      auto* photo = new QWidget;
      auto* h = new QHBoxLayout(photo);
      h->setContentsMargins(0, 0, 0, 4);
      auto* press = new PressFeedback(thumb_, PressKind::pill);
      press->setObjectName(QStringLiteral("lf-detail-photo"));
      press->setBorderRadius(14);
      press->setOnTap([self, c] { if (self) (void)openPhoto(self.data(), c, self->item_); });
      h->addWidget(press);
      h->addStretch(1);
      children.push_back(photo);
      watch_->rebuildNow();
    }
    if (item_.description && !item_.description->isEmpty()) {
      auto* desc = new StyledText(*item_.description, [] { return AppType::style(400, 15, AppTheme::colors().inkText); });
      desc->setObjectName(QStringLiteral("lf-detail-desc"));
      children.push_back(desc);
    }
    std::vector<QWidget*> rows;
    rows.push_back(new FrameRow({.title = t.lostFoundFoundAt(), .line = item_.foundPlaceName}));
    rows.push_back(new FrameRow({.title = t.lostFoundDateFound(), .line = lostFoundDay(t, item_.foundOn)}));
    // The row can be tapped only when the kind is link and there is a link to open. A link item
    // with an empty link falls through to the plain row below, which shows the place name, or a
    // blank line if there is none.
    if (item_.leftKind == LeftKind::link && item_.leftLink && !item_.leftLink->isEmpty()) {
      rows.push_back(new FrameRow({.title = t.lostFoundLeftAt(),
                                   .line = t.lostFoundLeftLink(),
                                   .trailing = new LumoIcon(LumoGlyph::chevronNext, 16, AppTheme::colors().faint),
                                   .onTap = [self] { if (self) self->openLink(); },
                                   .key = QStringLiteral("lf-open-link")}));
    } else {
      rows.push_back(new FrameRow({.title = t.lostFoundLeftAt(), .line = item_.leftPlaceName.value_or(QString())}));
    }
    rows.push_back(new FrameRow({.title = lostFoundLoggedLine(t, item_)}));
    // An uncollected item has no collector or day to name, so the row is left out.
    if (item_.collected()) rows.push_back(new FrameRow({.title = lostFoundCollectedLine(t, item_)}));
    // The row's own title is always ink; this line is brass.
    auto* kept = new QWidget;
    kept->setObjectName(QStringLiteral("lf-detail-kept"));
    auto* kv = new QVBoxLayout(kept);
    kv->setContentsMargins(16, 14, 16, 14);
    kv->addWidget(new StyledText(lostFoundKeptLine(t, item_),
                                 [] { return AppType::style(600, 15, AppTheme::colors().deepBrass); }));
    rows.push_back(kept);
    children.push_back(new FrameListCard({.rows = rows}));

    auto* buttons = new QWidget;
    auto* bh = new QHBoxLayout(buttons);
    bh->setContentsMargins(0, 0, 0, 0);
    bh->setSpacing(10);
    // The two buttons share the width equally through the stretch of 1. Edit closes the sheet at
    // once, while delete asks first and closes it only after a yes.
    bh->addWidget(new GlassSheetButton({.label = t.commonEdit(),
                                        .onPressed = [self] { if (self) popSheet(self, QVariant(int(LostFoundAction::edit))); },
                                        .glyph = LumoGlyph::pencil,
                                        .key = QStringLiteral("lf-edit")}),
                  1);
    bh->addWidget(new GlassSheetButton({.label = t.commonDelete(),
                                        .onPressed = [self] { if (self) (void)self->askDelete(); },
                                        .danger = true,
                                        .glyph = LumoGlyph::trash,
                                        .key = QStringLiteral("lf-delete")}),
                  1);
    children.push_back(buttons);

    // Read once, so label, action and emphasis agree: a waiting item gets the primary button that
    // marks it collected, a collected one the quieter button that undoes it.
    const bool collected = item_.collected();
    auto* main = new GlassSheetButton(
        {.label = collected ? t.lostFoundMarkNotCollected() : t.lostFoundMarkCollected(),
         .onPressed = [self, collected] {
           if (self)
             popSheet(self, QVariant(int(collected ? LostFoundAction::notCollected : LostFoundAction::collected)));
         },
         .primary = !collected,
         .glyph = LumoGlyph::tickLight,
         .key = QStringLiteral("lf-collected")});
    auto* sheet = new GlassFullSheet({.header = new GlassSheetHeader({.title = item_.name,
                                                                      .eyebrow = lostFoundCategoryLabel(t, item_.category),
                                                                      .closeKey = QStringLiteral("lf-detail-close")}),
                                      .children = children,
                                      .foot = main});
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(sheet);
  }

 private:
  // Used for the first build and again by the watch, so both give the thumbnail the same size and
  // link provider for a path.
  MediaThumb::Inputs thumbInputs(const QString& path) {
    return {.storagePath = path,
            .linkProvider = lostFoundPhotoUrlProvider(path),
            .container = &container_,
            .width = 160,
            .cornerRadius = 14};
  }

  // A no leaves the sheet open with nothing changed. The sheet can be gone by the time the answer
  // comes, so after the await it is reached through `self`, not `this`.
  QCoro::Task<void> askDelete() {
    QPointer<DetailSheet> self(this);
    const AppLocalizations& t = uiTexts(this);
    auto asking = showSheetConfirm(this, {.title = t.lostFoundDeleteTitle(),
                                          .message = t.lostFoundDeleteBody(),
                                          .confirmLabel = t.commonDelete(),
                                          .danger = true,
                                          .glyph = LumoGlyph::trash});
    const bool confirmed = co_await std::move(asking);
    if (confirmed && self) popSheet(self, QVariant(int(LostFoundAction::remove)));
  }

  // Ends in the error message on each path that does not open the link: no link, one that strict
  // parsing rejects, one without a scheme, a refusal by the device, or an exception.
  void openLink() {
    bool opened = false;
    const QUrl url(item_.leftLink.value_or(QString()), QUrl::StrictMode);
    // Text without a scheme can still parse as a valid relative URL, so validity alone is not
    // enough to hand it to the device.
    if (url.isValid() && !url.scheme().isEmpty()) {
      try {
        opened = pobi::Device::instance().links().open(url);
      } catch (...) {
        opened = false;
      }
    }
    if (!opened) AppFeedback::error(this, uiTexts(this).lostFoundLinkFailed());
  }

  pobi::ProviderContainer& container_;
  LostFoundItem item_;
  MediaThumb* thumb_ = nullptr;
  pobi::WatchScope* watch_ = nullptr;
};

}  // namespace

// The found-on date has no time or zone, so it is formatted as it stands. Passing it through
// OrgClock as orgDay() does would need a moment, and could shift the day.
QString lostFoundDay(const AppLocalizations& t, QDate date) {
  return formatWallPattern(WallTime(date), QStringLiteral("EEE d MMM"), t.localeName());
}

QString lostFoundLoggedLine(const AppLocalizations& t, const LostFoundItem& item) {
  // The name and the day each keep their own direction: a Latin name beside an Arabic date would
  // take the day's number into its run.
  const QString l = t.localeName();
  return t.lostFoundLoggedBy(isolatedRun(l, nameOr(t, item.loggedByName)), isolatedRun(l, orgDay(t, item.createdAt)));
}

QString lostFoundCollectedLine(const AppLocalizations& t, const LostFoundItem& item) {
  const QString l = t.localeName();
  // A missing collection time leaves the day blank instead of failing; a missing collector gets
  // the former-member text.
  return t.lostFoundCollectedLine(isolatedRun(l, nameOr(t, item.collectedByName)),
                                  item.collectedAt ? isolatedRun(l, orgDay(t, *item.collectedAt)) : QString());
}

QString lostFoundKeptLine(const AppLocalizations& t, const LostFoundItem& item) {
  return t.lostFoundKeptUntil(orgDay(t, item.keepUntil));
}

// Decides whether a card shows its kept-until line. Collected items do at once, whatever the date.
// For the others the division drops the part day: 13 days and 23 hours left gives 13 and shows the
// line, exactly 14 days gives 14 and hides it. A date already past gives zero or less, so an
// overdue item shows it too.
bool lostFoundShowsKept(const LostFoundItem& item, const pobi::Instant& now) {
  if (item.collected()) return true;
  const qint64 days = (item.keepUntil.epochMicros() - now.epochMicros()) / kMicrosPerDay;
  return days < kKeptLineDays;
}

// The trimmed query is looked for as one piece, ignoring case: "blue bag" matches "Dark blue bag"
// but not "bag, blue". A blank query matches every item. The category is matched by its label in
// the current language, so the same word can find different items after a language change. The
// link and the collector's name are not searched.
bool lostFoundMatches(const AppLocalizations& t, const LostFoundItem& item, const QString& query) {
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return true;
  for (const QString& field : {item.name, item.description.value_or(QString()), item.foundPlaceName,
                               item.leftPlaceName.value_or(QString()), item.loggedByName,
                               lostFoundCategoryLabel(t, item.category)})
    if (field.toLower().contains(q)) return true;
  return false;
}

// The card -------------------------------------------------------------------------------------

LostFoundCard::LostFoundCard(pobi::ProviderContainer& container, LostFoundItem item, std::function<void()> onTap,
                             QWidget* parent)
    : QWidget(parent), container_(container), item_(std::move(item)) {
  const AppLocalizations& t = uiTexts(this);
  QWidget* leading = nullptr;
  // The watch and the thumbnail exist only for an item with a photo path; otherwise both stay
  // unset and the tile stands in.
  if (item_.shownPhotoPath()) {
    watch_ = new pobi::WatchScope(this, container_, [this] { refreshThumb(); });
    thumb_ = new MediaThumb({.width = 44, .cornerRadius = 10});
    leading = thumb_;
  } else {
    leading = new TagTile(44);
  }
  // Empty parts are dropped before joining, so an item without a place name reads "category ·
  // day", with no doubled dot.
  QStringList first;
  for (const QString& part : {lostFoundCategoryLabel(t, item_.category), item_.foundPlaceName, lostFoundDay(t, item_.foundOn)})
    if (!part.isEmpty()) first << part;
  auto* lines = new QWidget;
  auto* v = new QVBoxLayout(lines);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  v->addWidget(greyLine(first.join(QStringLiteral(" \u00B7 "))));
  // One line serves both states: who collected it and when, or who logged it and when.
  v->addWidget(greyLine(item_.collected() ? lostFoundCollectedLine(t, item_) : lostFoundLoggedLine(t, item_),
                        QStringLiteral("lf-who-") + item_.id));
  // The time is taken as the card is built, so a card left on screen does not gain the line until
  // it is built again.
  if (lostFoundShowsKept(item_, pobi::Instant::now()))
    v->addWidget(greyLine(lostFoundKeptLine(t, item_), QStringLiteral("lf-kept-") + item_.id, true));
  auto* row = new FrameRow({.title = item_.name,
                            .lineView = lines,
                            .leading = leading,
                            .trailing = new LumoIcon(LumoGlyph::chevronNext, 16, AppTheme::colors().faint),
                            .onTap = std::move(onTap)});
  auto* h = new QVBoxLayout(this);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(row);
  // Comes last, once the thumbnail sits in the row. Until this first run the thumbnail has a size
  // but no path.
  if (watch_) watch_->rebuildNow();
}

// Needs an item with a photo path, since the path is dereferenced unchecked. The constructor sets
// up the watch that calls this only in that case.
void LostFoundCard::refreshThumb() {
  const QString path = *item_.shownPhotoPath();
  thumb_->setInputs({.storagePath = path,
                     .linkProvider = lostFoundPhotoUrlProvider(path),
                     .container = &container_,
                     .width = 44,
                     .cornerRadius = 10});
}

// The screen -----------------------------------------------------------------------------------

LostFoundScreen::LostFoundScreen(pobi::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("lost-found"));
  // The page must be able to take focus, or keyPressEvent() would not get the refresh key.
  setFocusPolicy(Qt::StrongFocus);
  page_ = new QVBoxLayout(this);
  page_->setContentsMargins(0, 0, 0, 0);
  page_->setSpacing(0);
  // The field sits outside the body that render() replaces, so the typed text and the cursor
  // survive the rebuild each keystroke causes. The callback uses watch_, which is set further
  // down, before the user can type.
  search_ = new GlassSearchField({.hint = &AppLocalizations::commonSearchHint,
                                  .onChanged = [this](const QString& text) {
                                    query_ = text;
                                    watch_->rebuildNow();
                                  },
                                  .fieldKey = QStringLiteral("lf-search"),
                                  .onPage = true});
  auto* searchRow = new QWidget;
  auto* sv = new QVBoxLayout(searchRow);
  sv->setContentsMargins(16, 8, 16, 4);
  sv->addWidget(search_);
  page_->addWidget(new PageWidth(searchRow));
  // Must come before the first rebuildNow(): render() ends by raising foot_, which would still be
  // null.
  makeFoot();
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

// Builds the log button, and on a later call replaces the old one. The old button is hidden right
// away because deleteLater() leaves it alive until the event loop gets to it, and two would
// overlap meanwhile.
void LostFoundScreen::makeFoot() {
  if (foot_) {
    foot_->hide();
    foot_->deleteLater();
  }
  pobi::ProviderContainer* c = &container_;
  QPointer<LostFoundScreen> self(this);
  foot_ = new FootPill(uiTexts(this).lostFoundLogItem(), [self, c] {
    if (self) (void)pushPage(self, new LostFoundFormScreen(*c, std::nullopt), &AppLocalizations::lostFoundLogItem);
  }, LumoGlyph::plus, QStringLiteral("lf-log"), true, this);
}

void LostFoundScreen::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::LanguageChange) return;
  // The foot keeps the words it was made with.
  makeFoot();
  // Qt does not show a child added to a parent that is already visible, and no resize follows to
  // place it, so the new button is placed, shown and raised by hand.
  foot_->pinToFoot();
  foot_->show();
  foot_->raise();
}

void LostFoundScreen::setTab(LostFoundTab tab) {
  tab_ = tab;
  watch_->rebuildNow();
}

void LostFoundScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The button is not in the layout, so it has to be placed again whenever the page changes size,
  // and kept above the body.
  foot_->pinToFoot();
  foot_->raise();
}

void LostFoundScreen::keyPressEvent(QKeyEvent* e) {
  // The desktop's pull to refresh.
  if (isRefreshKey(e)) {
    // render() watches this provider, so the reread list comes back through it. The key is used up
    // here and not passed on.
    container_.invalidate(lostFoundItemsProvider);
    return;
  }
  QWidget::keyPressEvent(e);
}

// Rebuilds everything under the search field from the fetched list, the local changes, the tab and
// the query. Each change to one of these ends in a new run, so no widget of the body is updated in
// place.
void LostFoundScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  const auto items = watch_->watch(lostFoundItemsProvider);
  pobi::ProviderContainer* c = &container_;
  QPointer<LostFoundScreen> self(this);
  auto* view = new AsyncView([c] { c->invalidate(lostFoundItemsProvider); }, &AppLocalizations::lostFoundLoadFailed, 4,
                             AsyncLoadingShape::cards);
  // The builder takes `t`, `c` and `self` by reference from this call, so it can be used only
  // while render() runs. Handlers that live on with the widgets copy what they need instead.
  view->setValue<QList<LostFoundItem>>(items, [&](const QList<LostFoundItem>& fetched) -> QWidget* {
    // An override goes once the list read back agrees with it.
    for (const LostFoundItem& f : fetched) {
      // Agreement is judged by collected() alone. Say an item was just marked collected: a list
      // that still has it waiting keeps the override, so the card does not jump back; one that has
      // it collected drops the override, and the fetched name and time take over.
      auto o = overrides_.find(f.id);
      if (o != overrides_.end() && o->collected() == f.collected()) overrides_.erase(o);
    }
    QList<LostFoundItem> merged;
    // An id stays in removing_ after a successful delete, so a list fetched before the delete took
    // effect does not bring the card back.
    for (const LostFoundItem& f : fetched)
      if (!removing_.contains(f.id)) merged << overrides_.value(f.id, f);
    // Counted before the tab and search filters, so the numbers on the tabs do not change while
    // typing.
    int waiting = 0, collected = 0;
    for (const LostFoundItem& i : merged) (i.collected() ? collected : waiting)++;
    counts_ = {waiting, collected};
    const bool onCollected = tab_ == LostFoundTab::collected;
    shown_.clear();
    for (const LostFoundItem& i : merged)
      if (i.collected() == onCollected && lostFoundMatches(t, i, query_)) shown_ << i;
    // Latest collected first; items with the same time keep the fetched order. The comparison
    // dereferences collectedAt, so it relies on an item counted as collected having that time. The
    // waiting tab stays in the fetched order.
    if (onCollected)
      std::stable_sort(shown_.begin(), shown_.end(), [](const LostFoundItem& a, const LostFoundItem& b) {
        return a.collectedAt->epochMicros() > b.collectedAt->epochMicros();
      });

    auto* host = new QWidget;
    auto* column = ShellPages::scrolledColumn(host, QStringLiteral("lf-scroll"));
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(withFoot(this, QMargins(16, 4, 16, 24)));
    col->setSpacing(8);
    col->addWidget(new SegmentTrack({{t.lostFoundTabOpen(), QStringLiteral("lf-tab-waiting"), waiting, {}},
                                     {t.lostFoundTabCollected(), QStringLiteral("lf-tab-collected"), collected, {}}},
                                    onCollected ? 1 : 0, [self](int i) {
                                      // setTab() rebuilds the body this track belongs to. Queueing
                                      // it lets the track finish handling the tap before it is
                                      // replaced.
                                      if (self)
                                        QMetaObject::invokeMethod(self, [self, i] {
                                          if (self) self->setTab(i == 1 ? LostFoundTab::collected : LostFoundTab::waiting);
                                        }, Qt::QueuedConnection);
                                    }));
    if (shown_.isEmpty()) {
      // A search without results comes first, whichever tab is open, so the text does not claim
      // the list is empty. The extra body text appears only on the waiting tab without a search.
      const bool searching = !query_.trimmed().isEmpty();
      auto* empty = new AppEmptyState(searching     ? t.lostFoundNoMatch()
                                      : onCollected ? t.lostFoundEmptyCollected()
                                                    : t.lostFoundEmptyTitle(),
                                      searching || onCollected ? std::nullopt
                                                               : std::optional(t.lostFoundEmptyBodyAdmin()),
                                      LumoGlyph::tag);
      empty->setObjectName(QStringLiteral("lf-empty"));
      empty->setMinimumHeight(320);
      col->addWidget(empty);
    }
    for (const LostFoundItem& i : shown_) {
      // The handler holds its own copy of the item, because shown_ is cleared and refilled on the
      // next render.
      auto* card = new FrameListCard(
          {.rows = {new LostFoundCard(*c, i, [self, i] { if (self) (void)self->open(i); })}});
      card->setObjectName(QStringLiteral("lf-item-") + i.id);
      col->addWidget(card);
    }
    col->addStretch(1);
    return host;
  });
  // Needs the old body and the new view together, so it runs before the old one is taken out. On
  // the first run body_ is null.
  keepScrollPlace(body_, view);
  if (body_) {
    page_->removeWidget(body_);
    body_->hide();
    // Deleted later, not here, so a handler of the old body that is still running when the rebuild
    // comes does not lose its widget.
    body_->deleteLater();
  }
  body_ = new PageWidth(view);
  page_->addWidget(body_, 1);
  // The new body was added after the button and would otherwise be stacked over it.
  foot_->raise();
}

// Shows the sheet and carries out its answer. Closing the sheet without a choice does nothing.
// Editing is awaited, so the task given to opening_ lasts until the form is closed; the writes are
// started without waiting, so it ends while they may still be under way.
QCoro::Task<void> LostFoundScreen::open(LostFoundItem item) {
  QPointer<LostFoundScreen> self(this);
  pobi::ProviderContainer* c = &container_;
  auto opening = opening_.run([self, c, item]() -> QCoro::Task<void> {
    if (!self) co_return;
    auto asking = showLostFoundDetail(self, *c, item);
    const std::optional<LostFoundAction> action = co_await std::move(asking);
    if (!self || !action) co_return;
    switch (*action) {
      case LostFoundAction::collected: (void)self->setCollected(item, true); break;
      case LostFoundAction::notCollected: (void)self->setCollected(item, false); break;
      case LostFoundAction::remove: (void)self->remove(item); break;
      case LostFoundAction::edit: {
        auto editing = pushPage(self, new LostFoundFormScreen(*c, item), &AppLocalizations::lostFoundEditItem);
        co_await std::move(editing);
        break;
      }
    }
  });
  co_await std::move(opening);
}

// Shows the new state first and writes it afterwards. The screen can close during the write, so
// what is needed later is taken up front: the texts, the toast host and the container, which must
// outlive the write. After the await the screen is reached through `self`.
QCoro::Task<void> LostFoundScreen::setCollected(LostFoundItem item, bool collected) {
  QPointer<LostFoundScreen> self(this);
  pobi::ProviderContainer& c = container_;
  const std::shared_ptr<const AppLocalizations> texts = AppLocalizations::current();
  QPointer<ToastHost> hostGuard(ToastHost::of(this));
  const auto profile = c.read(profileProvider);
  QString byName;
  if (const ProfileValue* p = profile.valueOrNull(); p && *p)
    byName = (*p)->fullName().value_or((*p)->username().value_or(QString()));
  AppHaptics::tick();
  // Moves the card to the other tab and changes both counts at once. The copy made by flipped()
  // stands in for the fetched item until the list agrees or the write fails.
  overrides_.insert(item.id, item.flipped(byName, collected, pobi::Instant::now()));
  watch_->rebuildNow();
  const LostFoundRepository repo = c.read(lostFoundRepositoryProvider);
  std::exception_ptr failure;
  try {
    auto writing = repo.setCollected(item.id, collected);
    co_await std::move(writing);
  } catch (...) {
    failure = std::current_exception();
  }
  // The override is left in place here; render() drops it when the reread list agrees. The list is
  // reread even if the screen is gone, so other places that watch it are current. Undoing a
  // collection shows no toast.
  if (!failure) {
    c.invalidate(lostFoundItemsProvider);
    if (self && collected) AppFeedback::success(self, uiTexts(self).lostFoundCollectedToast());
    co_return;
  }
  AppHaptics::failure();
  const AppLocalizations& t = *texts;
  // A refusal has its own text and means the list may be out of date, so it is reread and not
  // reported. Other failures are reported and get a retry.
  const std::optional<QString> refusal = lostFoundRefusal(t, failure);
  if (refusal) c.invalidate(lostFoundItemsProvider);
  else CrashReporting::report(QStringLiteral("lost-found collected"), failure);
  // With the screen closed there is no card to correct, so a plain message goes to the toast host
  // kept from before the write, if that still exists.
  if (!self) {
    if (hostGuard) AppFeedback::withMessenger(hostGuard, t.lostFoundNotSaved(), FeedbackKind::error);
    co_return;
  }
  // Without the override the card goes back to the state last fetched, before the message appears.
  self->overrides_.remove(item.id);
  self->watch_->rebuildNow();
  if (refusal) {
    AppFeedback::error(self, *refusal);
    co_return;
  }
  // Retry asks for the same target state, not for a switch of the current one, so it cannot turn a
  // collected item back by mistake.
  AppFeedback::error(self, failureReason(t, failure),
                     FeedbackAction{t.commonRetry(), [self, item, collected] {
                                      if (self) (void)self->setCollected(item, collected);
                                    }});
}

// Works like setCollected(), with removing_ in place of the override: the card goes at once and
// comes back only if the delete fails. Here each failure is reported and offers a retry.
QCoro::Task<void> LostFoundScreen::remove(LostFoundItem item) {
  QPointer<LostFoundScreen> self(this);
  pobi::ProviderContainer& c = container_;
  const std::shared_ptr<const AppLocalizations> texts = AppLocalizations::current();
  QPointer<ToastHost> hostGuard(ToastHost::of(this));
  removing_.insert(item.id);
  watch_->rebuildNow();
  const LostFoundRepository repo = c.read(lostFoundRepositoryProvider);
  std::exception_ptr failure;
  try {
    auto removing = repo.remove(item.id);
    co_await std::move(removing);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    c.invalidate(lostFoundItemsProvider);
    co_return;
  }
  AppHaptics::failure();
  CrashReporting::report(QStringLiteral("lost-found delete"), failure);
  const AppLocalizations& t = *texts;
  if (!self) {
    if (hostGuard) AppFeedback::withMessenger(hostGuard, t.lostFoundNotSaved(), FeedbackKind::error);
    co_return;
  }
  // Puts the card back. The id has to leave the set, or the item would stay hidden in later lists
  // as well.
  self->removing_.remove(item.id);
  self->watch_->rebuildNow();
  AppFeedback::error(self, failureReason(t, failure),
                     FeedbackAction{t.commonRetry(), [self, item] { if (self) (void)self->remove(item); }});
}

// Opens the sheet and waits for its answer; none means it was closed without a choice.
QCoro::Task<std::optional<LostFoundAction>> showLostFoundDetail(QWidget* context, pobi::ProviderContainer& container,
                                                               LostFoundItem item) {
  auto* sheet = new DetailSheet(container, std::move(item));
  auto showing = showLiquidGlassSheet<int>(context, sheet);
  const std::optional<int> answer = co_await std::move(showing);
  if (!answer) co_return std::nullopt;
  // The int is the one the sheet's buttons made from a LostFoundAction, so what the sheet pops has
  // to stay a value of that enum.
  co_return static_cast<LostFoundAction>(*answer);
}

void openLostFound(QWidget* context, pobi::ProviderContainer& container) {
  (void)pushPage(context, new LostFoundScreen(container), &AppLocalizations::lostFoundTitle);
}

}  // namespace app
