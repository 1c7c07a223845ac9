/*
 * Lists one store place's supplies with their counts and lets a viewer correct, save, add, rename
 * or remove them. Provider changes run render(), which stores the lines and hands them to build();
 * local changes run rebuild(), which draws again from the stored lines. What is shown comes from
 * shownLines(), which overlays hidden_ and added_ on the loaded lines so that adding and removing
 * show before the server answers. Typed numbers live in edits_, apart from the lines, until
 * saveAll() sends what changesOf() finds different. The coroutines hold a QPointer to the screen
 * and test it after waiting, as the screen may be gone by then.
 */
#include "app/features/stock/ui/stock_count_screen.h"

#include "app/core/live/table_writes.h"
#include "app/core/util/bidi_isolate.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/behaviour/small_rules.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/pickers/search_picker_sheet.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/features/stock/data/stock_providers.h"
#include "app/features/stock/ui/stock_items_screen.h"
#include "app/features/stock/ui/widgets/stock_pieces.h"
#include "app/features/stock/ui/widgets/stock_screen_parts.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/desktop.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <QVBoxLayout>

namespace app {

namespace {

// The upper bound for the steps and the field's validator. It has six digits, and the field's
// maximum length is six to match, so raising one means raising the other.
constexpr int kMaxCount = 999999;

QString wallText(const pobi::Instant& at, const QString& pattern, const AppLocalizations& t, const QString& zone) {
  return formatViewerTime(at, t.localeName(), zone, pattern);
}

// A square step or undo button.
QWidget* stepButton(LumoGlyph glyph, const QString& key, const QString& tip, std::function<void()> onTap, int width) {
  // The face holds nothing but an icon, so the tip also serves as the accessible name. The object
  // name fixes the border to this widget: the style sheet selects by that name and does not spill
  // onto the icon inside.
  auto* face = new QWidget;
  face->setObjectName(QStringLiteral("stock-step-face"));
  face->setAttribute(Qt::WA_StyledBackground);
  face->setFixedSize(width, 44);
  const AppColorRoles& c = AppTheme::colors();
  face->setStyleSheet(QStringLiteral("#stock-step-face { background: %1; border: 1px solid %2; border-radius: 12px; }")
                          .arg(c.page.name(), c.hairline.name()));
  auto* h = new QHBoxLayout(face);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(new LumoIcon(glyph, 18, c.ink), 0, Qt::AlignCenter);
  auto* press = new PressFeedback(face, PressKind::pill);
  press->setObjectName(key);
  press->setAccessibleName(tip);
  press->setToolTip(tip);
  press->setBorderRadius(12);
  press->setOnTap(std::move(onTap));
  return press;
}

// One item's row. Typing keeps the row and updates its look in place; steps and undo rebuild it.
class CountRow : public QWidget {
 public:
  // The row keeps no counts of its own beyond what it draws. Edits go out through the callbacks to
  // the screen, which owns them, so a rebuilt row can be made again from these values alone.
  struct Options {
    StockLine line;
    bool editing = false;
    // None means the field was emptied, which is not the same as 0. A line without any edit
    // arrives here with its last count, or with 0 if it was never counted.
    std::optional<int> value;
    bool changed = false;
    // Stores the typed value in the screen and returns whether it differs from the last count; the
    // row uses that answer at once to choose its look.
    std::function<bool(std::optional<int>)> onChange;
    std::function<void(int)> onStep;
    std::function<void()> onUndo;
    std::function<void()> onMenu;  // none: no row menu
    QString zone;                   // the viewer's, for the time of the last count
  };

  explicit CountRow(Options o) : o_(std::move(o)) {
    const AppLocalizations& t = uiTexts(this);
    const AppColorRoles& c = AppTheme::colors();
    const StockLine& line = o_.line;
    setObjectName(line.item.id);
    setMinimumHeight(62);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(16, 8, 12, 8);
    h->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new StyledText(line.item.name, [] { return AppType::style(600, 15.5); });
    texts->addWidget(name);
    second_ = new StyledText(QString(), [] { return AppType::style(400, 12.5, AppTheme::colors().muted); });
    texts->addWidget(second_);
    h->addLayout(texts, 1);
    // A line never counted shows 0 as its number. The second line of text is what tells it apart
    // from a real count of zero.
    const int last = line.quantity.value_or(0);
    if (!o_.editing) {
      auto* count = new StyledText(QString::number(last), [] { return AppType::style(700, 22); });
      count->setObjectName(QStringLiteral("stock-count-") + line.item.id);
      count->setMinimumWidth(48);
      count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      h->addWidget(count);
      if (o_.onMenu)
        h->addWidget(new StockRowMenu(t.commonEdit(), o_.onMenu, QStringLiteral("stock-line-menu-") + line.item.id), 0,
                     Qt::AlignVCenter);
    } else {
      // These widgets exist in editing mode alone, so undo_ and field_ stay null in a reading row
      // and applyLook() has to test them.
      const QString id = line.item.id;
      undo_ = stepButton(LumoGlyph::reopen, QStringLiteral("stock-undo-") + id, t.stockUndo(), o_.onUndo, 40);
      h->addWidget(undo_);
      h->addWidget(stepButton(LumoGlyph::minus, QStringLiteral("stock-minus-") + id, QStringLiteral("−"),
                              [this] { o_.onStep(-1); }, 40));
      field_ = new QLineEdit(o_.value ? QString::number(*o_.value) : QString());
      field_->setObjectName(QStringLiteral("stock-qty-") + id);
      field_->setFixedSize(56, 44);
      field_->setAlignment(Qt::AlignCenter);
      field_->setMaxLength(6);
      field_->setValidator(new QIntValidator(0, kMaxCount, field_));
      field_->setFont(AppType::style(700, 18).font);
      // textEdited fires for typing but not for text set by the program, so filling the field
      // while building the row is never taken for an edit.
      QObject::connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const int v = text.toInt(&ok);
        // An emptied field becomes none rather than 0, so clearing a field on the way to a new
        // number does not record that the shelf is empty.
        const std::optional<int> value = text.isEmpty() || !ok ? std::nullopt : std::optional<int>(v);
        // The screen stores the value first and its answer decides the look. The row is not
        // rebuilt here: the field would be replaced under the user's cursor in the middle of a
        // number.
        applyLook(value, o_.onChange(value));
      });
      QObject::connect(field_, &QLineEdit::returnPressed, field_, &QWidget::clearFocus);
      h->addWidget(field_);
      h->addWidget(stepButton(LumoGlyph::plus, QStringLiteral("stock-plus-") + id, QStringLiteral("+"),
                              [this] { o_.onStep(1); }, 40));
    }
    // Has to come last, as it sets the text of second_ and the state of undo_ and field_, which
    // are made above.
    applyLook(o_.value, o_.changed);
    Q_UNUSED(c);
  }

