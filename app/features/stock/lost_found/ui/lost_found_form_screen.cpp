/*
 * Builds the form that logs a new found item or edits a stored one, and saves it. The constructor
 * lays out cards with empty slots; refresh() fills those that show chosen values, and
 * refreshPhoto(), run by the watch scope, fills the photo row. Pickers run through the shared
 * picking_ and end in a setter, which stores the value and redraws. save() turns the fields into a
 * draft, reads the profile, uploads a new photo, writes the row and invalidates the list. A wait
 * can outlast the screen, so coroutines test a QPointer before touching the form again.
 */
#include "app/features/stock/lost_found/ui/lost_found_form_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/widgets/housekeeping/widgets/checklist_pieces.h"
#include "app/core/widgets/orders/draft_form_parts.h"
#include "app/core/widgets/orders/draft_pieces.h"
#include "app/core/ui/media/add_photo_sheet.h"
#include "app/core/ui/media/media_thumbs.h"
#include "app/core/media/photo_processing.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/datetime/day_picker.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/forms/segment_track.h"
#include "app/core/ui/pickers/frame_pick_sheet.h"
#include "app/core/ui/pickers/glass_list_pickers.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/text/layout_alignment.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/core/util/uuid.h"
#include "app/features/stock/lost_found/data/lost_found_repository.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace app {

namespace {

// Both limits count QString units, so a character stored as a surrogate pair counts as two.
constexpr int kNameMax = 80;
constexpr int kDescMax = 500;
constexpr int kThumbEdge = 480;
// These keys tie together the error texts, the scroll targets and, except for the name and the
// left place, the slots. An error under a key without a scroll target would be shown but not
// scrolled to.
const QString kCategory = QStringLiteral("category");
const QString kNameField = QStringLiteral("name");
const QString kFound = QStringLiteral("found");
const QString kLeft = QStringLiteral("left");

// A picked photo's preview, decoded small for its 48-point square.
class PickedSquare : public QWidget {
 public:
  explicit PickedSquare(const QByteArray& bytes) {
    setFixedSize(48, 48);
    QImage image = QImage::fromData(bytes);
    // 144 is three times the 48-point side, which leaves enough pixels for a dense screen. The
    // height follows the shape: 1200 by 900 becomes 144 by 108. Bytes that cannot be decoded leave
    // image_ null, and then just the background is painted.
    if (!image.isNull()) image_ = image.scaledToWidth(144, Qt::SmoothTransformation);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 10, 10);
    p.setClipPath(clip);
    p.fillRect(rect(), AppTheme::colors().warmWell);
    if (image_.isNull()) return;
    // Fills the square and lets the longer side hang over: 144 by 108 becomes 64 by 48, drawn from
    // x = -8, so the clip cuts 8 points off the left and the right.
    const QSizeF scaled = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    const QRectF target(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    p.drawImage(target, image_);
  }

 private:
  QImage image_;
};

QWidget* section(const QString& label) {
  auto* s = new ChecklistSectionLabel(label);
  return s;
}

// Qt draws a text box's placeholder at the left whatever the layout's direction: the box draws its
// hint itself, at the start of the layout.
class HintedBox : public QPlainTextEdit {
 public:
  explicit HintedBox(QString hint) : hint_(std::move(hint)) {}

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPlainTextEdit::paintEvent(e);
    // The hint is shown only while the document is empty, so the first typed character takes it
    // away.
    if (!document()->isEmpty() || hint_.isEmpty()) return;
    // A scroll area shows its content on the viewport, so the painter has to open there and not on
    // the box itself.
    QPainter p(viewport());
    const TextStyle s = AppType::style(400, 14, AppTheme::colors().faint);
    drawText(p, QRectF(viewport()->rect()), s, hint_,
             {.align = Qt::AlignLeading | Qt::AlignTop, .maxLines = 2, .direction = layoutDirection()});
  }

 private:
  QString hint_;
};

QPlainTextEdit* plainBox(const QString& hint, const QString& key, int height) {
  auto* box = new HintedBox(hint);
  box->setObjectName(key);
  box->setFrameShape(QFrame::NoFrame);
  // The hint is painted by hand and not set as the placeholder, so assistive tools get it through
  // the description.
  box->setAccessibleDescription(hint);
  box->setFont(fieldFont(AppType::style(400, 14, AppTheme::colors().inkText)));
  box->setFixedHeight(height);
  // The hint is drawn from the corner of the viewport. Without the document's own margin, typed
  // text starts at that corner too and does not jump when it replaces the hint.
  box->document()->setDocumentMargin(0);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette pal = box->palette();
  // A transparent base lets the card behind the box show through.
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::PlaceholderText, AppTheme::colors().faint);
  box->setPalette(pal);
  alignByLayout(box);
  return box;
}

