/*
 * A searchable sheet of items with optional group shortcuts on top. The search text and picked_
 * are its whole state: each accepted tap changes picked_ through the shared picker rules, and
 * rebuild() then derives every row again from both. Done closes the sheet with result(), while the
 * header's close button passes no value, so an empty list means that nothing was chosen and none
 * means that the sheet was dismissed.
 */
#include "app/core/ui/pickers/search_picker_sheet.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/behaviour/side_pads.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace app {

namespace {

// Called before either way of closing, so that no field still holds the focus when the sheet goes;
// does nothing when no widget has it.
void dropFocus() {
  if (QWidget* w = QApplication::focusWidget()) w->clearFocus();
}

}  // namespace

SearchPickerSheet::SearchPickerSheet(SearchPickerOptions options, QWidget* parent)
    : QWidget(parent), o_(std::move(options)) {
  // A maximum holds from the start: a larger preselection keeps the first items up to it.
  QStringList itemIds;
  for (const SearchPickEntry& e : o_.items) itemIds << e.id;
  picked_ = limitedPreselection(o_.selectedIds, itemIds, o_.maxSelected);
  setObjectName(QStringLiteral("search-picker"));
  const AppLocalizations& t = AppLocalizations::of(this);
  GlassSearchField::Options s;
  s.hint = &AppLocalizations::pickerSearch;
  // The text is read back from search_ in rebuild(), so typing and tapping take the same path.
  s.onChanged = [this](const QString&) { rebuild(); };
  search_ = new GlassSearchField(s);
  auto* spaced = new QWidget;
  auto* spacedLayout = new QVBoxLayout(spaced);
  spacedLayout->setContentsMargins(0, 0, 0, 0);
  spacedLayout->setSpacing(12);
  spacedLayout->addWidget(search_);
  list_ = new QWidget;
  auto* listLayout = new QVBoxLayout(list_);
  listLayout->setContentsMargins(0, 0, 0, 0);
  spacedLayout->addWidget(list_);
  GlassSheetHeader::Options h;
  h.title = o_.title;
  h.onClose = [this] {
    dropFocus();
    popSheet(this);
  };
  GlassSheetButton::Options done;
  done.primary = true;
  done.key = QStringLiteral("search-picker-done");
  done.label = t.commonDone();
  done.onPressed = [this] {
    dropFocus();
    popSheet(this, result());
  };
  auto* sheet = new GlassFullSheet(
      {new GlassSheetHeader(h), {spaced}, new GlassSheetButton(done), QStringLiteral("search-picker-list")});
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(sheet);
  // Has to come last, since it reads the text of search_ and fills the layout of list_.
  rebuild();
}

// Filters by label and subtitle in item order, then moves the picked ones to the front: with a, b,
// c all matching and c picked, the rows are c, a, b.
QStringList SearchPickerSheet::matches() const {
  const QString q = pickerQuery(search_->text());
  std::vector<int> matching;
  for (int i = 0; i < int(o_.items.size()); ++i) {
    const SearchPickEntry& e = o_.items[size_t(i)];
    if (matchesQuery(q, {e.label, e.subtitle.value_or(QString())})) matching.push_back(i);
  }
  QStringList out;
  for (int i : pickedFirst(matching, [this](int i) { return o_.items[size_t(i)].id; }, picked_))
    out << o_.items[size_t(i)].id;
  return out;
}

// Walks the items, not picked_, so the answer follows the item order whatever the order of taps: c
// tapped before a still gives a, c. The search text plays no part, so picks hidden by the filter
// are included, while a preselected id that no item carries is dropped.
QStringList SearchPickerSheet::result() const {
  QStringList out;
  for (const SearchPickEntry& e : o_.items)
    if (picked_.contains(e.id)) out << e.id;
  return out;
}

// A refused tap changes nothing, so the rows stay as they are; the notice appears only if the
// caller supplied its text.
void SearchPickerSheet::tapItem(const QString& id) {
  if (!tapLimited(picked_, id, o_.maxSelected)) {
    if (o_.tooManyText) AppFeedback::info(this, *o_.tooManyText);
    return;
  }
  rebuild();
}