  // The value typed (none: emptied) and whether it differs from the last count.
  void applyLook(std::optional<int> value, bool changed) {
    o_.value = value;
    o_.changed = changed;
    const AppLocalizations& t = uiTexts(this);
    // An edit that returns to the last count is not lit. With a last count of 12, typing 13 lights
    // the row and shows the undo button, and typing 12 again puts both back.
    const bool lit = o_.editing && changed;
    const StockLine& line = o_.line;
    if (lit) {
      second_->setText(t.stockWas(line.quantity.value_or(0)));
      second_->setStyle([] { return AppType::style(600, 12.5, AppTheme::colors().accent); });
    } else {
      QString sig = t.stockNotCountedYet();
      // Both the quantity and its time are needed for a "set at" text; a line lacking either one
      // reads as not counted yet.
      if (line.quantity && line.countedAt) {
        const QString when = wallText(*line.countedAt, QStringLiteral("d MMM, HH:mm"), t, o_.zone);
        const QString at = isolatedRun(t.localeName(), when);
        // While editing, the bare time is shown, as the buttons and the field take up the row's
        // width. A reading row adds who counted when that name is known, and otherwise gives the
        // time alone.
        sig = o_.editing ? when
              : line.countedByName ? t.stockSetByAt(isolatedRun(t.localeName(), *line.countedByName), at)
                                   : t.stockSetAt(at);
      }
      second_->setText(sig);
      second_->setStyle([] { return AppType::style(400, 12.5, AppTheme::colors().muted); });
    }
    if (undo_) undo_->setVisible(lit);
    if (field_) {
      const AppColorRoles& c = AppTheme::colors();
      field_->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1.5px solid %2; border-radius: 12px; color: %3; }")
                                .arg(c.surface.name(), (lit ? c.accent : c.hairline).name(), c.ink.name()));
    }
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // The same condition as lit in applyLook(), whose closing update() brings the painting into
    // step with the text and the border.
    if (!(o_.editing && o_.changed)) return;
    QPainter p(this);
    QColor tint = AppTheme::colors().accent;
    tint.setAlphaF(0.07);
    p.fillRect(rect(), tint);
    // The solid bar marks the leading edge, so it moves to the right side in a right-to-left
    // language. For a row 400 wide it then covers x from 397 to 399.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    p.fillRect(rtl ? QRect(width() - 3, 0, 3, height()) : QRect(0, 0, 3, height()), AppTheme::colors().accent);
  }

 private:
  Options o_;
  StyledText* second_ = nullptr;
  QWidget* undo_ = nullptr;
  QLineEdit* field_ = nullptr;
};

}  // namespace

// Static and given the pointer by value, so the coroutine's own frame holds it. A capture of the
// lambda that starts it would not be kept alive by the coroutine. A screen already gone has
// nothing to ask about, so leaving is allowed.
QCoro::Task<bool> StockCountScreen::askToLeave(QPointer<StockCountScreen> self) {
  if (!self) co_return true;
  auto asking = self->mayLeave();
  co_return co_await std::move(asking);
}

// Goes through the lines, not the edits, so the result follows the list's order and an edit whose
// item is no longer listed drops out. Take A counted 5, B never counted and C counted 3, with
// edits A to 5, B to 0 and C emptied: the result is B with 0 alone. A is unchanged and C has no
// number to send.
QList<std::pair<QString, int>> StockCountScreen::changesOf(
    const QList<StockLine>& lines, const QList<std::pair<QString, std::optional<int>>>& edits) {
  QList<std::pair<QString, int>> out;
  for (const StockLine& line : lines) {
    const auto it = std::find_if(edits.cbegin(), edits.cend(), [&](const auto& e) { return e.first == line.item.id; });
    if (it == edits.cend()) continue;
    // A placeholder row has an id made up on this side, which means nothing to the repository, so
    // a count for it could not be stored.
    if (line.item.id.startsWith(QStringLiteral("pending-"))) continue;
    if (!it->second) continue;
    // A missing quantity counts as different from any number, so a typed 0 is a real first count
    // and is sent.
    if (!line.quantity || *line.quantity != *it->second) out.append({line.item.id, *it->second});
  }
  return out;
}

