/*
 * Implements four searchable picker sheets: a general list, people with group shortcuts, a single
 * person, and buildings with flats. Each keeps its data and chosen ids in members and has a
 * rebuild that filters by the search text and creates the rows anew; typing and toggling both lead
 * there. The ids or keys now listed go into shown_, from which Enter in the search finds a sole
 * match. A choice leaves through popSheet, and the coroutine beside each class awaits it.
 * Constructors call rebuild last, because it uses the search field, the holder and, where there is
 * one, the button.
 */
#include "app/core/ui/pickers/glass_list_pickers.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/behaviour/side_pads.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/motion/selection_fade.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/desktop.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace app {

namespace {

// ---- shared pieces

class SelectMark : public QWidget {
 public:
  explicit SelectMark(bool selected) {
    setObjectName(QStringLiteral("picker-select-mark"));
    setFixedSize(26, 26);
    // The fade is a child of the mark and drives its repaints; paintEvent only reads the present
    // value.
    fade_ = new SelectionFade(selected, this);
    connect(fade_, &SelectionFade::changed, this, qOverload<>(&QWidget::update));
    // Lets presses pass through the mark to the row beneath, which owns the tap.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  SelectionFade* fade_;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    const double t = fade_->value();
    // The inset is half of the 1.5 pen, so the ring's outer edge just touches the 26 by 26 box
    // instead of being cut off.
    const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    // Ring and disc cross-fade: at 0 only the ring is drawn, at 1 only the disc with its tick, and
    // at 0.5 both at half strength.
    if (t < 1) {
      p.setPen(QPen(AppTheme::alpha(c.strongHairline, 1 - t), 1.5));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(r);
    }
    if (t > 0) {
      p.setPen(Qt::NoPen);
      p.setBrush(AppTheme::alpha(c.ink, t));
      p.drawEllipse(QRectF(rect()));
      LumoIcon::paint(p, rect(), LumoGlyph::tickBold, AppTheme::alpha(c.gold, t), 13);
    }
  }
};

QWidget* glyphWell(LumoGlyph glyph) {
  class Well : public QWidget {
   public:
    explicit Well(LumoGlyph g) : g_(g) { setFixedSize(40, 40); }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      fillRounded(p, rect(), 12, AppTheme::colors().warmWell);
      LumoIcon::paint(p, rect(), g_, AppTheme::colors().accent, 19, std::nullopt, layoutDirection());
    }

   private:
    LumoGlyph g_;
  };
  return new Well(glyph);
}

// One tappable row: leading view, title and line, and a selection mark or a chevron.
PressFeedback* pickRow(const QString& key, QWidget* leading, const QString& title, const std::optional<QString>& line,
                       bool selected, std::function<void()> tap, bool chevron) {
  auto* body = new QWidget;
  body->setMinimumHeight(60);
  auto* row = new QHBoxLayout(body);
  setStartEndMargins(body, row, QMargins(12, 10, 14, 10));
  row->setSpacing(0);
  row->addWidget(leading, 0, Qt::AlignVCenter);
  row->addSpacing(13);
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  // Equal stretches above and below keep the title in the middle of the row, with or without a
  // second line.
  column->addStretch(1);
  auto* titleView = new StyledText(title, [] { return AppType::style(600, 16, AppTheme::colors().inkText); });
  column->addWidget(titleView);
  // An empty line is treated like a missing one, so it takes up no height or spacing.
  if (line && !line->isEmpty())
    column->addWidget(new StyledText(*line, [] { return AppType::style(400, 13, AppTheme::colors().muted); }));
  column->addStretch(1);
  row->addLayout(column, 1);
  row->addSpacing(10);
  // A chevron row has no visible selection mark; its selected state is then carried only by the
  // accessibility setting below.
  if (chevron)
    row->addWidget(new LumoIcon(LumoGlyph::chevronNext, 17, AppTheme::colors().accent), 0, Qt::AlignVCenter);
  else
    row->addWidget(new SelectMark(selected), 0, Qt::AlignVCenter);
  auto* press = new PressFeedback(body, PressKind::row);
  // The key doubles as the object name by which pickOnlyMatchOnEnter finds the row, so it must
  // equal the key built from shown_.
  press->setObjectName(key);
  press->setAccessibleName(title);
  setAccessibleSelected(press, selected);
  press->setOnTap(std::move(tap));
  return press;
}