// Longer input, typed or pasted, keeps its first characters.
void capText(QPlainTextEdit* box, int max, bool oneLine) {
  // Works on the whole text after each change. With a limit of 80, a pasted text of 90 keeps its
  // first 80; in a one-line box a line break becomes a space, so two pasted lines stay apart as
  // words.
  QString text = box->toPlainText();
  const QString before = text;
  if (oneLine) text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  if (text.size() > max) text = text.left(max);
  // Setting the text again would reset the cursor and the undo history, so a text within the limit
  // is left alone.
  if (text == before) return;
  // setPlainText() emits textChanged, which would call back into the handler that is running now.
  const QSignalBlocker block(box);
  box->setPlainText(text);
  // setPlainText() puts the cursor at the start; typing has to go on at the end.
  box->moveCursor(QTextCursor::End);
}

}  // namespace

// The earliest day the day picker offers, one year back. From 29 February 2024 it is 1 March 2023,
// where addYears(-1) would give 28 February 2023. From 15 May 2025 it is 15 May 2024.
QDate lostFoundFirstDay(QDate today) {
  if (today.month() == 2 && today.day() == 29) return QDate(today.year() - 1, 3, 1);
  return today.addYears(-1);
}

LostFoundFormScreen::LostFoundFormScreen(pobi::ProviderContainer& container, std::optional<LostFoundItem> item,
                                         QWidget* parent)
    : QWidget(parent), container_(container), item_(std::move(item)) {
  setObjectName(QStringLiteral("lf-form"));
  const AppLocalizations& t = uiTexts(this);
  // An edit starts from the stored values. A place can have a name but no flat or building id;
  // then foundAt_ stays empty and foundName_ alone stands for it, which validated() accepts.
  if (item_) {
    id_ = item_->id;
    category_ = item_->category;
    foundAt_ = placeOf(item_->foundFlatId, item_->foundBuildingId);
    foundName_ = item_->foundPlaceName;
    foundOn_ = item_->foundOn;
    leftKind_ = item_->leftKind;
    storageId_ = item_->leftStorageId;
    leftPlace_ = placeOf(item_->leftFlatId, item_->leftBuildingId);
    // leftName_ belongs to the storage or place row. A link has its own field, so its name is not
    // taken over.
    if (item_->leftKind != LeftKind::link) leftName_ = item_->leftPlaceName.value_or(QString());
  } else {
    foundOn_ = OrgClock::today();
  }

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  auto* host = new QWidget;
  page->addWidget(host, 1);
  auto* column = ShellPages::scrolledColumn(host, QStringLiteral("lf-form-scroll"));
  // Found by the object name passed one line above, so the two must match. With a null scroll_,
  // validated() still shows its errors but does not scroll to them.
  scroll_ = host->findChild<QScrollArea*>(QStringLiteral("lf-form-scroll"));
  auto* col = new QVBoxLayout(column);
  // The wide bottom margin keeps the last field clear of the save foot, which is not part of this
  // layout.
  col->setContentsMargins(20, 8, 20, 120);
  col->setSpacing(8);

  QPointer<LostFoundFormScreen> self(this);
  // The item.
  col->addWidget(section(t.lostFoundSectionItem()));
  auto* itemCard = new ChecklistCard;
  // A slot is a holder that keeps its place in the card while refresh() swaps the row inside it.
  slots_[kCategory] = draftFormSlot();
  itemCard->addRow(slots_[kCategory]);
  // A box that wraps, so a long hint stays whole; one line of at most 80 characters.
  name_ = plainBox(t.lostFoundNameHint(), QStringLiteral("lf-name"), 44);
  if (item_) name_->setPlainText(item_->name);
  connect(name_, &QPlainTextEdit::textChanged, this, [this] {
    capText(name_, kNameMax, true);
    // remove() tells whether there was an error, so the lines are redrawn only when this edit
    // clears one.
    if (errors_.remove(kNameField)) showErrors();
  });
  // The name row holds a live text box and has no slot: refresh() does not rebuild it, so the
  // typed text and the cursor survive a choice made in another row.
  auto* nameRow = new DraftDoorRow({.glyph = LumoGlyph::stockBox, .title = t.lostFoundItemLabel(), .field = name_});
  itemCard->addRow(nameRow);
  desc_ = plainBox(t.lostFoundDescriptionHint(), QStringLiteral("lf-desc"), 56);
  // Filled before the signal is connected, so loading a stored description does not run capText().
  if (item_ && item_->description) desc_->setPlainText(*item_->description);
  connect(desc_, &QPlainTextEdit::textChanged, this, [this] { capText(desc_, kDescMax, false); });
  itemCard->addRow(new DraftDoorRow(
      {.glyph = LumoGlyph::noteDoc, .title = t.lostFoundDescriptionLabel(), .optional = true, .field = desc_}));
  slots_[QStringLiteral("photo")] = draftFormSlot();
  itemCard->addRow(slots_[QStringLiteral("photo")]);
  col->addWidget(itemCard);
  itemError_ = new FieldErrorLine({}, QStringLiteral("lf-error-item"));
  col->addWidget(itemError_);
  scrollTo_[kCategory] = slots_[kCategory];
  scrollTo_[kNameField] = nameRow;

  // Where it was found.
  col->addWidget(section(t.lostFoundSectionFound()));
  auto* foundCard = new ChecklistCard;
  slots_[kFound] = draftFormSlot();
  slots_[QStringLiteral("date")] = draftFormSlot();
  foundCard->addRow(slots_[kFound]);
  foundCard->addRow(slots_[QStringLiteral("date")]);
  col->addWidget(foundCard);
  foundError_ = new FieldErrorLine({}, QStringLiteral("lf-error-found"));
  col->addWidget(foundError_);
  scrollTo_[kFound] = slots_[kFound];

  // Where it is now.
  auto* leftLabel = section(t.lostFoundLeftAt());
  col->addWidget(leftLabel);
  // The scroll target is the label, because the row below it changes with the kind and can be
  // hidden.
  scrollTo_[kLeft] = leftLabel;
  slots_[QStringLiteral("kind")] = draftFormSlot();
  col->addWidget(slots_[QStringLiteral("kind")]);
  auto* leftCard = new ChecklistCard;
  slots_[QStringLiteral("leftPick")] = draftFormSlot();
  leftCard->addRow(slots_[QStringLiteral("leftPick")]);
  link_ = draftPlainLine(t.lostFoundLinkHint(), QStringLiteral("lf-link"));
  link_->setAlignment(Qt::AlignLeading);
  alignByLayout(link_);
  link_->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText);
  if (item_ && item_->leftLink) link_->setText(*item_->leftLink);
  connect(link_, &QLineEdit::textChanged, this, [this] {
    if (errors_.remove(kLeft)) showErrors();
  });
  linkRow_ = new DraftDoorRow({.glyph = LumoGlyph::pin, .title = t.lostFoundLeftLink(), .field = link_});
  // The link row shares the card with the pick slot; refresh() shows one of the two.
  leftCard->addRow(linkRow_);
  col->addWidget(leftCard);
  leftError_ = new FieldErrorLine({}, QStringLiteral("lf-error-left"));
  col->addWidget(leftError_);
  col->addStretch(1);

  // The save button on the foot band.
  saveButton_ = new InkPillButton({.glyph = LumoGlyph::tickBold,
                                   .label = isNew() ? t.lostFoundLogItem() : t.commonSave(),
                                   .onTap = [self] { if (self) (void)self->save(); },
                                   .height = 56,
                                   .busyVerb = BusyVerb::save});
  saveButton_->setObjectName(QStringLiteral("lf-save"));
  foot_ = new DraftSaveFoot(this, saveButton_);
  foot_->setObjectName(QStringLiteral("lf-foot"));
  // The answer is false only while a save is running, so the form is not left in the middle of a
  // write. A form that is already gone holds nothing back.
  pobi::PopGuard::install(this, [self] { return !self || !self->busy_; });

  // The order counts: refreshPhoto() uses watch_ and fills the photo slot, so both must exist
  // before rebuildNow(). refresh() likewise needs the slots and linkRow_ from above.
  watch_ = new pobi::WatchScope(this, container_, [this] { refreshPhoto(); });
  refresh();
  watch_->rebuildNow();
  // With no errors yet, this hides the three error lines.
  showErrors();
}

void LostFoundFormScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The foot is placed by hand, so it has to follow each change of size.
  placeDraftSaveFoot(foot_);
}

std::optional<QString> LostFoundFormScreen::storedPhoto() const {
  // The stored photo counts only while it has been neither removed nor replaced; a new item has
  // none.
  if (photoRemoved_ || photo_ || !item_) return std::nullopt;
  return item_->shownPhotoPath();
}

// Rebuilds the rows that show a choice from the current fields, so a setter has to store its value
// first. The text boxes and the photo row are left out.
void LostFoundFormScreen::refresh() {
  const AppLocalizations& t = uiTexts(this);
  QPointer<LostFoundFormScreen> self(this);
  fillDraftFormSlot(slots_[kCategory], new DraftDoorRow({.glyph = LumoGlyph::tag,
                                            .title = t.lostFoundCategory(),
                                            .value = category_ ? lostFoundCategoryLabel(t, *category_)
                                                               : t.lostFoundCategoryPick(),
                                            .onTap = [self] { if (self) (void)self->pickCategory(); },
                                            .key = QStringLiteral("lf-category")}));
  fillDraftFormSlot(slots_[kFound], new DraftDoorRow({.glyph = LumoGlyph::houseFlats,
                                         .title = t.lostFoundFoundAt(),
                                         .value = foundName_.isEmpty() ? t.lostFoundFoundAtPick() : foundName_,
                                         .onTap = [self] { if (self) (void)self->pickFoundAt(); },
                                         .key = QStringLiteral("lf-found-at")}));
  fillDraftFormSlot(slots_[QStringLiteral("date")],
       new DraftDoorRow({.glyph = LumoGlyph::calendar,
                         .title = t.lostFoundDateFound(),
                         .value = formatWallPattern(WallTime(foundOn_), QStringLiteral("EEE d MMM"), t.localeName()),
                         .onTap = [self] { if (self) (void)self->pickDay(); },
                         .key = QStringLiteral("lf-date")}));
  // The segments stand in the order of LeftKind: storage 0, place 1, link 2. The index is cast
  // both ways, so a change to the enum's order has to be made here as well.
  auto* track = new SegmentTrack({{t.lostFoundLeftStorage(), QStringLiteral("lf-left-storage"), 0, {}},
                                  {t.lostFoundLeftPlace(), QStringLiteral("lf-left-place"), 0, {}},
                                  {t.lostFoundLeftLink(), QStringLiteral("lf-left-link"), 0, {}}},
                                 int(leftKind_), [self](int i) {
                                   // setLeftKind() refills the slot that holds this very track
                                   // while its callback is still running. The queued call waits
                                   // until the callback has returned; self is tested again because
                                   // the form may be gone by then.
                                   if (self)
                                     QMetaObject::invokeMethod(self, [self, i] {
                                       if (self) self->setLeftKind(static_cast<LeftKind>(i));
                                     }, Qt::QueuedConnection);
                                 });
  fillDraftFormSlot(slots_[QStringLiteral("kind")], track);
  QWidget* leftPick = slots_[QStringLiteral("leftPick")];
  leftPick->setVisible(leftKind_ != LeftKind::link);
  linkRow_->setVisible(leftKind_ == LeftKind::link);
  // For a link nothing is built: the slot is hidden with whatever row it last held, and a change
  // back to another kind fills it afresh.
  if (leftKind_ != LeftKind::link) {
    const bool storage = leftKind_ == LeftKind::storage;
    fillDraftFormSlot(leftPick, new DraftDoorRow({.glyph = storage ? LumoGlyph::stockBox : LumoGlyph::houseFlats,
                                     .title = storage ? t.lostFoundLeftStorage() : t.lostFoundLeftPlace(),
                                     .value = !leftName_.isEmpty() ? leftName_
                                              : storage           ? t.lostFoundLeftPickStorage()
                                                                  : t.lostFoundFoundAtPick(),
                                     .onTap = [self] { if (self) (void)self->pickLeft(); },
                                     .key = QStringLiteral("lf-left-pick")}));
  }
}