void SearchPickerSheet::tapShortcut(int index) {
  // A shortcut larger than the maximum is refused like one tick too many.
  if (!tapGroupLimited(picked_, o_.shortcuts.at(size_t(index)).memberIds, o_.maxSelected)) {
    if (o_.tooManyText) AppFeedback::info(this, *o_.tooManyText);
    return;
  }
  // A shortcut can change many ticks at once, and with them the picked-first order, so the whole
  // list is drawn again.
  rebuild();
}

void SearchPickerSheet::rebuild() {
  auto* l = static_cast<QVBoxLayout*>(list_->layout());
  // takeAt() gives up the layout item but leaves its widget alive under list_. The widget is
  // hidden at once so that it does not show beside the new rows, and deleted later because this
  // code may be running inside the tap handler of one of its own rows.
  while (QLayoutItem* item = l->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // Keeps the user's capitals for the no-match text; matches() does its own lower-casing.
  const QString trimmed = search_->text().trimmed();
  const QStringList ids = matches();
  // An empty search always gets the card, even with no items, so the no-match text appears only
  // for something typed.
  if (!ids.isEmpty() || trimmed.isEmpty()) {
    auto* column = new QWidget;
    auto* c = new QVBoxLayout(column);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(0);
    // Shortcuts are offered only while nothing is being searched.
    if (!o_.shortcuts.empty() && trimmed.isEmpty()) {
      for (size_t i = 0; i < o_.shortcuts.size(); ++i) {
        if (i > 0) c->addWidget(new FrameRule);
        const PickerShortcut& s = o_.shortcuts[i];
        FrameRow::Options row;
        row.title = s.label;
        if (!s.subtitle.isEmpty()) row.line = s.subtitle;
        row.leading = new FrameGlyphWell(LumoGlyph::peopleGroup);
        row.onTap = [this, i] { tapShortcut(int(i)); };
        row.key = QStringLiteral("search-picker-shortcut-") + QString::number(i);
        c->addWidget(new FrameRow(row));
      }
      c->addWidget(new FrameRule);
    }
    bool first = true;
    for (const QString& id : ids) {
      // The ids come from these same items, so the search always finds one. It stops at the first
      // hit, so item ids must be unique for each row to show its own entry.
      const auto it = std::find_if(o_.items.begin(), o_.items.end(), [&](const SearchPickEntry& e) { return e.id == id; });
      if (!first) c->addWidget(new FrameRule);
      first = false;
      FrameRow::Options row;
      row.title = it->label;
      row.line = it->subtitle;
      // The caller supplies a function, not a widget, because every rebuild discards the old rows
      // and needs a fresh one. If it returns null, the avatar below can still step in.
      if (it->leading) row.leading = it->leading();
      if (!row.leading && o_.showAvatar)
        row.leading = new InitialsAvatar(it->label, 16, AppTheme::colors().ink, AppTheme::colors().gold);
      if (picked_.contains(id)) {
        auto* tick = new QWidget;
        auto* t = new QHBoxLayout(tick);
        setStartEndMargins(tick, t, QMargins(0, 0, 12, 0));
        auto* glyph = new LumoIcon(LumoGlyph::tickBold, 20, AppTheme::colors().accent);
        glyph->setObjectName(QStringLiteral("search-picker-tick"));
        t->addWidget(glyph);
        row.trailing = tick;
      }
      // The id is captured by value, since the row outlives this loop and its position changes
      // with the ticks.
      row.onTap = [this, id] { tapItem(id); };
      row.key = QStringLiteral("search-picker-item-") + id;
      c->addWidget(new FrameRow(row));
    }
    l->addWidget(new FrameCardShell(column));
  } else {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("search-picker-no-match"));
    auto* b = new QVBoxLayout(box);
    b->setContentsMargins(32, 32, 32, 32);
    auto* text = new StyledText(AppLocalizations::of(this).searchNoMatch(trimmed),
                                [] { return AppType::style(400, 15, AppTheme::colors().muted, {}, 0.0); });
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    b->addWidget(text);
    l->addWidget(box);
  }
}

// The options are moved into the body, which keeps them for as long as the sheet is open. The
// coroutine resumes when the sheet closes.
QCoro::Task<std::optional<QStringList>> showSearchPickerEntries(QWidget* context, SearchPickerOptions options) {
  auto* body = new SearchPickerSheet(std::move(options));
  co_return co_await showLiquidGlassSheet<QStringList>(context, body);
}

}  // namespace app