// Rows between rules in a panel clipped to radius 20.
QWidget* rowsPanel(const std::vector<QWidget*>& rows) {
  auto* column = new QWidget;
  auto* l = new QVBoxLayout(column);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  for (size_t i = 0; i < rows.size(); ++i) {
    // Rules go between rows only: three rows get two rules, a single row none.
    if (i > 0) l->addWidget(new GlassRule);
    l->addWidget(rows[i]);
  }
  auto* panel = new GlassPanel(column, QMargins());
  panel->setObjectName(QStringLiteral("picker-rows"));
  return panel;
}

// Callers pass the trimmed text as typed, not the query made from it for matching, so the message
// repeats the user's own spelling.
QWidget* noMatch(const QString& query) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("picker-no-match"));
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(16, 22, 16, 22);
  auto* text = new StyledText(uiTexts(nullptr).searchNoMatch(query),
                              [] { return AppType::style(400, 15, AppTheme::colors().muted); });
  text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  l->addWidget(text);
  return box;
}

// Empties a holder's column, hiding what it held at once.
QVBoxLayout* cleared(QWidget* holder) {
  // The cast relies on the holder coming from holderColumn, which always installs a QVBoxLayout.
  auto* l = static_cast<QVBoxLayout*>(holder->layout());
  while (QLayoutItem* item = l->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // A toggle rebuilds the list from within the tap handler of a row being removed, so the row
      // must outlive this call. deleteLater defers the deletion to the event loop, and hiding
      // keeps the old row from showing beside the new ones until then.
      w->hide();
      w->deleteLater();
    }
    // takeAt hands over the layout item; deleting it does not delete the widget it pointed to.
    delete item;
  }
  return l;
}

QWidget* holderColumn(int spacing) {
  auto* w = new QWidget;
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(spacing);
  return w;
}

GlassSearchField* searchField(const QString& key, UiWords hint, std::function<void()> changed) {
  GlassSearchField::Options o;
  o.hint = hint;
  o.fieldKey = key;
  // The new text is dropped because each rebuild reads the field itself.
  o.onChanged = [changed = std::move(changed)](const QString&) { changed(); };
  return new GlassSearchField(o);
}

// Enter in the search takes the one row left, as a tap on it would.
void pickOnlyMatchOnEnter(GlassSearchField* field, QWidget* picker, std::function<QString()> onlyRowKey) {
  // The picker is the connection's context object, so the connection ends with it and the captured
  // pointers are not used afterwards.
  QObject::connect(field->entry(), &QLineEdit::returnPressed, picker, [field, picker, onlyRowKey] {
    // A blank search does nothing, even when the whole list has just one row; Enter picks only
    // after something was typed.
    if (field->text().trimmed().isEmpty()) return;
    // The key is worked out when Enter is pressed, so it reflects the latest rebuild.
    const QString key = onlyRowKey();
    if (key.isEmpty()) return;
    if (auto* row = picker->findChild<PressFeedback*>(key)) row->activate();
  });
}

// With the prefix "picker-item-", a list holding only "a7" gives "picker-item-a7". No entries, or
// two and more, give an empty text, which the Enter handler takes as nothing to pick.
QString onlyOf(const QStringList& shown, const QString& prefix) {
  return shown.size() == 1 ? prefix + shown.first() : QString();
}

// Gold initials on ink, or the stored photo; a tap belongs to the row, never to the avatar.
QWidget* avatarOf(const std::optional<Profile>& profile, const QString& name, double radius) {
  return new PersonAvatar(
      {.fill = AppTheme::colors().ink, .ink = AppTheme::colors().gold, .profile = profile, .name = name, .radius = radius});
}

}  // namespace

// ---- list pickers