// Runs through the watch scope, and also when setPhoto() or removePhoto() asks for a rebuild. The
// storage list is an auto-dispose provider, so watching it here keeps it from being dropped
// between two openings of the picker.
void LostFoundFormScreen::refreshPhoto() {
  // Kept loaded for the pickers.
  (void)watch_->watch(flatsProvider);
  (void)watch_->watch(flatOptionsProvider(FlatOptionKind::building));
  (void)watch_->watch(lostFoundStoragesProvider);
  const AppLocalizations& t = uiTexts(this);
  QPointer<LostFoundFormScreen> self(this);
  QWidget* trailing = nullptr;
  // A newly picked photo goes before the stored one. Its small poster is drawn if there is one,
  // else the full bytes.
  if (photo_) {
    trailing = new PickedSquare(photo_->posterBytes.value_or(photo_->bytes));
  } else if (const std::optional<QString> stored = storedPhoto()) {
    const QString path = *stored;
    // The stored path is no address by itself; the thumbnail gets a signed link through the
    // provider for that path.
    trailing = new MediaThumb({.storagePath = path,
                               .linkProvider = lostFoundPhotoUrlProvider(path),
                               .container = &container_,
                               .width = 48,
                               .cornerRadius = 10});
  }
  if (trailing) {
    auto* press = new PressFeedback(trailing, PressKind::pill);
    press->setObjectName(QStringLiteral("lf-photo"));
    press->setOnTap([self] { if (self) (void)self->photoMenu(); });
    trailing = press;
  }
  // With a picture, the row has no tap of its own and the picture opens the menu. Without one, the
  // whole row opens the add-photo sheet.
  fillDraftFormSlot(slots_[QStringLiteral("photo")],
       new DraftDoorRow({.glyph = LumoGlyph::camera,
                         .title = t.lostFoundPhotoLabel(),
                         .optional = true,
                         .value = trailing ? std::nullopt : std::optional(t.lostFoundAddPhoto()),
                         .onTap = trailing ? std::function<void()>() : [self] { if (self) (void)self->addPhoto(); },
                         .trailing = trailing,
                         .key = trailing ? QString() : QStringLiteral("lf-add-photo")}));
}