StockCountScreen::StockCountScreen(pobi::ProviderContainer& providers, StockLocation place, QWidget* parent)
    : QWidget(parent), providers_(providers), place_(std::move(place)) {
  setObjectName(QStringLiteral("stock-count-screen"));
  // Lets the screen itself take the keyboard focus by click or Tab, so that the refresh key
  // reaches keyPressEvent() even when no field is in use.
  setFocusPolicy(Qt::StrongFocus);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root_ = root;

  auto* body = new QWidget;
  bodyLayout_ = new QVBoxLayout(body);
  bodyLayout_->setContentsMargins(0, 0, 0, 0);
  bodyLayout_->setSpacing(0);
  view_ = new AsyncView([this] { providers_.invalidate(stockLinesProvider(place_.id)); },
                        &AppLocalizations::stockAreaLoadFailed, 4);
  bodyLayout_->addWidget(view_, 1);
  root->addWidget(body, 1);
  // The first rebuild runs render() at once, which uses view_, bodyLayout_ and root_. All three
  // must exist before this point.
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
  // Typed counts are not dropped by a back gesture without asking, nor is a save cut short.
  QPointer<StockCountScreen> self(this);
  pobi::PopGuard::installAsync(this, [self] { return askToLeave(self); });
}

// Answers whether the page may close. It refuses during a save, and also while its own question is
// open, so a second back gesture cannot stack another sheet. With no real change there is nothing
// to lose and it agrees without asking.
QCoro::Task<bool> StockCountScreen::mayLeave() {
  if (saving_ || leaving_) co_return false;
  if (!editing_ || changes().isEmpty()) co_return true;
  leaving_ = true;
  QPointer<StockCountScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetConfirm(this, {.title = t.stockDiscardTitle(),
                                        .message = t.stockDiscardBody(),
                                        .confirmLabel = t.stockDiscard(),
                                        .danger = true});
  const bool sure = co_await std::move(asking);
  // The screen can be destroyed while the sheet is open, and touching a member after that would be
  // a use after free. The pointer is therefore tested before leaving_ is reset.
  if (!self) co_return false;
  leaving_ = false;
  if (!sure) co_return false;
  if (QWidget* focus = focusWidget()) focus->clearFocus();
  // The edits are dropped without a rebuild, as the page is about to close. Clearing them also
  // means that a repeated question finds no changes and lets the user through.
  editing_ = false;
  edits_.clear();
  saveError_ = nullptr;
  co_return true;
}

// There are three answers: a null pointer for no edit, a pointer to none for an emptied field, and
// a pointer to a number. The pointer leads into edits_, so it must not be used after setEdit(),
// undo() or a clear.
const std::optional<int>* StockCountScreen::editOf(const QString& itemId) const {
  for (const auto& e : edits_)
    if (e.first == itemId) return &e.second;
  return nullptr;
}

// Compares against the shown lines, not the rows left by the search. An edit on a row that the
// search hides is still counted in the foot and still saved.
QList<std::pair<QString, int>> StockCountScreen::changes() const { return changesOf(shownLines(lines_), edits_); }

// Runs whenever a watched provider changes. It leaves edits_ alone, so counts already typed
// survive a refresh and are then compared with the newly read quantities.
void StockCountScreen::render() {
  const auto lines = watch_->watch(stockLinesProvider(place_.id));
  (void)watch_->watch(profileProvider);
  if (lines.hasValue()) {
    // The last good lines are kept and loaded_ is never set back here, so rebuild() still has
    // something to draw if a later read fails.
    lines_ = lines.value();
    loaded_ = true;
    // Rows removed here stay hidden until the lines are read again.
    if (!lines.isLoading()) hidden_.clear(), added_.clear();
  }
  view_->setValue<QList<StockLine>>(lines, [this](const QList<StockLine>& l) { return build(shownLines(l)); });
  refreshFoot();
  placeBar();
}

// For changes made on this screen, where nothing new was read. Before the first load there are no
// lines, and drawing an empty list would wrongly say that the place holds no items, so it returns
// early and leaves the view as it is.
void StockCountScreen::rebuild() {
  if (!loaded_) return;
  view_->showData(build(shownLines(lines_)));
  refreshFoot();
  placeBar();
}

// Two things can be missing: the profile may not have loaded, or it may have loaded with no one in
// it. Both count as not an admin. This is a plain read that does not subscribe; render() watches
// the profile, and that is what calls placeBar() again when the role changes.
bool StockCountScreen::admin() const {
  const auto me = providers_.read(profileProvider);
  const ProfileValue* viewer = me.valueOrNull();
  return viewer && *viewer && ((*viewer)->role() == AppRole::admin || (*viewer)->role() == AppRole::manager);
}

