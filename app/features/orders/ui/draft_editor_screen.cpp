/*
 * Lets a member write a new order request or change an existing one, and saves it through the
 * drafts repository. The answers live in the screen's own fields, apart from the supplier, which
 * stays in its text field. A change goes into those fields first, and refresh then draws the rows
 * again from them inside the frame that build made. The picking steps are coroutines that share
 * asking_, so that one runs at a time, and they look at a QPointer to the screen after a wait
 * before touching it. Lines and their keys sit in two parallel lists that must change together.
 */
#include "app/features/orders/ui/draft_editor_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/widgets/housekeeping/widgets/checklist_pieces.h"
#include "app/core/domain/orders/data/drafts_repository.h"
#include "app/core/widgets/orders/draft_form_parts.h"
#include "app/core/widgets/orders/draft_pieces.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/orgs/org_members.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_metrics.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/behaviour/action_guards.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/datetime/day_picker.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/fields/keyboard_dismiss.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/motion/swipe_to_remove.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/pickers/glass_list_pickers.h"
#include "app/core/ui/prompts/address_sheet.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/core/util/uuid.h"
#include "app/features/orders/ui/drafts_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr int kOneOffMax = 80;

// An empty onTap makes a disabled button: the glyph takes the disabled colour and no tap handler
// is set. The colour is chosen before onTap is moved from, so the move has to stay last.
QWidget* roundButton(LumoGlyph glyph, const QString& key, std::function<void()> onTap) {
  auto* face = new QWidget;
  face->setFixedSize(34, 34);
  auto* h = new QHBoxLayout(face);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(new LumoIcon(glyph, 15, onTap ? AppTheme::colors().inkText : AppTheme::colors().disabledText), 0,
               Qt::AlignCenter);
  auto* press = new PressFeedback(face, PressKind::pill);
  press->setBorderRadius(17);
  press->setObjectName(key);
  if (onTap) press->setOnTap(std::move(onTap));
  return press;
}

// The bordered capsule of a line: minus, the number (typed on a tap) and plus.
class QtyStepper : public QWidget {
 public:
  // The quantity is fixed when the row is made, so the buttons ask for that number minus or plus
  // one and don't count by themselves. Setting a quantity redraws the rows, and the new stepper
  // then starts from the new number.
  QtyStepper(int index, int quantity, std::function<void(int)> onSet, std::function<void()> onType) {
    setObjectName(QStringLiteral("draft-line-qty-") + QString::number(index));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(2, 2, 2, 2);
    h->setSpacing(0);
    const QString n = QString::number(index);
    // At a quantity of 1 the minus gets no handler, so the stepper can't reach 0; a line is taken
    // out by swiping it or by answering 0 in its category's sheet.
    h->addWidget(roundButton(LumoGlyph::minus, QStringLiteral("draft-line-minus-") + n,
                             quantity > 1 ? std::function<void()>([onSet, quantity] { onSet(quantity - 1); })
                                          : std::function<void()>()));
    auto* number = new StyledText(QString::number(quantity), [] {
      TextStyle s = AppType::style(600, 15, AppTheme::colors().inkText);
      s.tabularFigures = true;
      return s;
    });
    number->setAlignment(Qt::AlignCenter);
    number->setMinimumWidth(32);
    auto* tap = new PressFeedback(number, PressKind::pill);
    tap->setObjectName(QStringLiteral("draft-line-number-") + n);
    tap->setOnTap(std::move(onType));
    h->addWidget(tap);
    h->addWidget(roundButton(LumoGlyph::plus, QStringLiteral("draft-line-plus-") + n,
                             [onSet, quantity] { onSet(quantity + 1); }));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppTheme::colors().hairline, 1));
    p.setBrush(AppTheme::colors().surface);
    // The half pixel inset keeps the one pixel outline inside the widget. Half the height as the
    // corner radius makes the ends full half circles.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  }
};

// The box a quantity is typed in: rounded and white with a hairline edge, the accent's while its
// field has the focus; a tap anywhere on it goes to the field.
class QuantityBox : public QWidget {
 public:
  explicit QuantityBox(QLineEdit* field) : field_(field) {
    setFixedSize(88, 44);
    // The field gives up its frame and its background so that the box painted behind it shows
    // through.
    field->setFrame(false);
    QPalette pal = field->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, AppTheme::colors().inkText);
    pal.setColor(QPalette::PlaceholderText, AppTheme::colors().faint);
    field->setPalette(pal);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(8, 0, 8, 0);
    l->addWidget(field);
    // Focus events go to the field and not to this widget, so the box has to listen in on them to
    // know when its edge changes colour.
    field->installEventFilter(this);
    KeyboardDismiss::focusOnTap(this, field);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    // This only asks for a repaint. The event is handed on to the base filter and not swallowed,
    // so the field still gets its focus change.
    if (watched == field_ && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) update();
    return QWidget::eventFilter(watched, e);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    // A stroke is drawn half on either side of its path, so the box is pulled in by half the edge;
    // otherwise the widget's bounds would cut off the outer half.
    const double half = AppMetrics::kNumberBoxEdge / 2;
    const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
    fillRounded(p, box, AppMetrics::kNumberBoxRadius, c.surface);
    strokeRounded(p, box, AppMetrics::kNumberBoxRadius, field_->hasFocus() ? c.accent : c.hairline,
                  AppMetrics::kNumberBoxEdge);
  }

 private:
  QLineEdit* field_;
};