void LostFoundFormScreen::showErrors() {
  // Category and name share one line, and the category goes first. If both are missing, the name's
  // error comes up once a category has been chosen.
  itemError_->setText(errors_.value(kCategory, errors_.value(kNameField)));
  foundError_->setText(errors_.value(kFound));
  leftError_->setText(errors_.value(kLeft));
  // Lines without text are hidden so that they take no room in the column.
  for (FieldErrorLine* line : {itemError_, foundError_, leftError_}) line->setVisible(!line->text().isEmpty());
}

// The setters share one order: store the value, drop the error of that field, redraw the rows,
// then redraw the error lines. Other fields are not checked again until the next save.
void LostFoundFormScreen::setCategory(LostFoundCategory category) {
  category_ = category;
  errors_.remove(kCategory);
  refresh();
  showErrors();
}

void LostFoundFormScreen::setFoundAt(std::optional<PlaceRef> place, const QString& name) {
  // Place and name have to change together: the row shows the name, while the draft sends the id.
  foundAt_ = std::move(place);
  foundName_ = name;
  errors_.remove(kFound);
  refresh();
  showErrors();
}

// No error is cleared here, because validated() has no check for the day: it starts as today or as
// the stored day.
void LostFoundFormScreen::setFoundOn(QDate day) {
  foundOn_ = day;
  refresh();
}

void LostFoundFormScreen::setLeftKind(LeftKind kind) {
  // Tapping the kind already chosen must not wipe the pick made for it.
  if (kind == leftKind_) return;
  leftKind_ = kind;
  // leftName_ serves both the storage and the place, so without clearing it a storage area's name
  // would show as the chosen place. The text of the link field stays and is there again after a
  // change back.
  storageId_.reset();
  leftPlace_.reset();
  leftName_.clear();
  errors_.remove(kLeft);
  refresh();
  showErrors();
}

void LostFoundFormScreen::setStorage(const LostFoundStorage& storage) {
  storageId_ = storage.id;
  leftName_ = storage.name;
  errors_.remove(kLeft);
  refresh();
  showErrors();
}

void LostFoundFormScreen::setLeftPlace(std::optional<PlaceRef> place, const QString& name) {
  leftPlace_ = std::move(place);
  leftName_ = name;
  errors_.remove(kLeft);
  refresh();
  showErrors();
}

void LostFoundFormScreen::setPhoto(std::optional<PickedPhoto> photo) {
  photo_ = std::move(photo);
  photoRemoved_ = false;
  // The upload belongs to the earlier photo. If it were kept, save() would skip the new upload and
  // write the old path.
  uploaded_.reset();
  watch_->rebuildNow();
}

void LostFoundFormScreen::removePhoto() {
  photo_.reset();
  uploaded_.reset();
  // The flag reaches the backend only through update(), where it sets both photo columns to null.
  // An item being added simply has no photo.
  photoRemoved_ = true;
  watch_->rebuildNow();
}

// Pickers ---------------------------------------------------------------------------------------

QCoro::Task<void> LostFoundFormScreen::pickCategory() {
  QPointer<LostFoundFormScreen> self(this);
  auto picking = picking_.run([self]() -> QCoro::Task<void> {
    if (!self) co_return;
    const AppLocalizations& t = uiTexts(self);
    std::vector<FramePickItem> items;
    for (LostFoundCategory c : lostFoundCategories())
      items.push_back({.id = wireOf(c), .label = lostFoundCategoryLabel(t, c), .key = QStringLiteral("pick-") + wireOf(c)});
    FramePickOptions options;
    if (self->category_) options.current = wireOf(*self->category_);
    auto asking = showFramePickSheet(self, std::move(items), t.lostFoundCategoryPick(), options);
    const std::optional<QString> picked = co_await std::move(asking);
    // An empty id is ignored here, since lostFoundCategoryFromWire() would read it as `other` and
    // overwrite the choice.
    if (self && picked && !picked->isEmpty()) self->setCategory(lostFoundCategoryFromWire(QJsonValue(*picked)));
  });
  co_await std::move(picking);
}