// A desktop titles the bar "Location" and carries the add pill in it; the bar follows the window's form,
// and the language, as its pill and manage button are made in the words of the moment.
void StockCountScreen::placeBar() {
  const bool desktop = pobi::Desktop::of(this);
  const bool manages = admin();
  const bool addPill = desktop && manages && !editing_ && loaded_;
  // Packs what the bar depends on into one number so that an unchanged bar is not rebuilt. A
  // manager on a loaded desktop screen gives 1 + 2 + 4 = 7; starting to edit drops the add pill
  // and gives 3, so the bar is made again. On a phone the same manager has 2 in both modes.
  const int form = (desktop ? 1 : 0) | (manages ? 2 : 0) | (addPill ? 4 : 0);
  const AppLocalizations& t = uiTexts(this);
  if (bar_ && form == barForm_ && t.localeName() == barLanguage_) return;
  barForm_ = form;
  barLanguage_ = t.localeName();
  QPointer<StockCountScreen> self(this);
  std::vector<QWidget*> actions;
  if (addPill)
    actions.push_back(new StockWhitePill(LumoGlyph::plus, t.stockAddItem(), [self] {
      if (self) [[maybe_unused]] auto a = self->addItem();
    }, QStringLiteral("stock-add-item")));
  if (manages) {
    auto* face = new QWidget;
    face->setFixedSize(44, 44);
    auto* fh = new QHBoxLayout(face);
    fh->setContentsMargins(0, 0, 0, 0);
    fh->addWidget(new LumoIcon(LumoGlyph::sliders, 20, AppTheme::colors().ink), 0, Qt::AlignCenter);
    auto* manage = new PressFeedback(face, PressKind::pill);
    manage->setObjectName(QStringLiteral("stock-manage-items"));
    manage->setToolTip(t.stockManageItems());
    manage->setAccessibleName(t.stockManageItems());
    manage->setBorderRadius(22);
    manage->setOnTap([self] {
      if (self) (void)pushPage(self, new StockItemsScreen(self->providers_), &AppLocalizations::stockItemsTitle);
    });
    actions.push_back(manage);
  }
  // The title is a function of the texts, not a finished string. The place's name is copied into
  // it, so it does not depend on this screen living on.
  auto* bar = new PobiGlassAppBar(
      {.title = [desktop, name = place_.name](const AppLocalizations& texts) { return desktop ? texts.locationLabel() : name; },
       .actions = actions});
  if (bar_) {
    root_->replaceWidget(bar_, bar);
    bar_->hide();
    bar_->deleteLater();
  } else {
    root_->insertWidget(0, bar);
  }
  bar_ = bar;
}

void StockCountScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Bit 1 of barForm_ records whether the current bar was made for a desktop, so ordinary resizing
  // does no work until the window crosses between the two forms.
  if (pobi::Desktop::of(this) != bool(barForm_ & 1)) {
    // Called on its own because rebuild() returns early before the lines have loaded, and the bar
    // has to follow the window in that state too.
    placeBar();
    rebuild();
  }
}

// Loaded lines minus the hidden ones, then the added items that the server has not yet returned.
// With A, B and C loaded, B hidden, and C and D added, the result is A, C, D: C appears once, with
// its loaded count, and D comes last with no count.
QList<StockLine> StockCountScreen::shownLines(const QList<StockLine>& lines) const {
  QList<StockLine> out;
  QSet<QString> loaded;
  for (const StockLine& line : lines) {
    loaded.insert(line.item.id);
    if (!hidden_.contains(line.item.id)) out << line;
  }
  for (const StockItem& item : added_)
    if (!loaded.contains(item.id)) out << StockLine{.item = item};
  return out;
}