GlassListPicker::GlassListPicker(QString eyebrow, QString title, std::vector<ListPickEntry> items,
                                 const QSet<QString>& selected, bool multi, std::optional<QString> searchHint,
                                 QWidget* parent)
    : QWidget(parent), items_(std::move(items)), multi_(multi), chosen_(selected) {
  // A given hint is a ready text and is wrapped; otherwise the hint is a localisation member.
  const UiWords hint = searchHint ? storedWords(*searchHint) : UiWords(&AppLocalizations::pickerSearchPeople);
  search_ = searchField(QStringLiteral("picker-search"), hint, [this] { rebuild(); });
  pickOnlyMatchOnEnter(search_, this, [this] { return onlyOf(shown_, QStringLiteral("picker-item-")); });
  list_ = holderColumn(0);
  GlassSheetHeader::Options h;
  h.eyebrow = eyebrow;
  h.title = title;
  if (multi_) {
    GlassSheetButton::Options done;
    done.primary = true;
    done.key = QStringLiteral("picker-done");
    // Walks items_ rather than shown_, so choices hidden by the search still count, and the answer
    // keeps the list's order: with a, b, c listed, tapping c and then a answers a, c.
    done.onPressed = [this] {
      QStringList ids;
      for (const ListPickEntry& e : items_)
        if (chosen_.contains(e.id)) ids << e.id;
      popSheet(this, ids);
    };
    done_ = new GlassSheetButton(done);
  }
  auto* sheet = new GlassFullSheet({new GlassSheetHeader(h), {search_, list_}, done_, QStringLiteral("picker-list")});
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(sheet);
  rebuild();
}

// Single mode answers one QString at once, the type showListPickerEntries awaits. Multi mode only
// flips the id and rebuilds; its answer is the QStringList sent by the done button.
void GlassListPicker::tap(const QString& id) {
  if (!multi_) {
    popSheet(this, id);
    return;
  }
  chosen_.toggle(id);
  rebuild();
}

// Replaces all rows, then refreshes the button's count. The search field lies outside the holder
// being cleared, so it keeps its text while the user types.
void GlassListPicker::rebuild() {
  const QString query = pickerQuery(search_->text());
  QVBoxLayout* l = cleared(list_);
  shown_.clear();
  std::vector<QWidget*> rows;
  for (const ListPickEntry& e : items_) {
    // An entry is matched against its label and its line, a missing line standing in as empty
    // text.
    if (!matchesQuery(query, {e.label, e.line.value_or(QString())})) continue;
    shown_ << e.id;
    // Without a glyph a 4 wide gap takes the leading place, as pickRow needs a widget there. The
    // text then starts 12 + 4 + 13 = 29 from the row's start, against 12 + 40 + 13 = 65 beside a
    // glyph.
    QWidget* leading = e.glyph ? glyphWell(*e.glyph) : [] {
      auto* gap = new QWidget;
      gap->setFixedWidth(4);
      return gap;
    }();
    const QString id = e.id;
    rows.push_back(pickRow(QStringLiteral("picker-item-") + e.id, leading, e.label, e.line, chosen_.contains(e.id),
                           [this, id] { tap(id); }, false));
  }
  // The message appears only when a search found nothing. An empty list without a query stays
  // blank.
  if (rows.empty() && !query.isEmpty())
    l->addWidget(noMatch(search_->text().trimmed()));
  else if (!rows.empty())
    l->addWidget(rowsPanel(rows));
  if (done_) {
    // Changes only the label in a copy of the present options, so the key and the press handler
    // survive. The count covers all chosen ids, including those the search hides.
    GlassSheetButton::Options o = done_->options();
    o.label = uiTexts(this).pickerDoneItems(chosen_.size());
    done_->setOptions(o);
  }
}

QCoro::Task<std::optional<QString>> showListPickerEntries(QWidget* context, QString eyebrow,
                                                          std::vector<ListPickEntry> items, QString title,
                                                          std::optional<QString> searchHint,
                                                          std::optional<QString> selectedId) {
  // Single mode uses the same set type, holding at most the one present choice, which only decides
  // the row that is marked.
  QSet<QString> selected;
  if (selectedId) selected.insert(*selectedId);
  auto* body = new GlassListPicker(std::move(eyebrow), std::move(title), std::move(items), selected, false,
                                   std::move(searchHint));
  co_return co_await showLiquidGlassSheet<QString>(context, body);
}