// The category's items with a number box each; answers every item's number, 0 for an empty box.
class QuantitySheet : public QWidget {
 public:
  // Shows the numbers the request already has for these items, so saving the sheet unchanged
  // answers the same numbers again. Items without a line start empty.
  QuantitySheet(const QString& category, const QList<DraftItem>& items, const QHash<QString, int>& current) {
    setObjectName(QStringLiteral("draft-qty-sheet"));
    const AppLocalizations& t = uiTexts(this);
    auto* rows = new QWidget;
    auto* rv = new QVBoxLayout(rows);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->setSpacing(0);
    QLineEdit* previous = nullptr;
    for (const DraftItem& item : items) {
      if (!fields_.isEmpty()) rv->addWidget(new GlassRule);
      auto* row = new QWidget;
      row->setObjectName(QStringLiteral("draft-qty-row-") + item.id);
      auto* h = new QHBoxLayout(row);
      h->setContentsMargins(14, 6, 14, 6);
      h->addWidget(new StyledText(item.label, [] { return AppType::style(500, 15, AppTheme::colors().inkText); }), 1,
                   Qt::AlignVCenter);
      auto* field = new QLineEdit;
      field->setObjectName(QStringLiteral("draft-qty-") + item.id);
      field->setAlignment(Qt::AlignCenter);
      field->setMaxLength(5);
      // The validator and the length of five keep the number between 0 and 99999, so the toInt in
      // answer can't overflow.
      field->setValidator(new QIntValidator(0, 99999, field));
      field->setPlaceholderText(QStringLiteral("0"));
      field->setInputMethodHints(Qt::ImhDigitsOnly);
      field->setFont(fieldFont(AppType::style(600, 16, AppTheme::colors().inkText)));
      // A 0 is left out of the field, which then shows the placeholder, so an item nobody asked
      // for looks the same whether it was never set or was answered with 0.
      if (const int n = current.value(item.id, 0); n > 0) field->setText(QString::number(n));
      // Return walks down the list from one number to the next. The next field is the connection's
      // context, so the link goes when that field does.
      if (previous) QObject::connect(previous, &QLineEdit::returnPressed, field, [field] { field->setFocus(); });
      previous = field;
      h->addWidget(new QuantityBox(field));
      rv->addWidget(row);
      fields_.append({item.id, field});
    }
    QPointer<QuantitySheet> self(this);
    // Save closes the sheet with the answer map as its result, which addItems is waiting for.
    auto* save = new GlassSheetButton({.label = t.commonSave(),
                                       .onPressed = [self] { if (self) popSheet(self, QVariant(self->answer())); },
                                       .primary = true,
                                       .key = QStringLiteral("draft-qty-save")});
    auto* sheet = new GlassFullSheet({.header = new GlassSheetHeader({.title = category,
                                                                      .eyebrow = t.draftAddItems(),
                                                                      .closeKey = QStringLiteral("draft-qty-close")}),
                                      .children = {new GlassPanel(rows)},
                                      .foot = save});
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(sheet);
  }

  [[nodiscard]] QVariantMap answer() const {
    QVariantMap out;
    // An empty text turns into 0 through toInt, so untouched items are in the answer too. With
    // boxes reading "3" and "", the map holds 3 for the first id and 0 for the second, and the 0
    // is what tells mergeCategoryLines to leave that item out.
    for (const auto& [id, field] : fields_) out.insert(id, field->text().trimmed().toInt());
    return out;
  }

 private:
  QList<std::pair<QString, QLineEdit*>> fields_;
};

// The flat's or building's name and trimmed address; an unknown id still names its kind.
std::pair<QString, std::optional<QString>> placeLocation(const PlaceRef& place, const QList<FlatOption>& buildings,
                                                         const QList<Flat>& flats) {
  // A blank address counts as none, so callers have just one case for a place without an address.
  auto trimmed = [](const std::optional<QString>& s) -> std::optional<QString> {
    if (!s || s->trimmed().isEmpty()) return std::nullopt;
    return s->trimmed();
  };
  if (place.isFlat()) {
    for (const Flat& f : flats)
      if (f.id() == place.id()) return {f.name(), trimmed(f.address())};
    return {QStringLiteral("Flat"), std::nullopt};
  }
  for (const FlatOption& b : buildings)
    if (b.id == place.id()) return {b.label, trimmed(b.address)};
  return {QStringLiteral("Building"), std::nullopt};
}

}  // namespace