QCoro::Task<std::optional<std::pair<PlaceRef, QString>>> LostFoundFormScreen::pickPlace(QString title) {
  QPointer<LostFoundFormScreen> self(this);
  pobi::ProviderContainer& c = container_;
  // Both lists are read before the picker opens. If either read gives nothing, or the form has
  // gone meanwhile, the answer is none and the callers keep the earlier place.
  auto readingFlats = readForTap(this, c, flatsProvider, QStringLiteral("lost-found flats"));
  const std::optional<QList<Flat>> flats = co_await std::move(readingFlats);
  if (!self || !flats) co_return std::nullopt;
  auto readingBuildings =
      readForTap(this, c, flatOptionsProvider(FlatOptionKind::building), QStringLiteral("lost-found buildings"));
  const std::optional<QList<FlatOption>> buildings = co_await std::move(readingBuildings);
  if (!self || !buildings) co_return std::nullopt;
  std::vector<PickerFlat> offeredFlats;
  for (const Flat& f : *flats) offeredFlats.push_back({f.id(), f.name(), f.address(), f.building(), std::nullopt});
  // Only active buildings are offered; the flats go in without such a test.
  std::vector<PickerBuilding> offeredBuildings;
  for (const FlatOption& b : *buildings)
    if (b.active) offeredBuildings.push_back({b.id, b.label});
  const AppLocalizations& t = uiTexts(this);
  auto asking = showGlassPlacePicker(this, offeredBuildings, title, offeredFlats, t.lostFoundFoundAtPick(), {}, {}, true);
  const std::optional<QList<PlaceRef>> picked = co_await std::move(asking);
  // Closing the picker and choosing nothing both count as no change.
  if (!self || !picked || picked->isEmpty()) co_return std::nullopt;
  // The answer is a list, but the form holds one place, so the first entry counts.
  const PlaceRef first = picked->first();
  // The name is looked up by id, among flats or among buildings but not across both, so equal ids
  // in the two lists cannot be mixed up. An id found in neither gives none.
  if (first.isFlat()) {
    for (const Flat& f : *flats)
      if (f.id() == first.id()) co_return std::pair(first, f.name());
  } else {
    for (const FlatOption& b : *buildings)
      if (b.id == first.id()) co_return std::pair(first, b.label);
  }
  co_return std::nullopt;
}

QCoro::Task<void> LostFoundFormScreen::pickFoundAt() {
  QPointer<LostFoundFormScreen> self(this);
  auto picking = picking_.run([self]() -> QCoro::Task<void> {
    if (!self) co_return;
    auto asking = self->pickPlace(uiTexts(self).lostFoundFoundAt());
    const auto picked = co_await std::move(asking);
    if (self && picked) self->setFoundAt(picked->first, picked->second);
  });
  co_await std::move(picking);
}

QCoro::Task<void> LostFoundFormScreen::pickDay() {
  QPointer<LostFoundFormScreen> self(this);
  auto picking = picking_.run([self]() -> QCoro::Task<void> {
    if (!self) co_return;
    const AppLocalizations& t = uiTexts(self);
    // Read once, so the first day, the last day and the marked today agree even if midnight passes
    // while the picker is being set up. Days after today cannot be chosen.
    const QDate today = OrgClock::today();
    auto asking = showGlassDayPicker(self, {.eyebrow = t.lostFoundTitle(),
                                            .first = lostFoundFirstDay(today),
                                            .last = today,
                                            .title = t.lostFoundDateFound(),
                                            .today = today,
                                            .initial = self->foundOn_});
    const std::optional<QDate> day = co_await std::move(asking);
    if (self && day) self->setFoundOn(*day);
  });
  co_await std::move(picking);
}

QCoro::Task<void> LostFoundFormScreen::pickLeft() {
  QPointer<LostFoundFormScreen> self(this);
  auto picking = picking_.run([self]() -> QCoro::Task<void> {
    if (!self) co_return;
    const AppLocalizations& t = uiTexts(self);
    // A place uses the same picker as the place of finding. What follows is for storage only, as
    // the row is hidden for a link.
    if (self->leftKind_ == LeftKind::place) {
      auto asking = self->pickPlace(t.lostFoundLeftAt());
      const auto picked = co_await std::move(asking);
      if (self && picked) self->setLeftPlace(picked->first, picked->second);
      co_return;
    }
    auto reading = readForTap(self, self->container_, lostFoundStoragesProvider, QStringLiteral("lost-found storages"));
    const std::optional<QList<LostFoundStorage>> areas = co_await std::move(reading);
    if (!self || !areas) co_return;
    // An empty list gets a message in place of a picker with nothing in it. A read that failed has
    // already ended the call above.
    if (areas->isEmpty()) {
      AppFeedback::info(self, t.stockNoLocationsTitle());
      co_return;
    }
    std::vector<GlassListItem<LostFoundStorage>> items;
    for (const LostFoundStorage& a : *areas) items.push_back({.value = a, .id = a.id, .label = a.name, .glyph = LumoGlyph::stockBox});
    auto asking = showGlassListPicker<LostFoundStorage>(self, t.lostFoundLeftAt(), std::move(items),
                                                        t.lostFoundLeftPickStorage(), t.commonSearchHint(),
                                                        self->storageId_);
    const std::optional<LostFoundStorage> picked = co_await std::move(asking);
    if (self && picked) self->setStorage(*picked);
  });
  co_await std::move(picking);
}