QCoro::Task<std::optional<QStringList>> showListPickerEntriesMulti(QWidget* context, QString eyebrow,
                                                                   std::vector<ListPickEntry> items,
                                                                   QString searchHint, QString title,
                                                                   QSet<QString> selectedIds) {
  // The constructor takes the title before the items, this function the reverse. Eyebrow and title
  // are both QString, so swapping them would still compile.
  auto* body = new GlassListPicker(std::move(eyebrow), std::move(title), std::move(items), selectedIds, true,
                                   std::move(searchHint));
  co_return co_await showLiquidGlassSheet<QStringList>(context, body);
}

// ---- people

GlassPeoplePicker::GlassPeoplePicker(QString eyebrow, QString title, std::vector<Profile> people,
                                     std::function<QString(const Profile&)> nameOf, const QSet<QString>& selected,
                                     std::vector<PickerShortcut> shortcuts, QWidget* parent)
    : QWidget(parent),
      people_(std::move(people)),
      nameOf_(std::move(nameOf)),
      shortcuts_(std::move(shortcuts)),
      chosen_(selected) {
  search_ = searchField(QStringLiteral("people-search"), &AppLocalizations::pickerSearchPeople, [this] { rebuild(); });
  pickOnlyMatchOnEnter(search_, this, [this] { return onlyOf(shown_, QStringLiteral("people-person-")); });
  // The spacing of 8 separates section labels and panels, which share this one column.
  list_ = holderColumn(8);
  GlassSheetHeader::Options h;
  h.eyebrow = eyebrow;
  h.title = title;
  GlassSheetButton::Options done;
  done.primary = true;
  done.key = QStringLiteral("people-done");
  // The ids follow the order of people_, not the order of tapping, and include people the search
  // has hidden.
  done.onPressed = [this] {
    QStringList ids;
    for (const Profile& p : people_)
      if (chosen_.contains(p.id())) ids << p.id();
    popSheet(this, ids);
  };
  done_ = new GlassSheetButton(done);
  auto* sheet = new GlassFullSheet({new GlassSheetHeader(h), {search_, list_}, done_, QStringLiteral("people-list")});
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(sheet);
  rebuild();
}

// Worked out from chosen_ on every rebuild rather than stored, so tapping single people also
// updates the marks of the groups.
bool GlassPeoplePicker::groupOn(const PickerShortcut& shortcut) const { return groupPicked(shortcut.memberIds, chosen_); }

void GlassPeoplePicker::tapGroup(const PickerShortcut& shortcut) {
  // The qualifier is needed: inside the class the plain name finds this member, which hides the
  // free function of the same name.
  app::tapGroup(chosen_, shortcut.memberIds);
  rebuild();
}

void GlassPeoplePicker::rebuild() {
  const AppLocalizations& t = uiTexts(this);
  const QString query = pickerQuery(search_->text());
  QVBoxLayout* l = cleared(list_);
  // Groups are offered only while the query is empty. They are not put in shown_, so Enter can
  // pick only a person.
  if (query.isEmpty() && !shortcuts_.empty()) {
    l->addWidget(new GlassSectionLabel(t.pickerGroups()));
    std::vector<QWidget*> rows;
    for (const PickerShortcut& s : shortcuts_) {
      // The handler keeps its own copy of the shortcut, so it does not depend on the loop's
      // reference.
      const PickerShortcut shortcut = s;
      rows.push_back(pickRow(peopleGroupKey(s.label), glyphWell(LumoGlyph::peopleGroup), s.label,
                             s.subtitle.isEmpty() ? std::nullopt : std::optional<QString>(s.subtitle), groupOn(s),
                             [this, shortcut] { tapGroup(shortcut); }, false));
    }
    l->addWidget(rowsPanel(rows));
  }
  // Works with positions in people_ instead of copied profiles. The matches go through pickedFirst
  // together with chosen_, so the order is worked out again after each toggle.
  std::vector<int> matching;
  for (int i = 0; i < int(people_.size()); ++i)
    if (matchesQuery(query, {nameOf_(people_[size_t(i)])})) matching.push_back(i);
  const std::vector<int> order = pickedFirst(matching, [this](int i) { return people_[size_t(i)].id(); }, chosen_);
  shown_.clear();
  if (order.empty() && !query.isEmpty()) {
    l->addWidget(noMatch(search_->text().trimmed()));
  } else if (!order.empty()) {
    l->addWidget(new GlassSectionLabel(t.pickerPeople()));
    std::vector<QWidget*> rows;
    for (int i : order) {
      const Profile& p = people_[size_t(i)];
      const QString id = p.id(), name = nameOf_(p);
      // Filled in display order, in step with the rows, so its size tells Enter how many people
      // are listed.
      shown_ << id;
      rows.push_back(pickRow(QStringLiteral("people-person-") + id, avatarOf(p, name, 20), name, std::nullopt,
                             chosen_.contains(id),
                             [this, id] {
                               // The toggle must come before the rebuild, which reads chosen_ for
                               // the order, the marks, the groups and the count.
                               chosen_.toggle(id);
                               rebuild();
                             },
                             false));
    }
    l->addWidget(rowsPanel(rows));
  }
  // Runs without a null check because this picker always has a done button, made in the
  // constructor before the first rebuild.
  GlassSheetButton::Options o = done_->options();
  o.label = t.pickerDoneCount(chosen_.size());
  done_->setOptions(o);
}