QWidget* StockCountScreen::build(const QList<StockLine>& lines) {
  const AppLocalizations& t = uiTexts(this);
  const auto me = watch_->watch(profileProvider);
  const Profile* viewer = me.hasValue() && me.value().has_value() ? &*me.value() : nullptr;
  const bool admin = viewer && (viewer->role() == AppRole::admin || viewer->role() == AppRole::manager);
  // An empty place gets an explanation in place of the list, and refreshFoot() shows no edit
  // button for it. The add button here is for admins and managers; other viewers get a different
  // text and no button.
  if (lines.isEmpty()) {
    QPointer<StockCountScreen> self(this);
    QWidget* add = nullptr;
    if (admin)
      add = new GlassSheetButton({.label = t.stockAddItem(),
                                  .onPressed = [self] {
                                    if (self) [[maybe_unused]] auto a = self->addItem();
                                  },
                                  .primary = true,
                                  .glyph = LumoGlyph::plus,
                                  .key = QStringLiteral("empty-add-item-here")});
    auto* empty = new AppEmptyState(t.stockEmptyPlaceTitle(),
                                    admin ? t.stockEmptyPlaceBodyAdmin() : t.stockEmptyPlaceBodyWorker(),
                                    LumoGlyph::stockBox, add);
    empty->setObjectName(QStringLiteral("stock-empty-place"));
    return empty;
  }
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("stock-count-scroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->viewport()->setAutoFillBackground(false);
  auto* column = new QWidget;
  auto* l = new QVBoxLayout(column);
  l->setContentsMargins(16, 12, 16, 24);
  l->setSpacing(10);

  // The last-counted heading belongs to reading mode. While editing it is left out and the rows
  // move up.
  if (!editing_) {
    // The latest count of the place; the earlier line wins a tie.
    const StockLine* latest = nullptr;
    for (const StockLine& line : lines)
      if (line.countedAt && (!latest || *latest->countedAt < *line.countedAt)) latest = &line;
    const QString when = latest ? wallText(*latest->countedAt, QStringLiteral("EEE d MMM, HH:mm"), t, viewerZoneOf(viewer))
                                : t.stockNeverCounted();
    if (pobi::Desktop::of(this)) {
      // Beside the places list the bar says "Location": the place's name leads the page instead.
      auto* head = new QWidget;
      auto* hl = new QVBoxLayout(head);
      hl->setContentsMargins(4, 0, 4, 4);
      hl->setSpacing(4);
      hl->addWidget(new StyledText(place_.name, [] { return AppType::style(700, 26); }));
      QStringList parts{t.stockLastCountedLabel(), when};
      if (latest && latest->countedByName) parts << t.stockCountedBy(isolatedRun(t.localeName(), *latest->countedByName));
      auto* line = new StyledText(joinIsolated(t.localeName(), parts), [] { return AppType::style(500, 14, AppTheme::colors().muted); });
      line->setObjectName(QStringLiteral("stock-last-counted"));
      hl->addWidget(line);
      l->addWidget(head);
    } else {
      auto* card = new QWidget;
      auto* cl = new QHBoxLayout(card);
      cl->setContentsMargins(0, 0, 0, 0);
      cl->setSpacing(12);
      cl->addWidget(new LumoIcon(LumoGlyph::storeHouse, 22, AppTheme::colors().accent), 0, Qt::AlignTop);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(2);
      texts->addWidget(new StyledText(t.stockLastCountedLabel().toUpper(),
                                      [] { return AppType::style(700, 11.5, AppTheme::colors().faint); }));
      auto* whenText = new StyledText(when, [] { return AppType::style(600, 16); });
      whenText->setObjectName(QStringLiteral("stock-last-counted"));
      texts->addWidget(whenText);
      if (latest && latest->countedByName)
        texts->addWidget(new StyledText(t.stockCountedBy(*latest->countedByName),
                                        [] { return AppType::style(400, 13, AppTheme::colors().muted); }));
      cl->addLayout(texts, 1);
      l->addWidget(new SectionCard(card));
    }
  }

  // build() makes a new field each time, so it is filled from query_. A search therefore stays in
  // force when a step, an undo or a mode change rebuilds the page.
  auto* search = new QLineEdit(query_);
  search->setObjectName(QStringLiteral("stock-search"));
  search->setPlaceholderText(t.stockSearchItems());
  search->setClearButtonEnabled(true);
  search->setMinimumHeight(44);
  {
    const AppColorRoles& c = AppTheme::colors();
    search->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 14px; "
                                         "padding: 0 12px; color: %3; }")
                              .arg(c.surface.name(), c.hairline.name(), c.ink.name()));
  }
  l->addWidget(search);

  auto* header = new QHBoxLayout;
  auto* countLabel = new StyledText(QString(), [] { return AppType::style(700, 12, AppTheme::colors().faint); });
  countLabel->setObjectName(QStringLiteral("stock-items-count"));
  header->addWidget(countLabel, 1, Qt::AlignVCenter);
  QPointer<StockCountScreen> self(this);
  if (editing_)
    header->addWidget(new StyledText(t.stockTapHint(), [] { return AppType::style(500, 12, AppTheme::colors().muted); }));
  else if (admin && !pobi::Desktop::of(this))
    header->addWidget(new StockWhitePill(LumoGlyph::plus, t.stockAddItem(), [self] {
      if (self) [[maybe_unused]] auto a = self->addItem();
    }, QStringLiteral("stock-add-item")));
  l->addLayout(header);

  auto* rowsBox = new QWidget;
  auto* rl = new QVBoxLayout(rowsBox);
  rl->setContentsMargins(0, 0, 0, 0);
  rl->setSpacing(0);
  // The names are lowered once here and query_ is kept lowered too, so a plain contains() ignores
  // case. The rows are held by QPointer because the filter keeps this list and a row may be
  // deleted before the filter is.
  QList<std::pair<QString, QPointer<QWidget>>> rows;
  for (const StockLine& line : lines) {
    const QString id = line.item.id;
    const int last = line.quantity.value_or(0);
    const std::optional<int>* edit = editOf(id);
    // Without an edit the field starts at the last count. With an emptied one it stays empty
    // through a rebuild, as the inner none is passed on instead of being replaced by 0.
    const std::optional<int> value = edit ? *edit : std::optional<int>(last);
    const bool changed = edit && (*edit != std::optional<int>(last));
    auto* row = new CountRow({.line = line,
                              .editing = editing_,
                              .value = value,
                              .changed = changed,
                              .onChange =
                                  [self, id, last](std::optional<int> v) {
                                    if (self) self->setEdit(id, v);
                                    return v != std::optional<int>(last);
                                  },
                              .onStep =
                                  [self, id, last](int step) {
                                    if (!self) return;
                                    const std::optional<int>* e = self->editOf(id);
                                    // A step continues from the typed value, else from the last
                                    // count. At 12 with no edit, plus gives 13; after the field
                                    // was emptied, plus gives 1; at 0, minus stays 0. The pointer
                                    // is read before setEdit() changes the list it leads into.
                                    const int base = e ? e->value_or(0) : last;
                                    AppHaptics::tick();
                                    self->setEdit(id, std::clamp(base + step, 0, kMaxCount));
                                    // Unlike typing, a step changes the number from outside the
                                    // field, so the row has to be made again to show it.
                                    self->rebuild();
                                  },
                              .onUndo =
                                  [self, id] {
                                    if (self) self->undo(id);
                                  },
                              .onMenu = admin && !editing_ ? std::function<void()>([self, item = line.item] {
                                if (self) [[maybe_unused]] auto m = self->lineMenu(item);
                              })
                                                           : std::function<void()>(),
                              .zone = viewerZoneOf(viewer)});
    rows.append({line.item.name.toLower(), row});
    rl->addWidget(row);
  }
  auto* noMatch = new AppEmptyState(t.stockNoMatchTitle(), t.stockNoMatchBody(), LumoGlyph::search);
  noMatch->setObjectName(QStringLiteral("stock-no-match"));
  rl->addWidget(noMatch);
  l->addWidget(new SectionCard(rowsBox, std::nullopt, nullptr, {}, 0));
  auto* retention = new StyledText(t.stockRetention(), [] { return AppType::style(400, 12, AppTheme::colors().faint); });
  retention->setAlignment(Qt::AlignHCenter);
  l->addWidget(retention);
  l->addStretch(1);
  scroll->setWidget(new PageWidth(column));

  // The search filters the rows in place, so the field keeps its focus.
  const auto filter = [self, rows, countLabel, noMatch] {
    if (!self) return;
    int n = 0;
    for (const auto& [name, row] : rows) {
      const bool match = self->query_.isEmpty() || name.contains(self->query_);
      if (row) row->setVisible(match);
      n += match ? 1 : 0;
    }
    countLabel->setText(uiTexts(self).stockItemsCount(n));
    noMatch->setVisible(n == 0);
  };
  // Run once by hand, since textChanged does not fire for the text the field was made with.
  // Without it the count label would stay blank and the no-match message would show below the
  // rows.
  filter();
  QObject::connect(search, &QLineEdit::textChanged, this, [self, filter](const QString& text) {
    if (!self) return;
    self->query_ = text.trimmed().toLower();
    filter();
  });
  return scroll;
}

}  // namespace app