// Replaces the lines of one category with the sheet's answer and leaves one-off lines and other
// categories alone. Lines A x2, a one-off and B x1 have keys 0, 1, 2 and nextKey is 3. If A is
// answered 0 and B 4, the lines of A and B go, the one-off keeps key 1, and B x4 is added at the
// end with key 3. An item that stays on the request therefore still gets a new key and may move
// down.
void mergeCategoryLines(QList<DraftEditorLine>& lines, QList<int>& keys, int& nextKey, const QList<DraftItem>& items,
                        const QHash<QString, int>& answered) {
  QSet<QString> shown;
  for (const DraftItem& i : items) shown.insert(i.id);
  // Going from the back means that a removal shifts only positions already looked at. The same
  // position is removed from both lists, which keeps a line and its key together.
  for (qsizetype i = lines.size() - 1; i >= 0; --i)
    if (lines[i].itemId && shown.contains(*lines[i].itemId)) {
      lines.removeAt(i);
      keys.removeAt(i);
    }
  // The items are walked and not the answers, since a hash has no order; the new lines follow the
  // category's own order.
  for (const DraftItem& item : items) {
    const int n = answered.value(item.id, 0);
    if (n <= 0) continue;
    lines.append({item.id, item.label, n});
    keys.append(nextKey++);
  }
}

// Gives a quantity of at least 1 or nothing: " 12 " gives 12, while "0", "-3", "abc", an empty
// text and a number too big for an int give none. The prompt uses it both to check the text and to
// read it, so the two can't disagree.
std::optional<int> draftTypedQuantity(const QString& text) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  if (!ok || n < 1) return std::nullopt;
  return n;
}

// The length is taken after trimming and in QString's UTF-16 units, so most emoji count as two or
// more. addOneOff checks again with this same rule before it adds the line.
bool draftOneOffFits(const QString& text) {
  const QString s = text.trimmed();
  return !s.isEmpty() && s.size() <= kOneOffMax;
}

// Without a request the screen starts empty and saves a new one; with a request its values are
// copied into the fields that refresh draws from. The order below matters: build makes the slots
// and the error line, then come the button and the foot, and the watch is last because its
// callback calls refresh, which writes into those slots.
DraftEditorScreen::DraftEditorScreen(pobi::ProviderContainer& container, std::optional<DraftRequest> request,
                                     QWidget* parent)
    : QWidget(parent), container_(container), request_(std::move(request)) {
  setObjectName(QStringLiteral("draft-editor"));
  const AppLocalizations& t = uiTexts(this);
  if (request_) {
    neededBy_ = request_->neededBy;
    place_ = request_->place();
    placeLabel_ = request_->placeLabel;
    location_ = request_->location;
    for (const DraftLine& l : request_->lines) {
      lines_.append({l.itemId, l.label, l.quantity});
      // Keys count up and aren't used again on this screen, so a key still means the same line
      // after others are added or removed. A position doesn't.
      keys_.append(nextKey_++);
    }
    for (const DraftPerson& p : request_->people) {
      // The role decides which of the two lists a person joins; someone with any other role is in
      // neither.
      if (p.role == QLatin1String("viewer")) viewerIds_ << p.userId;
      else if (p.role == QLatin1String("approver")) approverIds_ << p.userId;
    }
  }

  page_ = new QVBoxLayout(this);
  page_->setContentsMargins(0, 0, 0, 0);
  build(request_ && request_->supplier ? *request_->supplier : QString());
  QPointer<DraftEditorScreen> self(this);
  saveButton_ = new InkPillButton({.glyph = LumoGlyph::tickBold,
                                   .label = editing() ? t.draftUpdateSave() : t.draftCreate(),
                                   .onTap = [self] { if (self) (void)self->save(); },
                                   .height = 56,
                                   .busyVerb = BusyVerb::save});
  saveButton_->setObjectName(QStringLiteral("draft-create"));
  foot_ = new DraftSaveFoot(this, saveButton_);
  // The people rows name members as the team's list arrives.
  watch_ = new pobi::WatchScope(this, container_, [this] {
    people_ = orgProfilesNow(*watch_);
    refresh();
  });
  // The constructor doesn't call refresh itself, so this first run of the callback is what fills
  // the empty slots.
  watch_->rebuildNow();
}

