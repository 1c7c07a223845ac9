/*
 * Lists the places a manager reaches on the phone beyond the tabs, and opens the one tapped. The
 * constructor makes the scrolled column and a watch scope whose callback is render. Render reads
 * the profile, the language and the waiting counts, sums them up in a key, and makes all the rows
 * again only when that key has changed. A tap goes to open, which makes a new screen and pushes
 * it.
 */
#include "app/root/shells/admin_more_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/i18n/chosen_language.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/prompts/language_sheet.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/shell/shell_screens.h"
#include "app/core/ui/shell/split_page.h"
#include "app/l10n/app_localizations.h"
#include "app/root/shells/admin_destinations.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// The more tab's own order, which differs from the sidebar's (the assistant is work here). Every
// sidebar place that is neither a tab nor a home tool has a row here, so a phone reaches it too; the
// found items' log is no place of its own: the stock places open it.
const std::vector<std::pair<QString, QStringList>>& moreOrder() {
  // The group ids must match managerGroups and the row ids managerPlaces. An id whose place is
  // filtered out is skipped without a trace, and a place missing from this list gets no row even
  // when its inMore is true. "language" is no place; render makes its row itself.
  static const std::vector<std::pair<QString, QStringList>> order = {
      {QStringLiteral("work"),
       {"schedule", "board", "map", "flats-setup", "my-flats", "my-jobs", "assistant"}},
      {QStringLiteral("team"), {"people", "performance", "time-off", "time-requests", "my-time-off"}},
      {QStringLiteral("pay"), {"timesheets"}},
      {QStringLiteral("app"), {"profile", "language", "settings", "help"}},
  };
  return order;
}

}  // namespace

AdminMoreScreen::AdminMoreScreen(pobi::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("admin-more"));
  column_ = ShellPages::scrolledColumn(this, QStringLiteral("admin-more-scroll"));
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  // The first render comes last because it uses both column_ and watch_.
  watch_->rebuildNow();
}

void AdminMoreScreen::render() {
  const auto loaded = watch_->watch(profileProvider);
  const ProfileValue* value = loaded.valueOrNull();
  // Null both while the profile loads and when it has loaded but there is none.
  const Profile* profile = value && *value ? &**value : nullptr;
  const std::optional<QString> chosen = watch_->watch(chosenLanguageProvider);
  const auto& t = uiTexts(this);
  // The language in the member's profile wins over the one chosen on this device; with neither,
  // the row says that the computer's language is used.
  std::optional<QString> language = profile && profile->language() ? profile->language() : chosen;
  const QString languageLine = language ? languageName(*language) : t.langComputer();

  const std::vector<ManagerPlace> places = managerPlacesFor(t, profile);
  const ManagerCounts counts = watchManagerCounts(*watch_);
  // With two time-off requests and no time requests the key is the language line, then
  // "|2|0|home,clock," and so on through the places. Whatever else a row comes to show must enter
  // the key, or its change will not be drawn.
  QString key = languageLine + QStringLiteral("|%1|%2|").arg(counts.timeOff).arg(counts.timeRequests);
  for (const ManagerPlace& p : places) key += p.id + QLatin1Char(',');
  // The return stands after all the watches, so a run that draws nothing still follows every
  // provider. The test for a layout lets the first run through.
  if (key == shownKey_ && column_->layout()) return;
  shownKey_ = key;

  // The old layout goes at once because a widget takes no second one while it has a layout. The
  // rows go by deleteLater, so one whose tap handler is still running is not destroyed under it.
  delete column_->layout();
  for (QWidget* w : column_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->deleteLater();
  rowIds_.clear();
  auto* col = new QVBoxLayout(column_);
  // Its last card stands at the phone's floating bar, no further.
  FootReserve::keepClear(col, QMargins(20, 8, 20, 20), 0);
  col->setSpacing(8);

  QPointer<AdminMoreScreen> self(this);
  for (const ManagerGroup& group : managerGroups(t)) {
    std::vector<QWidget*> rows;
    for (const auto& [groupId, ids] : moreOrder()) {
      if (groupId != group.id) continue;
      for (const QString& id : ids) {
        if (id == QStringLiteral("language")) {
          rowIds_ << id;
          rows.push_back(new FrameMenuRow({.glyph = LumoGlyph::globe, .title = t.langTitle(), .subtitle = languageLine,
                                           .onTap = [self] {
                                             if (self) (void)showLanguageSheet(self, self->container_);
                                           },
                                           .key = QStringLiteral("more-language")}));
          continue;
        }
        const auto it = std::find_if(places.begin(), places.end(), [&](const ManagerPlace& p) { return p.id == id; });
        if (it == places.end() || !it->inMore) continue;
        // A copy, because the tap handler runs long after `places` is gone.
        const ManagerPlace place = *it;
        rowIds_ << id;
        rows.push_back(new FrameMenuRow({.glyph = place.glyph, .title = place.label, .subtitle = place.moreLine,
                                         .count = counts.of(place.id),
                                         .onTap = [self, place] {
                                           if (self) self->open(place.id, place.fullPage);
                                         },
                                         .key = place.moreKey}));
      }
    }
    // The heading is added after this test, so a group with no rows leaves no title behind.
    if (rows.empty()) continue;
    // Between groups only: the last card ends where the list's padding starts.
    if (col->count() > 0) col->addSpacing(12);
    auto* label = new GlassSectionLabel(group.title);
    label->setObjectName(group.moreKey);
    col->addWidget(label);
    col->addWidget(new FrameListCard({.rows = rows}));
  }
  col->addStretch(1);
}

void AdminMoreScreen::open(const QString& id, bool fullPage) {
  QWidget* screen = ShellScreens::make(ShellKind::manager, id, container_);
  if (!screen) return;
  // The mark lets the shell frame recognise this page later: when the window grows to the desktop
  // form, the place is shown as a destination instead of the page, and after a change of language
  // the page is made again.
  ShellPages::markPlace(screen, id);
  if (fullPage) {
    if (pobi::Navigator* nav = pobi::Navigator::of(this, true)) (void)nav->pushPage(screen, id);
    return;
  }
  (void)pushPage(this, screen, managerPlaceTitle(id));
}

}  // namespace app