QCoro::Task<void> LostFoundFormScreen::addPhoto() {
  QPointer<LostFoundFormScreen> self(this);
  auto picking = picking_.run([self]() -> QCoro::Task<void> {
    if (!self) co_return;
    auto asking = showAddPhotoSheet(self);
    const std::optional<PickedPhoto> picked = co_await std::move(asking);
    if (!self || !picked) co_return;
    auto processing = processPickedPhoto(picked->bytes, picked->mimeType, picked->name, kThumbEdge);
    const std::optional<ProcessedPhoto> small = co_await std::move(processing);
    // Only the form's absence ends the call here. If no small version could be made, the photo is
    // still kept, without a poster.
    if (!self) co_return;
    // The picked bytes stay as they are for the upload; the processed version becomes just the
    // poster, used for the preview and sent as the thumbnail.
    PickedPhoto kept{.name = picked->name,
                     .bytes = picked->bytes,
                     .mimeType = picked->mimeType,
                     .source = picked->source,
                     .isVideo = false,
                     .posterBytes = small ? std::optional(small->bytes) : std::nullopt};
    self->setPhoto(kept);
  });
  co_await std::move(picking);
}

QCoro::Task<void> LostFoundFormScreen::photoMenu() {
  QPointer<LostFoundFormScreen> self(this);
  auto picking = picking_.run([self]() -> QCoro::Task<void> {
    if (!self) co_return;
    const AppLocalizations& t = uiTexts(self);
    std::vector<SheetMenuEntry<QString>> entries{{.value = QStringLiteral("remove"),
                                                  .label = t.lostFoundRemovePhoto(),
                                                  .glyph = LumoGlyph::trash,
                                                  .danger = true,
                                                  .key = QStringLiteral("lf-remove-photo")}};
    auto asking = showSheetMenu<QString>(self, std::move(entries));
    const std::optional<QString> chosen = co_await std::move(asking);
    // Closing the menu gives an empty optional, which is unequal to any string, so the photo
    // stays.
    if (self && chosen == QStringLiteral("remove")) self->removePhoto();
  });
  co_await std::move(picking);
}

// Checking and saving ---------------------------------------------------------------------------

std::optional<LostFoundDraft> LostFoundFormScreen::validated() {
  const AppLocalizations& t = uiTexts(this);
  // Starts afresh, then runs all the checks before returning, so every failing field is recorded
  // at once and not one per attempt.
  errors_.clear();
  if (!category_) errors_[kCategory] = t.lostFoundRequired();
  if (name_->toPlainText().trimmed().isEmpty()) errors_[kNameField] = t.lostFoundRequired();
  // A stored place may have only a name; it passes, and the draft then carries neither a flat nor
  // a building id.
  if (!foundAt_ && foundName_.isEmpty()) errors_[kFound] = t.lostFoundRequired();
  switch (leftKind_) {
    case LeftKind::link:
      // Two different messages: an empty field is reported as required, a text with no web address
      // in it as an invalid link.
      if (link_->text().trimmed().isEmpty()) errors_[kLeft] = t.lostFoundRequired();
      else if (!firstLinkIn(link_->text())) errors_[kLeft] = t.lostFoundLinkInvalid();
      break;
    case LeftKind::place:
      if (!leftPlace_ && leftName_.isEmpty()) errors_[kLeft] = t.lostFoundRequired();
      break;
    case LeftKind::storage:
      if (!storageId_ && leftName_.isEmpty()) errors_[kLeft] = t.lostFoundRequired();
      break;
  }
  showErrors();
  // The keys stand in the order of the form, so the view goes to the topmost error.
  for (const QString& key : {kCategory, kNameField, kFound, kLeft}) {
    if (!errors_.contains(key)) continue;
    if (QWidget* target = scrollTo_.value(key); target && scroll_ && scroll_->widget()) {
      const int y = target->mapTo(scroll_->widget(), QPoint()).y();
      // Puts the field a fifth of the way down the view: at y = 900 in a view 700 high the bar
      // goes to 760. Near the top the result can be negative, and the scroll bar then stops at its
      // minimum.
      scroll_->verticalScrollBar()->setValue(y - int(scroll_->viewport()->height() * 0.2));
    }
    return std::nullopt;
  }
  LostFoundDraft d;
  // category_ has a value here, since a missing one has already returned none.
  d.category = *category_;
  d.name = name_->toPlainText();
  d.description = desc_->toPlainText();
  // Picks which of the two id fields is assigned; the other stays empty, so a found place is a
  // flat or a building but not both.
  if (foundAt_) (foundAt_->isFlat() ? d.foundFlatId : d.foundBuildingId) = foundAt_->id();
  d.foundOn = foundOn_;
  d.leftKind = leftKind_;
  // The draft may carry a value of another kind, such as a link typed before the change to
  // storage. toRow() sends those as null.
  d.leftStorageId = storageId_;
  if (leftPlace_) (leftPlace_->isFlat() ? d.leftFlatId : d.leftBuildingId) = leftPlace_->id();
  // Only the address is kept; words typed around it are dropped.
  d.leftLink = firstLinkIn(link_->text());
  return d;
}