// The page's rows around the slots that refresh fills; made again in the new words when the
// language changes, keeping what was typed.
void DraftEditorScreen::build(const QString& supplier) {
  const AppLocalizations& t = uiTexts(this);
  if (body_) {
    page_->removeWidget(body_);
    // deleteLater waits for the event loop, so the old rows are hidden at once and don't show
    // beside the new ones in the meantime.
    body_->hide();
    body_->deleteLater();
  }
  auto* host = new QWidget;
  body_ = host;
  page_->addWidget(host, 1);
  auto* column = ShellPages::scrolledColumn(host, QStringLiteral("draft-editor-scroll"));
  auto* col = new QVBoxLayout(column);
  // The deep bottom margin lets the last rows scroll clear of the save foot, which lies over the
  // page and isn't part of its layout.
  col->setContentsMargins(20, 8, 20, 120);
  col->setSpacing(8);

  col->addWidget(new ChecklistSectionLabel(t.draftDetailsSection()));
  auto* details = new ChecklistCard;
  // The slots start empty and refresh fills them. Calling build without a refresh after it would
  // leave the page without its day, place, items and people.
  neededSlot_ = draftFormSlot();
  placeSlot_ = draftFormSlot();
  details->addRow(neededSlot_);
  details->addRow(placeSlot_);
  supplier_ = draftPlainLine(t.draftSupplierHint(), QStringLiteral("draft-supplier"));
  // The field is the only place the supplier's text is kept. That is why a rebuild has to be given
  // the text, and why save reads it from the field.
  supplier_->setText(supplier);
  details->addRow(new DraftDoorRow(
      {.glyph = LumoGlyph::cart, .title = t.draftSupplierLabel(), .optional = true, .field = supplier_}));
  col->addWidget(details);

  itemsSlot_ = draftFormSlot();
  col->addWidget(itemsSlot_);
  QPointer<DraftEditorScreen> self(this);
  col->addWidget(new DraftDashedTile(t.draftAddItems(), [self] { if (self) (void)self->addItems(); },
                                     QStringLiteral("draft-add-items")));

  col->addWidget(new ChecklistSectionLabel(t.draftPeopleSection()));
  peopleSlot_ = draftFormSlot();
  col->addWidget(peopleSlot_);
  col->addWidget(new StyledText(t.draftPeopleHint(), [] { return AppType::style(400, 13, AppTheme::colors().muted); }));
  errorLine_ = new StyledText({}, [] { return AppType::style(500, 14, AppTheme::colors().danger); });
  errorLine_->setObjectName(QStringLiteral("draft-error"));
  col->addWidget(errorLine_);
  col->addStretch(1);
  // A widget made later lies above its older siblings, so after a rebuild the foot must be brought
  // back to the front. During the first build there is no foot yet.
  if (foot_) foot_->raise();
}

void DraftEditorScreen::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // Without a supplier field the page hasn't been built, so there is nothing to put into new
  // words.
  if (e->type() != QEvent::LanguageChange || !supplier_) return;
  const AppLocalizations& t = uiTexts(this);
  // The text is read out of the old field before build replaces it. The other answers are in the
  // screen's fields and come back with the refresh below.
  build(supplier_->text());
  saveButton_->setLabel(editing() ? t.draftUpdateSave() : t.draftCreate());
  refresh();
}

// The error is kept as a function of the texts and not as a finished sentence, so the same failure
// is put into the new words after a language change.
std::optional<QString> DraftEditorScreen::error() const {
  return error_ ? std::optional(error_(uiTexts(this))) : std::nullopt;
}

void DraftEditorScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // No layout holds the foot, so it has to be placed again when the screen's size changes.
  placeDraftSaveFoot(foot_);
}

// An id without a known profile gets the general word for someone, so the row still shows as many
// names as there are people, even before the team's list has arrived.
QString DraftEditorScreen::namesOf(const QStringList& ids) {
  const AppLocalizations& t = uiTexts(this);
  QStringList names;
  for (const QString& id : ids) {
    const Profile* p = people_.find(id);
    names << (p ? personName(p) : t.commonSomeone());
  }
  return names.join(QStringLiteral(", "));
}