QCoro::Task<std::optional<QStringList>> showGlassPeoplePicker(QWidget* context, QString eyebrow,
                                                              std::function<QString(const Profile&)> nameOf,
                                                              std::vector<Profile> people, QSet<QString> selectedIds,
                                                              QString title, std::vector<PickerShortcut> shortcuts) {
  // Here the title comes ahead of the people and the people ahead of nameOf, unlike this
  // function's own parameter order.
  auto* body = new GlassPeoplePicker(std::move(eyebrow), std::move(title), std::move(people), std::move(nameOf),
                                     selectedIds, std::move(shortcuts));
  co_return co_await showLiquidGlassSheet<QStringList>(context, body);
}

// ---- one person

// The panel that holds the rows: a glass panel clipped to radius 22, no taller than the limit, its
// rows scrolling above it.
class GlassPersonPicker::ListBox : public QWidget {
 public:
  ListBox() {
    setObjectName(QStringLiteral("picker-people-panel"));
    GlassPanel::castShadow(this);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    // The height is set by fit alone; the fixed policy keeps the surrounding column from
    // stretching the panel.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  void setContent(QWidget* content) {
    // Takes the old content out first, since setWidget would delete it on the spot; this way it
    // goes once control is back in the event loop.
    if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
    content->setAutoFillBackground(false);
    scroll_->setWidget(content);
    // QScrollArea::setWidget switches the background fill on, so it has to be switched off again
    // afterwards, or the content would cover the panel painted behind it.
    content->setAutoFillBackground(false);
    fit();
  }
  void setLimit(int limit) {
    limit_ = limit;
    fit();
  }
  // Takes the content's natural height at the present width, capped by the limit. With a limit of
  // 400, content of 120 gives a panel of 120, while content of 700 gives 400 and scrolls. No
  // content gives 0.
  void fit() {
    QWidget* c = scroll_->widget();
    // A width of at least 1 keeps the height query meaningful before the first layout.
    const int w = std::max(1, width());
    const int natural = c ? (c->hasHeightForWidth() ? c->heightForWidth(w) : c->sizeHint().height()) : 0;
    setFixedHeight(std::min(natural, limit_));
  }
  [[nodiscard]] QScrollArea* scroll() const { return scroll_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    GlassPanel::paintDecoration(p, rect(), this);
  }
  void resizeEvent(QResizeEvent*) override {
    scroll_->setGeometry(rect());
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 22, 22);
    // Painting a rounded panel does not clip child widgets, so the viewport is masked to the same
    // shape. The mask depends on the size and is therefore rebuilt on each resize.
    scroll_->viewport()->setMask(QRegion(clip.toFillPolygon().toPolygon()));
  }

 private:
  QScrollArea* scroll_;
  int limit_ = 160;
};