// busy_ is what save() and the leave guard look at, and the button shows it, so they change
// together here.
void LostFoundFormScreen::setBusy(bool busy) {
  busy_ = busy;
  saveButton_->setBusy(busy);
}

QCoro::Task<void> LostFoundFormScreen::save() {
  // A second tap during a save ends here, so one item is not written twice at the same time.
  if (busy_) co_return;
  const std::optional<LostFoundDraft> draft = validated();
  if (!draft) co_return;
  QPointer<LostFoundFormScreen> self(this);
  // Texts, container, toast host and repository are taken before the first wait, because the form
  // may be gone when they are needed. The container itself has to outlive the save.
  const std::shared_ptr<const AppLocalizations> texts = AppLocalizations::current();
  pobi::ProviderContainer* c = &container_;
  QPointer<ToastHost> host(ToastHost::of(this));
  const LostFoundRepository repo = c->read(lostFoundRepositoryProvider);
  // Set before the profile is read, so a tap during that wait is already turned away.
  setBusy(true);
  auto reading = readForTap(this, *c, profileProvider, QStringLiteral("lost-found profile"));
  const std::optional<ProfileValue> profile = co_await std::move(reading);
  if (!self) co_return;
  // Either the read failed or it gave no profile. Without the organisation and user ids nothing
  // can be written, so the form is unlocked again.
  if (!profile || !*profile) {
    setBusy(false);
    co_return;
  }
  // The id is made once and kept. A retry after a lost answer sends the same id, and add() then
  // takes the duplicate as logged; a new id per attempt would log the item twice.
  if (id_.isEmpty()) id_ = newUuid();
  const QString id = id_;
  const bool adding = isNew();
  const bool removed = photoRemoved_;
  const std::optional<PickedPhoto> photo = photo_;
  std::optional<UploadedMedia> uploaded = uploaded_;
  std::exception_ptr failure;
  try {
    // An upload that succeeded in an earlier attempt is used again: if the photo went through and
    // the insert failed, the retry sends only the row.
    if (photo && !uploaded) {
      auto uploading = repo.uploadPhoto(photo->bytes, photo->mimeType.value_or(QStringLiteral("image/jpeg")),
                                        photo->name, (*profile)->orgId(), photo->posterBytes);
      uploaded = co_await std::move(uploading);
      // Remembered before the row is written, since that write is the step that may still fail.
      if (self) self->uploaded_ = uploaded;
    }
    if (adding) {
      auto writing = repo.add(id, (*profile)->orgId(), (*profile)->id(), *draft, uploaded);
      co_await std::move(writing);
    } else {
      // Without a new photo and with removed false, the photo columns are not sent at all.
      auto writing = repo.update(*draft, id, uploaded, removed);
      co_await std::move(writing);
    }
    // Reached only after the write went through. It goes by way of the container, so the list is
    // marked stale even if the form has closed.
    c->invalidate(lostFoundItemsProvider);
    AppHaptics::commit();
  } catch (...) {
    failure = std::current_exception();
  }
  const AppLocalizations& t = *texts;
  if (!failure) {
    if (self) AppFeedback::afterLeaving(self, adding ? t.lostFoundSaved() : t.busySaved());
    co_return;
  }
  AppHaptics::failure();
  // A refusal the backend words itself is an expected answer and is not reported as a crash; any
  // other failure is.
  const std::optional<QString> refusal = lostFoundRefusal(t, failure);
  if (!refusal) CrashReporting::report(QStringLiteral("lost-found save"), failure);
  if (!self) {
    // With the form gone, the failure is still told through the toast host, if that is still
    // there.
    if (host) AppFeedback::withMessenger(host, t.lostFoundNotSaved(), FeedbackKind::error);
    co_return;
  }
  // Unlocked before the message appears: the retry calls save(), which would return at once while
  // busy_ is set.
  self->setBusy(false);
  // A refusal comes without a retry button. Other failures offer one, which checks the fields
  // again and keeps the id and any finished upload.
  if (refusal) {
    AppFeedback::error(self, *refusal);
    co_return;
  }
  AppFeedback::error(self, failureReason(t, failure),
                     FeedbackAction{t.commonRetry(), [self] { if (self) (void)self->save(); }});
}

}  // namespace app