// Makes the rows anew from the current answers, so their handlers hold values that are up to date.
// Code that changes an answer has to call this for the change to show. The supplier field isn't
// made again, so typing in it isn't disturbed by a redraw.
void DraftEditorScreen::refresh() {
  const AppLocalizations& t = uiTexts(this);
  QPointer<DraftEditorScreen> self(this);
  fillDraftFormSlot(neededSlot_,
       new DraftDoorRow({.glyph = LumoGlyph::calendar,
                         .title = t.draftNeededBy(),
                         .value = neededBy_ ? draftDay(t, *neededBy_) : t.draftNotSet(),
                         .onTap = [self] { if (self) (void)self->pickDay(); },
                         .trailing = neededBy_ ? new DraftClearDisc([self] { if (self) self->setNeededBy(std::nullopt); },
                                                                    QStringLiteral("draft-needed-by-clear"))
                                               : nullptr,
                         .key = QStringLiteral("draft-needed-by")}));
  // There is no hint without a place. With one, a missing or blank location says it is unknown, a
  // link is shown as a short label for a map link, and other text is shown as it is.
  std::optional<QString> hint;
  if (place_)
    hint = !location_ || location_->trimmed().isEmpty() ? t.draftLocationUnknown()
           : looksLikeLink(location_)                     ? t.addressMapLink()
                                                           : *location_;
  fillDraftFormSlot(placeSlot_, new DraftDoorRow({.glyph = LumoGlyph::houseFlats,
                                     .title = t.draftFlatOrBuilding(),
                                     .optional = true,
                                     .value = place_ ? placeLabel_.value_or(t.draftNotSet()) : t.draftNotSet(),
                                     .hint = hint,
                                     .onTap = [self] { if (self) (void)self->pickPlace(); },
                                     .trailing = place_ ? new DraftClearDisc(
                                                              [self] {
                                                                if (!self) return;
                                                                // The label and the location describe the place, so
                                                                // the three are cleared together, just as pickPlace
                                                                // sets them together.
                                                                self->place_.reset();
                                                                self->placeLabel_.reset();
                                                                self->location_.reset();
                                                                self->refresh();
                                                              },
                                                              QStringLiteral("draft-place-clear"))
                                                        : nullptr,
                                     .key = QStringLiteral("draft-place")}));

  auto* items = new QWidget;
  auto* iv = new QVBoxLayout(items);
  iv->setContentsMargins(0, 0, 0, 0);
  iv->setSpacing(8);
  iv->addWidget(new ChecklistSectionLabel(
      t.draftItemsSection(), lines_.isEmpty() ? std::nullopt : std::optional(t.draftItemCount(lines_.size()))));
  if (!lines_.isEmpty()) {
    auto* card = new ChecklistCard;
    for (int i = 0; i < lines_.size(); ++i) {
      const DraftEditorLine& line = lines_[i];
      // The key is for the swipe, which first asks and so may finish after the list has changed.
      // The stepper can use the position, because a change to the lines makes the rows again with
      // new positions.
      const int key = keys_[i];
      auto* row = new QWidget;
      auto* h = new QHBoxLayout(row);
      h->setContentsMargins(16, 9, 12, 9);
      h->addWidget(new StyledText(line.label, [] { return AppType::style(400, 15, AppTheme::colors().inkText); }), 1,
                  Qt::AlignVCenter);
      h->addWidget(new QtyStepper(
          i, line.quantity, [self, i](int n) { if (self) self->setQuantity(i, n); },
          [self, i] { if (self) (void)self->typeQuantity(i); }));
      // line is a reference into lines_ and may not outlive this pass, so the question gets its
      // own copy of the label.
      const QString label = line.label;
      auto* swipe = new SwipeToRemove({.content = row,
                                       .confirm = [self, label]() -> QCoro::Task<bool> {
                                         if (!self) co_return false;
                                         const AppLocalizations& tx = uiTexts(self);
                                         auto asking = showSheetConfirm(self, {.title = tx.draftLineRemoveTitle(label),
                                                                               .message = tx.draftLineRemoveBody(),
                                                                               .confirmLabel = tx.commonRemove(),
                                                                               .cancelLabel = tx.commonCancel(),
                                                                               .danger = true});
                                         co_return co_await std::move(asking);
                                       },
                                       .onRemoved = [self, key]() -> QCoro::Task<void> {
                                         // If the line has already gone, removeLineByKey doesn't
                                         // find the key and does nothing.
                                         if (self) self->removeLineByKey(key);
                                         co_return;
                                       },
                                       .panelColor = AppTheme::colors().danger,
                                       .radius = 0,
                                       .panelKey = QStringLiteral("draft-line-swipe-") + QString::number(key)});
      card->addRow(swipe);
    }
    iv->addWidget(card);
  }
  fillDraftFormSlot(itemsSlot_, items);

  // Builds the row for one of the two lists. The button passes the same flag to pickPeople, so the
  // row and the list it changes stay matched.
  auto peopleRow = [&](bool approvers) {
    const QStringList& ids = approvers ? approverIds_ : viewerIds_;
    auto* add = new InkPillButton({.glyph = LumoGlyph::personAdd,
                                   .label = t.commonAdd(),
                                   .onTap = [self, approvers] { if (self) (void)self->pickPeople(approvers); },
                                   .height = 40,
                                   .light = true});
    add->setObjectName(approvers ? QStringLiteral("draft-pick-approvers") : QStringLiteral("draft-pick-viewers"));
    return new DraftDoorRow({.glyph = approvers ? LumoGlyph::approve : LumoGlyph::eye,
                             .title = approvers ? t.draftApprovers() : t.draftViewers(),
                             .value = ids.isEmpty() ? std::nullopt : std::optional(namesOf(ids)),
                             .trailing = add,
                             .key = approvers ? QStringLiteral("draft-approvers") : QStringLiteral("draft-viewers")});
  };
  auto* people = new ChecklistCard;
  people->addRow(peopleRow(false));
  people->addRow(peopleRow(true));
  fillDraftFormSlot(peopleSlot_, people);

  errorLine_->setText(error_ ? error_(t) : QString());
  errorLine_->setVisible(bool(error_));
}

void DraftEditorScreen::setNeededBy(std::optional<QDate> day) {
  neededBy_ = day;
  refresh();
}

// Quietly ignores a position outside the list and a quantity under 1. typeQuantity relies on this
// when its line has gone in the meantime, as the lookup then gives -1.
void DraftEditorScreen::setQuantity(int index, int quantity) {
  if (index < 0 || index >= lines_.size() || quantity < 1) return;
  lines_[index].quantity = quantity;
  refresh();
}

void DraftEditorScreen::addOneOff(const QString& label) {
  if (!draftOneOffFits(label)) return;
  // A one-off has no item id, so the category sheets neither show it nor remove it. Adding the
  // same words twice makes two lines.
  lines_.append({std::nullopt, label.trimmed(), 1});
  keys_.append(nextKey_++);
  error_ = {};
  refresh();
}