GlassPersonPicker::GlassPersonPicker(QString eyebrow, QString title, std::vector<GlassPerson> people,
                                     std::optional<QString> nowId, QWidget* parent)
    : QWidget(parent), people_(std::move(people)), nowId_(std::move(nowId)) {
  setObjectName(QStringLiteral("picker-people"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  GlassSheetHeader::Options h;
  h.eyebrow = eyebrow;
  h.title = title;
  column->addWidget(new GlassSheetHeader(h));
  column->addSpacing(16);
  search_ = searchField(QStringLiteral("picker-search"), &AppLocalizations::pickerSearchPeople, [this] { rebuild(); });
  pickOnlyMatchOnEnter(search_, this, [this] { return onlyOf(shown_, QStringLiteral("picker-person-")); });
  column->addWidget(search_);
  column->addSpacing(12);
  panel_ = new ListBox;
  column->addWidget(panel_);
  // The panel still has its starting limit of 160 here; the real one follows when the picker is
  // shown or resized.
  rebuild();
}

int GlassPersonPicker::maxListHeight(double windowHeight, double keyboard, double topInset) {
  // Half the window, or less if the keyboard and inset leave less, but never under 160. A height
  // of 844 with no keyboard or inset gives min(422, 584) = 422; a keyboard of 300 gives min(422,
  // 284) = 284; a window of 300 without one gives min(150, 40) = 40, raised to 160.
  return int(std::max(160.0, std::min(windowHeight / 2, windowHeight - keyboard - topInset - 260)));
}

void GlassPersonPicker::fitHeight() {
  const QWidget* window = this->window();
  panel_->setLimit(maxListHeight(window ? window->height() : 844));
}

void GlassPersonPicker::resizeEvent(QResizeEvent*) { fitHeight(); }

// During construction the picker is not yet inside its final window, so the height is measured
// again once it is shown.
void GlassPersonPicker::showEvent(QShowEvent*) { fitHeight(); }

void GlassPersonPicker::rebuild() {
  const AppLocalizations& t = uiTexts(this);
  const QString query = pickerQuery(search_->text());
  shown_.clear();
  // The new column is built apart from the panel and swapped in at the end, so the old rows stay
  // in place until then.
  auto* content = holderColumn(0);
  auto* l = static_cast<QVBoxLayout*>(content->layout());
  for (const GlassPerson& person : people_) {
    // A placeholder entry is listed only while there is no query; a search never matches it,
    // whatever its name.
    const bool keep = query.isEmpty() || (!person.placeholder && matchesQuery(query, {person.name}));
    if (!keep) continue;
    // shown_ is still without this person here, so the first kept row gets no divider above it.
    // Adding the id earlier would break that.
    if (!shown_.isEmpty()) {
      class Divider : public QWidget {
       public:
        Divider() { setFixedHeight(1); }

       protected:
        void paintEvent(QPaintEvent*) override {
          QPainter p(this);
          const bool rtl = layoutDirection() == Qt::RightToLeft;
          // The line starts where the names do: 14 margin + 36 disc + 14 gap = 64. In a row 360
          // wide it runs from 64 to 360, or from 0 to 296 when the layout is right to left.
          p.fillRect(QRectF(rtl ? 0 : 64, 0, std::max(0, width() - 64), 1), AppTheme::colors().hairline);
        }
      };
      l->addWidget(new Divider);
    }
    shown_ << person.id;
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(14, 11, 14, 11);
    row->setSpacing(0);
    if (person.placeholder) {
      class PlusDisc : public QWidget {
       public:
        // As wide as an avatar of radius 18, so names line up below each other in both kinds of
        // row.
        PlusDisc() { setFixedSize(36, 36); }

       protected:
        void paintEvent(QPaintEvent*) override {
          QPainter p(this);
          p.setRenderHint(QPainter::Antialiasing);
          fillRounded(p, rect(), 18, AppTheme::colors().warmWell);
          LumoIcon::paint(p, rect(), LumoGlyph::plusThin, AppTheme::colors().accent, 16);
        }
      };
      row->addWidget(new PlusDisc, 0, Qt::AlignVCenter);
    } else {
      row->addWidget(avatarOf(person.profile, person.name, 18), 0, Qt::AlignVCenter);
    }
    row->addSpacing(14);
    // Beside the avatar's middle, with or without a line under the name.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addStretch(1);
    auto* name = new StyledText(person.name, [] { return AppType::style(600, 15, AppTheme::colors().inkText); });
    name->setNoWrap(true);
    texts->addWidget(name);
    if (person.line) {
      auto* line = new StyledText(*person.line, [] { return AppType::style(400, 13, AppTheme::colors().muted); });
      line->setNoWrap(true);
      texts->addWidget(line);
    }
    texts->addStretch(1);
    row->addLayout(texts, 1);
    row->addSpacing(10);
    // The present person gets the pill in place of the chevron, but the row stays tappable and
    // answers its id like the others.
    if (nowId_ && person.id == *nowId_) {
      class NowPill : public QWidget {
       public:
        explicit NowPill(QString text) : text_(std::move(text)) {
          setObjectName(QStringLiteral("picker-now-pill"));
          const TextStyle s = style();
          // Sized once from the text: a width of 30.2 becomes 31 + 18 = 49, leaving about 9 at
          // each end. Rounding up keeps the text from being squeezed.
          setFixedSize(int(std::ceil(textWidth(s, text_))) + 18, int(std::ceil(s.lineHeight())) + 6);
        }
        // Shared by the constructor and paintEvent, so the pill is measured in the style it is
        // drawn in.
        static TextStyle style() { return AppType::style(600, 12, AppTheme::colors().darkGrey, 1.3); }

       protected:
        void paintEvent(QPaintEvent*) override {
          QPainter p(this);
          p.setRenderHint(QPainter::Antialiasing);
          fillRounded(p, rect(), height() / 2.0, AppTheme::colors().lightCream);
          drawText(p, rect(), style(), text_, {Qt::AlignCenter, 1, false});
        }

       private:
        QString text_;
      };
      row->addWidget(new NowPill(t.pickerNow()), 0, Qt::AlignVCenter);
    } else {
      row->addWidget(new LumoIcon(LumoGlyph::chevronNext, 16, AppTheme::colors().accent), 0, Qt::AlignVCenter);
    }
    auto* press = new PressFeedback(body, PressKind::row);
    press->setObjectName(QStringLiteral("picker-person-") + person.id);
    press->setAccessibleName(person.name);
    const QString id = person.id;
    press->setOnTap([this, id] { popSheet(this, id); });
    l->addWidget(press);
  }
  if (shown_.isEmpty() && !query.isEmpty()) {
    // This column was never handed to the panel and holds no rows, so it can be deleted directly,
    // without deleteLater.
    delete content;
    content = noMatch(search_->text().trimmed());
  }
  panel_->setContent(content);
}

QCoro::Task<std::optional<QString>> showGlassPersonPicker(QWidget* context, QString eyebrow,
                                                          std::vector<GlassPerson> people, QString title,
                                                          std::optional<QString> nowId) {
  auto* body = new GlassPersonPicker(std::move(eyebrow), std::move(title), std::move(people), std::move(nowId));
  co_return co_await showLiquidGlassSheet<QString>(context, body);
}

// ---- places

struct GlassPlacePicker::Lists {
  // The constructor fills this struct by position, so flats must stay ahead of buildings.
  std::vector<PickerFlat> flats;
  std::vector<PickerBuilding> buildings;
};

GlassPlacePicker::GlassPlacePicker(QString eyebrow, QString title, std::vector<PickerFlat> flats,
                                   std::vector<PickerBuilding> buildings, const QSet<QString>& selectedFlatIds,
                                   const QSet<QString>& selectedBuildingIds, bool single, QWidget* parent)
    : QWidget(parent),
      lists_(std::make_unique<Lists>(Lists{std::move(flats), std::move(buildings)})),
      single_(single),
      flatsChosen_(selectedFlatIds),
      buildingsChosen_(selectedBuildingIds) {
  const AppLocalizations& t = uiTexts(this);
  search_ = searchField(QStringLiteral("places-search"), &AppLocalizations::pickerSearch, [this] { rebuild(); });
  // The prefix is empty because shown_ holds whole row keys here: buildings and flats use
  // different prefixes. Both kinds count together, so one building and one flat are two matches
  // and Enter picks neither.
  pickOnlyMatchOnEnter(search_, this, [this] { return onlyOf(shown_, QString()); });
  list_ = holderColumn(8);
  GlassSheetHeader::Options h;
  h.eyebrow = eyebrow;
  h.title = title;
  GlassSheetButton* done = nullptr;
  // Only multiple choice needs a button. Its label is fixed, so it stays a local and rebuild never
  // touches it.
  if (!single_) {
    GlassSheetButton::Options o;
    o.primary = true;
    o.key = QStringLiteral("places-done");
    o.label = t.commonDone();
    o.onPressed = [this] { popSheet(this, QVariant::fromValue(result())); };
    done = new GlassSheetButton(o);
  }
  auto* sheet = new GlassFullSheet({new GlassSheetHeader(h), {search_, list_}, done, QStringLiteral("places-list")});
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(sheet);
  rebuild();
}

// Defined here, where Lists is complete, because the unique_ptr needs the full type to delete it.
GlassPlacePicker::~GlassPlacePicker() = default;

// Buildings come first, then flats, each in list order and regardless of the search. Choosing flat
// f1 and then building b1 answers b1, f1.
QList<PlaceRef> GlassPlacePicker::result() const {
  QList<PlaceRef> out;
  for (const PickerBuilding& b : lists_->buildings)
    if (buildingsChosen_.contains(b.id)) out << PlaceRef(BuildingPlace{b.id});
  for (const PickerFlat& f : lists_->flats)
    if (flatsChosen_.contains(f.id)) out << PlaceRef(FlatPlace{f.id});
  return out;
}

void GlassPlacePicker::rebuild() {
  const AppLocalizations& t = uiTexts(this);
  const QString query = pickerQuery(search_->text());
  QVBoxLayout* l = cleared(list_);
  shown_.clear();
  std::vector<QWidget*> buildingRows, flatRows;
  for (const PickerBuilding& b : lists_->buildings) {
    if (!matchesQuery(query, {b.label})) continue;
    const QString key = QStringLiteral("places-building-") + b.id, id = b.id;
    shown_ << key;
    buildingRows.push_back(pickRow(key, glyphWell(LumoGlyph::buildingTall), b.label, std::nullopt,
                                   buildingsChosen_.contains(id),
                                   [this, id] {
                                     // Single mode answers a list of one, so callers receive the
                                     // same type in both modes.
                                     if (single_) {
                                       popSheet(this, QVariant::fromValue(QList<PlaceRef>{PlaceRef(BuildingPlace{id})}));
                                       return;
                                     }
                                     buildingsChosen_.toggle(id);
                                     rebuild();
                                   },
                                   single_));
  }
  for (const PickerFlat& f : lists_->flats) {
    // The address takes part in the search although the row is built only from the name, the line
    // and the building.
    if (!flatMatches(query, f.name, f.address, f.building)) continue;
    const QString key = QStringLiteral("places-flat-") + f.id, id = f.id;
    shown_ << key;
    flatRows.push_back(pickRow(key, glyphWell(LumoGlyph::flat), f.name, flatLine(f.line, f.building),
                               flatsChosen_.contains(id),
                               [this, id] {
                                 if (single_) {
                                   popSheet(this, QVariant::fromValue(QList<PlaceRef>{PlaceRef(FlatPlace{id})}));
                                   return;
                                 }
                                 flatsChosen_.toggle(id);
                                 rebuild();
                               },
                               single_));
  }
  // One message covers both sections and appears only if neither has a match.
  if (buildingRows.empty() && flatRows.empty() && !query.isEmpty()) l->addWidget(noMatch(search_->text().trimmed()));
  // A section without rows is left out together with its label.
  if (!buildingRows.empty()) {
    l->addWidget(new GlassSectionLabel(t.pickerBuildings()));
    l->addWidget(rowsPanel(buildingRows));
  }
  if (!flatRows.empty()) {
    l->addWidget(new GlassSectionLabel(t.pickerFlats()));
    l->addWidget(rowsPanel(flatRows));
  }
}

QCoro::Task<std::optional<QList<PlaceRef>>> showGlassPlacePicker(
    QWidget* context, std::vector<PickerBuilding> buildings, QString eyebrow, std::vector<PickerFlat> flats,
    QString title, QSet<QString> selectedBuildingIds, QSet<QString> selectedFlatIds, bool single) {
  // The constructor takes flats before buildings, for the lists and for the selected ids, the
  // reverse of this function. Both id sets have the same type, so a swap there would compile
  // unnoticed.
  auto* body = new GlassPlacePicker(std::move(eyebrow), std::move(title), std::move(flats), std::move(buildings),
                                    selectedFlatIds, selectedBuildingIds, single);
  co_return co_await showLiquidGlassSheet<QList<PlaceRef>>(context, body);
}

}  // namespace app