namespace app {

// Keeps at most one entry per item by overwriting an earlier one, which editOf() and changesOf()
// rely on when they take the first match. Only the foot is redrawn, so the field being typed in
// keeps its focus and cursor.
void StockCountScreen::setEdit(const QString& itemId, std::optional<int> value) {
  for (auto& e : edits_) {
    if (e.first == itemId) {
      e.second = value;
      refreshFoot();
      return;
    }
  }
  edits_.append({itemId, value});
  refreshFoot();
}

void StockCountScreen::undo(const QString& itemId) {
  // The entry is removed, not set back to the old number, so the item counts as untouched and its
  // row falls back to the loaded quantity.
  edits_.removeIf([&](const auto& e) { return e.first == itemId; });
  rebuild();
}

// Starts from a clean slate: numbers or an error left from an earlier round would otherwise show
// up in the new one.
void StockCountScreen::startEditing() {
  editing_ = true;
  edits_.clear();
  saveError_ = nullptr;
  rebuild();
}


void StockCountScreen::refreshFoot() {
  // The foot is made anew each time. This can run from a click on one of the foot's own buttons,
  // as with startEditing(), so the old foot is hidden now and deleted later, once that click has
  // finished.
  if (foot_) {
    foot_->hide();
    foot_->deleteLater();
    foot_ = nullptr;
  }
  if (!loaded_ || shownLines(lines_).isEmpty()) return;
  const AppLocalizations& t = uiTexts(this);
  QPointer<StockCountScreen> self(this);
  auto* buttons = new QWidget;
  auto* v = new QVBoxLayout(buttons);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  if (saveError_) {
    auto* error = new StyledText(t.commonCouldNotSave(failureReason(t, saveError_)), [] { return AppType::style(500, 13, AppTheme::colors().danger); });
    error->setObjectName(QStringLiteral("stock-save-error"));
    v->addWidget(error);
  }
  if (editing_) {
    auto* h = new QHBoxLayout;
    h->setSpacing(10);
    h->addWidget(new GlassSheetButton({.label = t.stockDiscard(),
                                       .onPressed = saving_ ? std::function<void()>()
                                                            : [self] {
                                                                if (self) [[maybe_unused]] auto d = self->discard();
                                                              },
                                       .glyph = LumoGlyph::close,
                                       .key = QStringLiteral("stock-discard")}),
                 42);
    h->addWidget(new GlassSheetButton({.label = t.commonSave(),
                                       .onPressed = saving_ ? std::function<void()>()
                                                            : [self] {
                                                                if (self) [[maybe_unused]] auto s = self->saveAll();
                                                              },
                                       .primary = true,
                                       .glyph = LumoGlyph::tick,
                                       .busy = saving_ ? std::optional<BusyVerb>(BusyVerb::save) : std::nullopt,
                                       .key = QStringLiteral("stock-save")}),
                 58);
    v->addLayout(h);
  } else {
    v->addWidget(new GlassSheetButton({.label = t.stockEditCounts(),
                                       .onPressed = [self] {
                                         if (self) self->startEditing();
                                       },
                                       .primary = true,
                                       .glyph = LumoGlyph::pencil,
                                       .key = QStringLiteral("stock-edit")}));
  }
  std::optional<QString> line;
  // Counts what a save would send, so an emptied field or a number typed back to its old value
  // does not add to it. With 12 changed to 13, 5 typed over 5 and one field emptied, it says one
  // change.
  if (editing_) line = t.stockCountsChanged(int(changes().size()));
  foot_ = new StockFoot(buttons, line);
  bodyLayout_->addWidget(foot_);
}

// Leaves editing mode but stays on the screen, which is why it rebuilds where mayLeave() does not.
// The question is asked only when a save would have had something to send.
QCoro::Task<void> StockCountScreen::discard() {
  QPointer<StockCountScreen> self(this);
  if (!changes().isEmpty()) {
    const AppLocalizations& t = uiTexts(this);
    auto asking = showSheetConfirm(this, {.title = t.stockDiscardTitle(),
                                          .message = t.stockDiscardBody(),
                                          .confirmLabel = t.stockDiscard(),
                                          .danger = true});
    const bool sure = co_await std::move(asking);
    if (!sure || !self) co_return;
  }
  if (QWidget* focus = focusWidget()) focus->clearFocus();
  editing_ = false;
  edits_.clear();
  saveError_ = nullptr;
  rebuild();
}

QCoro::Task<void> StockCountScreen::saveAll() {
  QPointer<StockCountScreen> self(this);
  if (QWidget* focus = focusWidget()) focus->clearFocus();
  // Taken as a copy before anything waits, so the list being sent does not shift with edits_.
  const QList<std::pair<QString, int>> counts = changes();
  // Nothing differs, for example after 12 was changed to 13 and back, so editing simply ends
  // without a call to the repository.
  if (counts.isEmpty()) {
    editing_ = false;
    edits_.clear();
    saveError_ = nullptr;
    rebuild();
    co_return;
  }
  // Both are fetched before the wait. If the screen is gone when the save fails, it can no longer
  // be used to find them, yet the user still has to hear that the counts were not stored.
  ToastHost* messenger = ToastHost::of(this);
  const AppLocalizations* texts = &uiTexts(this);
  // Set before the foot is redrawn, as refreshFoot() reads it to disable the buttons and show the
  // busy state. It also makes mayLeave() refuse until the save ends.
  saving_ = true;
  saveError_ = nullptr;
  refreshFoot();
  try {
    const StockRepository repo = providers_.read(stockRepositoryProvider);
    auto saving = repo.saveCounts(counts, place_.id);
    co_await std::move(saving);
    if (!self) co_return;
    saving_ = false;
    editing_ = false;
    edits_.clear();
    // Draws from lines_, which still holds the quantities read before the save; new ones come in
    // through render(). The flags and edits are cleared first so that this pass already shows
    // reading mode.
    rebuild();
    written(QStringLiteral("stock_counts"), providers_);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    CrashReporting::report(QStringLiteral("stock save counts"), error);
    AppHaptics::failure();
    if (!self) {
      AppFeedback::withMessenger(messenger, texts->commonCouldNotSave(failureReason(*texts, error)), FeedbackKind::error);
      co_return;
    }
    // Editing mode and the typed counts are kept, so the user can press save again. Redrawing the
    // foot is enough to show the reason and bring the buttons back; the rows have not changed.
    saving_ = false;
    saveError_ = error;
    refreshFoot();
  }
}

}  // namespace app