void DraftEditorScreen::removeLineByKey(int key) {
  const qsizetype at = keys_.indexOf(key);
  if (at < 0) return;
  lines_.removeAt(at);
  keys_.removeAt(at);
  refresh();
}

// Closing the picker without a day leaves the current one as it was; taking the day away is done
// with the row's clear disc.
QCoro::Task<void> DraftEditorScreen::pickDay() {
  if (asking_) co_return;
  asking_ = true;
  QPointer<DraftEditorScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  const QDate today = OrgClock::today();
  const QString locale = t.localeName();
  auto asking = showGlassDayPicker(
      this, {.eyebrow = t.draftNeededByEyebrow(),
             .first = today.addYears(-1),
             .last = today.addYears(2),
             .title = t.draftNeededBy(),
             .today = today,
             .initial = neededBy_.value_or(today),
             .titleOf = [texts = AppLocalizations::current()](std::optional<QDate> d) -> std::optional<QString> {
               // These callbacks run while the picker is open. They hold the texts by shared
               // pointer, so the words stay alive even if the app moves to another language
               // meanwhile.
               return d ? draftDay(*texts, *d) : texts->draftNeededBy();
             },
             .subtitleOf = [texts = AppLocalizations::current(), today](std::optional<QDate> d) -> std::optional<QString> {
               if (d && *d == today) return texts->pickerToday();
               return std::nullopt;
             },
             .confirmLabelOf = [texts = AppLocalizations::current()](std::optional<QDate> d) -> std::optional<QString> {
               return d ? texts->draftSetNeededBy(draftDay(*texts, *d)) : texts->pickerPickDay();
             },
             .brassPick = true,
             .typeInstead = true});
  const std::optional<QDate> day = co_await std::move(asking);
  // The screen may have been closed during the wait, so this check has to come before asking_ or
  // any other member is touched.
  if (!self) co_return;
  asking_ = false;
  if (day) setNeededBy(*day);
}

// Reads the flats and buildings, asks for a place and sets its name and address at once. If the
// address is a map link, it then tries to swap the link for a readable address. asking_ is already
// released by then, so a slow lookup doesn't block the other pickers.
QCoro::Task<void> DraftEditorScreen::pickPlace() {
  if (asking_) co_return;
  asking_ = true;
  QPointer<DraftEditorScreen> self(this);
  pobi::ProviderContainer& c = container_;
  auto readingFlats = readForTap(this, c, flatsProvider, QStringLiteral("draft flats"));
  const std::optional<QList<Flat>> flats = co_await std::move(readingFlats);
  if (!self) co_return;
  auto readingBuildings =
      readForTap(this, c, flatOptionsProvider(FlatOptionKind::building), QStringLiteral("draft buildings"));
  const std::optional<QList<FlatOption>> buildings = co_await std::move(readingBuildings);
  if (!self) co_return;
  // If either list couldn't be read, the picker isn't shown. The flag must be released here, or
  // the screen would refuse further pickers.
  if (!flats || !buildings) {
    asking_ = false;
    co_return;
  }
  std::vector<PickerFlat> offeredFlats;
  for (const Flat& f : *flats) offeredFlats.push_back({f.id(), f.name(), f.address(), f.building(), std::nullopt});
  std::vector<PickerBuilding> offeredBuildings;
  QList<FlatOption> active;
  for (const FlatOption& b : *buildings)
    if (b.active) {
      offeredBuildings.push_back({b.id, b.label});
      active << b;
    }
  const AppLocalizations& t = uiTexts(this);
  QSet<QString> pickedBuildings, pickedFlats;
  // The current place goes into the set of its own kind, so the picker opens with it chosen.
  if (place_) (place_->isFlat() ? pickedFlats : pickedBuildings).insert(place_->id());
  auto asking = showGlassPlacePicker(this, offeredBuildings, editing() ? t.draftEditTitle() : t.draftNewRequest(),
                                     offeredFlats, t.draftPlacePickTitle(), pickedBuildings, pickedFlats);
  const std::optional<QList<PlaceRef>> picked = co_await std::move(asking);
  if (!self) co_return;
  asking_ = false;
  // Both a closed picker and an empty choice leave the place as it was.
  if (!picked || picked->isEmpty()) co_return;
  // A request has one place, but the picker can give back several, the current one among them. The
  // first that differs from the current one wins: with flat A set, an answer of A and B takes B,
  // and an answer of just A keeps A. Kind and id are both compared, since a flat and a building
  // are told apart by both.
  PlaceRef chosen = picked->first();
  for (const PlaceRef& p : *picked)
    if (!place_ || p.isFlat() != place_->isFlat() || p.id() != place_->id()) {
      chosen = p;
      break;
    }
  const auto [name, address] = placeLocation(chosen, active, *flats);
  place_ = chosen;
  placeLabel_ = name;
  location_ = address;
  // The place shows straight away, with the link's label as its hint, while the address is still
  // being looked up.
  refresh();
  if (!looksLikeLink(address)) co_return;
  // A map link reads better as the address it leads to; any failure keeps the link.
  const std::shared_ptr<const AddressResolver> resolver = c.read(addressResolverProvider);
  std::optional<ResolvedAddress> resolved;
  try {
    auto resolving = resolver->resolve(*address);
    resolved = co_await std::move(resolving);
  } catch (...) {
    resolved.reset();
  }
  // An answer that is blank or is again a link is no better than what the row has, so it is
  // dropped.
  if (!self || !resolved || looksLikeLink(resolved->address) || resolved->address.trimmed().isEmpty()) co_return;
  // The place may have been changed or cleared during the lookup. Without this check the old
  // place's address would land on the new one.
  if (!place_ || place_->isFlat() != chosen.isFlat() || place_->id() != chosen.id()) co_return;
  location_ = resolved->address;
  refresh();
}