namespace app {

QCoro::Task<void> StockCountScreen::addItem() {
  // Stops a second press from opening another menu over the first. The flag covers the menu alone:
  // it is released as soon as an answer comes, before the chosen step runs.
  if (adding_) co_return;
  adding_ = true;
  QPointer<StockCountScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetMenu<QString>(this,
                                       {{.value = QStringLiteral("list"),
                                         .label = t.stockAddFromList(),
                                         .glyph = LumoGlyph::stockBox,
                                         .line = t.stockAddFromListLine(),
                                         .key = QStringLiteral("stock-add-from-list")},
                                        {.value = QStringLiteral("new"),
                                         .label = t.stockNewItem(),
                                         .glyph = LumoGlyph::plus,
                                         .line = t.stockAddNewLine(),
                                         .key = QStringLiteral("stock-add-new")}},
                                       t.stockAddItem());
  const std::optional<QString> choice = co_await std::move(asking);
  if (!self) co_return;
  adding_ = false;
  if (!choice) co_return;
  if (*choice == QLatin1String("list")) {
    auto picking = addFromList();
    co_await std::move(picking);
  } else {
    auto naming = addNew();
    co_await std::move(naming);
  }
}

QCoro::Task<void> StockCountScreen::addNew() {
  QPointer<StockCountScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto asking =
      askStockItemName(this, {.title = t.stockNewItem(), .body = t.stockAddNewLine(), .confirmLabel = t.commonAdd()});
  const std::optional<QString> name = co_await std::move(asking);
  if (!name || name->trimmed().isEmpty() || !self) co_return;
  // Its row shows at once, uncounted, after every real item; counts typed for it are never sent.
  const StockItem placeholder{.id = QStringLiteral("pending-") + QString::number(QDateTime::currentMSecsSinceEpoch() * 1000),
                              .orgId = place_.orgId,
                              .name = name->trimmed(),
                              .sortOrder = 1 << 30,
                              .general = false};
  added_ << placeholder;
  rebuild();
  try {
    const StockRepository repo = providers_.read(stockRepositoryProvider);
    auto adding = repo.addItemHere(place_.id, *name);
    co_await std::move(adding);
    if (!self) co_return;
    written(QStringLiteral("stock_items"), providers_);
    written(QStringLiteral("stock_location_items"), providers_);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    // With the screen gone there is no row to take back and no place to show the message, so the
    // failure ends here.
    if (!self) co_return;
    added_.removeIf([&placeholder](const StockItem& i) { return i.id == placeholder.id; });
    rebuild();
    CrashReporting::report(QStringLiteral("stock new item here"), error);
    const AppLocalizations& tx = uiTexts(self);
    AppFeedback::error(self, tx.commonCouldNotSave(failureReason(tx, error)));
  }
}

// Reads the full item list, offers what is not yet in this place, and shows the chosen rows before
// the repository has answered. If the list cannot be read, the message offers a retry that starts
// this method again from the top.
QCoro::Task<void> StockCountScreen::addFromList() {
  QPointer<StockCountScreen> self(this);
  QList<StockItem> items;
  try {
    auto reading = providers_.future(stockItemsProvider);
    items = co_await std::move(reading);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    CrashReporting::report(QStringLiteral("stock add from list items"), error);
    if (!self) co_return;
    AppFeedback::error(self, uiTexts(self).stockItemsLoadFailed(),
                       FeedbackAction{uiTexts(self).commonRetry(), [self] {
                                        if (self) [[maybe_unused]] auto again = self->addFromList();
                                      }});
    co_return;
  }
  if (!self) co_return;
  const AppLocalizations& t = uiTexts(this);
  QSet<QString> here;
  for (const StockLine& line : lines_) here.insert(line.item.id);
  SearchPickerOptions o;
  o.title = t.stockAddFromList();
  o.showAvatar = false;
  // Items not marked general are left out of the choice, as are those among the loaded lines. With
  // towels and soap general, soap already here and a lamp not general, the picker offers towels
  // alone.
  for (const StockItem& item : items)
    if (item.general && !here.contains(item.id)) o.items.push_back({item.id, item.name, std::nullopt});
  if (o.items.empty()) {
    AppFeedback::info(this, t.stockAllItemsHere());
    co_return;
  }
  auto picking = showSearchPickerEntries(this, o);
  const std::optional<QStringList> chosen = co_await std::move(picking);
  if (!chosen || chosen->isEmpty() || !self) co_return;
  // The chosen rows show at once.
  for (const QString& id : *chosen)
    for (const StockItem& item : items)
      if (item.id == id) added_ << item;
  rebuild();
  try {
    const StockRepository repo = providers_.read(stockRepositoryProvider);
    auto adding = repo.addItemsToLocation(place_.id, *chosen);
    co_await std::move(adding);
    if (self) written(QStringLiteral("stock_location_items"), providers_);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (!self) co_return;
    // Takes back the rows shown ahead of time. Only added_ is touched, so a line that has really
    // been loaded is not affected.
    added_.removeIf([&chosen](const StockItem& i) { return chosen->contains(i.id); });
    rebuild();
    CrashReporting::report(QStringLiteral("stock add items"), error);
    const AppLocalizations& tx = uiTexts(self);
    AppFeedback::error(self, tx.commonCouldNotSave(failureReason(tx, error)));
  }
}

}  // namespace app