QCoro::Task<void> DraftEditorScreen::typeQuantity(int index) {
  if (asking_ || index < 0 || index >= lines_.size()) co_return;
  asking_ = true;
  QPointer<DraftEditorScreen> self(this);
  // The key is noted before the wait, because the line's position may have changed by the time the
  // number is typed. It is turned back into a position at the end.
  const int key = keys_[index];
  const std::shared_ptr<const AppLocalizations> texts = AppLocalizations::current();
  auto asking = showSheetPrompt(this, {.title = lines_[index].label,
                                       .initial = QString::number(lines_[index].quantity),
                                       .keyboardType = KeyboardKind::number,
                                       .fieldKey = QStringLiteral("draft-qty-prompt"),
                                       .validate = [texts](const QString& s) -> std::optional<QString> {
                                         if (!draftTypedQuantity(s)) return texts->draftNoItems();
                                         return std::nullopt;
                                       }});
  const std::optional<QString> answer = co_await std::move(asking);
  if (!self) co_return;
  asking_ = false;
  const std::optional<int> n = answer ? draftTypedQuantity(*answer) : std::nullopt;
  if (n) setQuantity(int(keys_.indexOf(key)), *n);
}

// addItems calls this while it holds asking_ and releases the flag afterwards. A check of asking_
// in here would therefore stop it at once.
QCoro::Task<void> DraftEditorScreen::typeOneOff() {
  QPointer<DraftEditorScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  const std::shared_ptr<const AppLocalizations> texts = AppLocalizations::current();
  auto asking = showSheetPrompt(this, {.title = t.draftTypeOwnItemTitle(),
                                       .body = t.draftTypeOwnItemBody(),
                                       .capitalization = Capitalization::sentences,
                                       .fieldKey = QStringLiteral("draft-one-off"),
                                       .validate = [texts](const QString& s) -> std::optional<QString> {
                                         if (!draftOneOffFits(s)) return texts->draftTypeOwnItemEmpty();
                                         return std::nullopt;
                                       },
                                       .confirmLabel = t.commonAdd()});
  const std::optional<QString> answer = co_await std::move(asking);
  if (self && answer) self->addOneOff(*answer);
}

// Offers an own item or a category, and for a category shows its items with their numbers. The
// flag stays set across the menu and the sheet that follows, so each early way out while the
// screen lives has to release it.
QCoro::Task<void> DraftEditorScreen::addItems() {
  if (asking_) co_return;
  asking_ = true;
  QPointer<DraftEditorScreen> self(this);
  pobi::ProviderContainer& c = container_;
  auto readingCategories = readForTap(this, c, draftCategoriesProvider, QStringLiteral("draft categories"));
  const std::optional<QList<DraftCategory>> categories = co_await std::move(readingCategories);
  if (!self) co_return;
  if (!categories) {
    asking_ = false;
    co_return;
  }
  const AppLocalizations& t = uiTexts(this);
  std::vector<SheetMenuEntry<QString>> entries{
      {.value = QString(), .label = t.draftTypeOwnItem(), .glyph = LumoGlyph::pencil, .key = QStringLiteral("draft-add-custom")}};
  for (const DraftCategory& cat : *categories)
    entries.push_back({.value = cat.id, .label = cat.label, .key = QStringLiteral("draft-add-category-") + cat.id});
  auto choosing = showSheetMenu<QString>(this, std::move(entries), t.draftPickCategory());
  const std::optional<QString> chosen = co_await std::move(choosing);
  if (!self) co_return;
  // No value means that the menu was closed. An empty value is the entry for typing an own item,
  // so the two must be told apart in this order.
  if (!chosen) {
    asking_ = false;
    co_return;
  }
  if (chosen->isEmpty()) {
    co_await typeOneOff();
    if (self) self->asking_ = false;
    co_return;
  }
  QString categoryLabel;
  for (const DraftCategory& cat : *categories)
    if (cat.id == *chosen) categoryLabel = cat.label;
  auto readingItems = readForTap(this, c, draftItemsProvider, QStringLiteral("draft items"));
  const std::optional<QList<DraftItem>> allItems = co_await std::move(readingItems);
  if (!self) co_return;
  if (!allItems) {
    asking_ = false;
    co_return;
  }
  QList<DraftItem> items;
  for (const DraftItem& i : *allItems)
    if (i.categoryId == *chosen) items << i;
  // One-off lines have no id to look up and are left out; items of other categories do no harm, as
  // the sheet asks only for its own.
  QHash<QString, int> current;
  for (const DraftEditorLine& l : lines_)
    if (l.itemId) current.insert(*l.itemId, l.quantity);
  auto showing = showLiquidGlassSheet<QVariantMap>(this, new QuantitySheet(categoryLabel, items, current));
  const std::optional<QVariantMap> answer = co_await std::move(showing);
  if (!self) co_return;
  asking_ = false;
  if (!answer) co_return;
  QHash<QString, int> answered;
  for (auto it = answer->cbegin(); it != answer->cend(); ++it) answered.insert(it.key(), it.value().toInt());
  // The same filtered items that the sheet showed are passed on, because mergeCategoryLines clears
  // the lines of exactly these before adding the answers.
  mergeCategoryLines(lines_, keys_, nextKey_, items, answered);
  error_ = {};
  refresh();
}