namespace app {

// The item is taken by value because the coroutine outlives the call, and the row that opened the
// menu may be rebuilt while the menu is still open.
QCoro::Task<void> StockCountScreen::lineMenu(StockItem item) {
  QPointer<StockCountScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetMenu<QString>(
      this, {{.value = QStringLiteral("rename"), .label = t.commonRename(), .glyph = LumoGlyph::pencil,
              .key = QStringLiteral("stock-line-rename")},
             {.value = QStringLiteral("remove"), .label = t.stockRemoveFromPlace(), .glyph = LumoGlyph::trash,
              .danger = true, .key = QStringLiteral("stock-line-remove")}});
  const std::optional<QString> choice = co_await std::move(asking);
  if (!choice || !self) co_return;
  if (*choice == QLatin1String("rename")) {
    auto renaming = renameItem(item);
    co_await std::move(renaming);
  } else {
    auto removing = removeHere(item);
    co_await std::move(removing);
  }
}

// The new name is not shown ahead of time, unlike an added or removed row, so a refusal leaves
// nothing to undo on the screen.
QCoro::Task<void> StockCountScreen::renameItem(StockItem item) {
  QPointer<StockCountScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto asking =
      askStockItemName(this, {.title = t.stockRenameItem(), .initial = item.name, .confirmLabel = t.commonSave()});
  const std::optional<QString> answer = co_await std::move(asking);
  if (!answer || answer->trimmed().isEmpty() || !self) co_return;
  const QString name = answer->trimmed();
  try {
    const StockRepository repo = providers_.read(stockRepositoryProvider);
    auto renaming = repo.renameItem(item.id, name);
    co_await std::move(renaming);
    if (!self) co_return;
    written(QStringLiteral("stock_items"), providers_);
    // Invalidated without naming a place, since an item's name is shared by the places that list
    // it and not just by this one.
    providers_.invalidate(stockLinesProvider);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (!self) co_return;
    const AppLocalizations& tx = uiTexts(self);
    // A name already in use is an ordinary answer, not a fault: the user is told which name it
    // was, and the method returns before the crash report.
    if (stockNameTaken(error)) {
      AppFeedback::error(self, tx.stockDuplicateItem(name));
      co_return;
    }
    CrashReporting::report(QStringLiteral("stock rename item"), error);
    AppFeedback::error(self, tx.commonCouldNotSave(failureReason(tx, error)));
  }
}

// Hides the row as soon as the user confirms and brings it back if the repository refuses. After a
// success the id stays in hidden_ until render() gets a finished read, so the row does not flash
// back in between.
QCoro::Task<void> StockCountScreen::removeHere(StockItem item) {
  QPointer<StockCountScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetConfirm(this, {.title = t.stockRemoveFromPlaceTitle(item.name, place_.name),
                                        .message = t.stockRemoveFromPlaceBody(),
                                        .confirmLabel = t.commonRemove(),
                                        .danger = true});
  const bool sure = co_await std::move(asking);
  if (!sure || !self) co_return;
  hidden_.insert(item.id);
  rebuild();
  try {
    const StockRepository repo = providers_.read(stockRepositoryProvider);
    auto removing = repo.removeItemFromLocation(place_.id, item.id);
    co_await std::move(removing);
    if (self) written(QStringLiteral("stock_location_items"), providers_);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (!self) co_return;
    hidden_.remove(item.id);
    rebuild();
    CrashReporting::report(QStringLiteral("stock remove item here"), error);
    const AppLocalizations& tx = uiTexts(self);
    AppFeedback::error(self, tx.commonCouldNotRemove(failureReason(tx, error)));
  }
}

// Refreshing marks this place's lines for a new read and leaves the typed counts in place. Other
// keys go on to QWidget, so its usual handling still applies.
void StockCountScreen::keyPressEvent(QKeyEvent* e) {
  // The desktop's pull to refresh.
  if (isRefreshKey(e)) {
    providers_.invalidate(stockLinesProvider(place_.id));
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace app