QCoro::Task<void> DraftEditorScreen::pickPeople(bool approvers) {
  if (asking_) co_return;
  asking_ = true;
  QPointer<DraftEditorScreen> self(this);
  pobi::ProviderContainer& c = container_;
  auto reading = readForTap(this, c, orgMembersProvider, QStringLiteral("draft members"));
  const std::optional<QList<Profile>> members = co_await std::move(reading);
  if (!self) co_return;
  if (!members) {
    asking_ = false;
    co_return;
  }
  // The member's own profile isn't offered. If it isn't loaded, myId stays empty, no id equals it,
  // and the whole list is offered.
  std::optional<QString> myId;
  const auto me = c.read(profileProvider);
  if (const ProfileValue* v = me.valueOrNull(); v && *v) myId = (*v)->id();
  std::vector<Profile> offered;
  for (const Profile& p : *members)
    if (p.id() != myId) offered.push_back(p);
  const AppLocalizations& t = uiTexts(this);
  const QStringList& current = approvers ? approverIds_ : viewerIds_;
  const QSet<QString> selected(current.begin(), current.end());
  const QString someone = t.commonSomeone();
  auto asking = showGlassPeoplePicker(this, editing() ? t.draftEditTitle() : t.draftNewRequest(),
                                      [someone](const Profile& p) { return p.displayName(someone); }, offered, selected,
                                      approvers ? t.draftApproversPickTitle() : t.draftViewersPickTitle());
  const std::optional<QStringList> picked = co_await std::move(asking);
  if (!self) co_return;
  asking_ = false;
  // A closed picker changes nothing, but an empty list is a real answer and clears the viewers or
  // approvers.
  if (!picked) co_return;
  (approvers ? approverIds_ : viewerIds_) = *picked;
  refresh();
}

// Writes the request once at a time and closes the screen with true when it worked. On failure the
// screen stays open with its answers, so the member can try again.
QCoro::Task<void> DraftEditorScreen::save() {
  if (busy_) co_return;
  if (lines_.isEmpty()) {
    // The text's member function is stored itself, and it is called with the texts when the line
    // is drawn.
    error_ = &AppLocalizations::draftNoItems;
    refresh();
    co_return;
  }
  QPointer<DraftEditorScreen> self(this);
  // The container is needed after the write, when the screen and its members may be gone, so its
  // address is taken beforehand.
  pobi::ProviderContainer* c = &container_;
  busy_ = true;
  saveButton_->setBusy(true);
  error_ = {};
  refresh();
  QList<DraftLineInput> lines;
  for (const DraftEditorLine& l : lines_) lines.append({l.itemId, l.label, l.quantity});
  // One id per screen: a retry after a lost answer finds the request the first try made.
  if (newId_.isEmpty()) newId_ = newUuid();
  const DraftsRepository repo = c->read(draftsRepositoryProvider);
  // The exception is kept beyond the catch because the error line asks for its reason again each
  // time it is put into words.
  std::exception_ptr failure;
  try {
    if (request_) {
      auto writing = repo.updateRequest(approverIds_, request_->id, lines, location_, neededBy_, place_, placeLabel_,
                                        supplier_->text(), viewerIds_);
      co_await std::move(writing);
    } else {
      auto writing = repo.createRequest(newId_, approverIds_, lines, location_, neededBy_, place_, placeLabel_,
                                        supplier_->text(), viewerIds_);
      co_await std::move(writing);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    // The lists are told to reload even if the screen was closed during the write, since the
    // request has changed all the same.
    invalidateDraftsIn(*c);
    AppHaptics::commit();
    if (self) popSheet(self, QVariant(true));
    co_return;
  }
  AppHaptics::failure();
  CrashReporting::report(QStringLiteral("draft save"), failure);
  if (!self) co_return;
  // Only a failure lifts the busy state. After a success it stays on, so a second tap can't save
  // again while the screen closes.
  self->busy_ = false;
  self->saveButton_->setBusy(false);
  self->error_ = [failure](const AppLocalizations& tx) { return tx.commonCouldNotSave(failureReason(tx, failure)); };
  self->refresh();
}

}  // namespace app
