/*
 * Supplies layout helpers, a write wrapper that reports failures, and the controls used to edit
 * flats and their linen lines. The controls show the values they are given and pass changes to a
 * callback; they do not store the new value, so the owner has to build or feed them again.
 * LinenLinesEditor hands out whole new lists, which suits linesSheet, whose builder can be run
 * again after a change. FlatOptionRow instead watches providers and redraws its box when they
 * change. Work that waits on a sheet or a write holds a QPointer and tests it afterwards, as the
 * widget may be gone by then.
 */
#include "app/core/widgets/housekeeping/widgets/setup_pieces.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/housekeeping/data/address_resolver.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/setup_look.h"
#include "app/core/ui/forms/chip_strip.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_select_box.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/pickers/frame_pick_sheet.h"
#include "app/core/ui/prompts/address_sheet.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>

namespace app {

namespace SL = SetupLook;

namespace {

}  // namespace

// ---- small helpers

QVBoxLayout* setupColumn(QWidget* w, int spacing) {
  // The margins are set to zero because a new Qt layout otherwise takes them from the style.
  // Callers that want margins set them afterwards. The widget must not have a layout yet, since Qt
  // does not replace an existing one.
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(spacing);
  return col;
}

QHBoxLayout* setupRow(QWidget* w, int spacing) {
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(spacing);
  return row;
}

// Puts next where body was and updates the caller's pointer through the reference. The passed
// position counts only when there is no body yet: with an old body at index 2, next goes to 2 even
// if at is 0.
void swapSetupBody(QVBoxLayout* column, QWidget*& body, QWidget* next, int at) {
  if (body) {
    // The index has to be read before the removal, after which the layout no longer knows the
    // widget.
    at = column->indexOf(body);
    column->removeWidget(body);
    // deleteLater waits for the event loop, so the old body is hidden now to keep it from showing
    // beside the new one. The delay also lets a handler inside the old body finish when it caused
    // the swap.
    body->hide();
    body->deleteLater();
  }
  body = next;
  column->insertWidget(at, next);
}

std::optional<QString> setupOrgOf(pobi::ProviderContainer& providers) {
  const auto me = providers.read(profileProvider);
  // No value yet, a failed load and an empty profile all give nullopt, so a caller cannot tell
  // them apart.
  if (!me.hasValue() || !me.value()) return std::nullopt;
  return me.value()->orgId();
}

// Runs a write and answers whether it succeeded. The function is taken by value, so whatever it
// captured lives in this coroutine until the write has ended, even if the caller's screen closes.
QCoro::Task<bool> setupWrite(QPointer<QWidget> view, std::optional<QString> label,
                             std::function<QCoro::Task<void>()> write, std::optional<QString> failure) {
  std::exception_ptr error;
  try {
    // Calling write inside the try means that an error thrown while starting is handled like one
    // thrown while waiting.
    auto writing = write();
    co_await std::move(writing);
  } catch (...) {
    error = std::current_exception();
  }
  if (!error) co_return true;
  // The label decides only whether the error is reported; without one the user still gets the
  // message.
  if (label) CrashReporting::report(*label, error);
  // The view may have closed during the write, in which case no message is shown but the result is
  // still false. A given failure text replaces the general one with its reason.
  if (view) AppFeedback::error(view, failure ? *failure : uiTexts(view).commonCouldNotSave(failureReason(uiTexts(view), error)));
  co_return false;
}

// ---- glyph button

// A round 36-point control with a tooltip; without an action it is disabled and drawn lighter.
QWidget* setupGlyphButton(const QString& tooltip, LumoGlyph glyph, std::function<void()> onTap, double size,
                          const QString& key, std::optional<QColor> color) {
  // Read before onTap is moved into the button, since a moved-from function no longer says
  // reliably whether there was an action.
  const bool enabled = bool(onTap);
  auto* face = new QWidget;
  face->setFixedSize(SL::kRoundTap, SL::kRoundTap);
  paintBehind(face, [glyph, size, enabled, color](QPainter& p, QWidget& w) {
    const AppColorRoles& c = AppTheme::colors();
    // The caller's colour applies only to an enabled button; a disabled one takes the disabled
    // colour whatever was passed.
    LumoIcon::paint(p, QRectF(w.rect()), glyph, enabled ? color.value_or(c.softInk) : c.disabledText, size);
  });
  auto* press = new PressFeedback(face, PressKind::pill);
  press->setBorderRadius(SL::kRoundTap / 2.0);
  press->setToolTip(tooltip);
  press->setAccessibleName(tooltip);
  setAccessibleRole(press, QAccessible::Button);
  if (!key.isEmpty()) press->setObjectName(key);
  if (enabled) press->setOnTap(std::move(onTap));
  press->setEnabled(enabled);
  return press;
}

// ---- the tab strip

FrameTabBar::FrameTabBar(QStringList labels, int selected, std::function<void(int)> onSelect, QWidget* parent)
    : QWidget(parent), selected_(selected) {
  setObjectName(QStringLiteral("frame-tab-bar"));
  auto* strip = new QWidget;
  auto* row = setupRow(strip);
  row->setContentsMargins(SL::kTabLead, 0, SL::kTabLead, 0);
  for (int i = 0; i < labels.size(); ++i) {
    const QString label = labels[i];
    auto* face = new QWidget;
    face->setFixedHeight(SL::kTabHeight);
    // The width is measured with the same weight and size that the painter uses below. The cast
    // drops the fraction, and the 2 added at the end more than makes up for it: a text 60.7 wide
    // counts as 60 plus 2.
    face->setMinimumWidth(int(textWidth(AppType::style(600, 14.5), label)) + 2 * SL::kTabSide + 2);
    // The painter reads selected_ each time it runs, so changing the tab takes only a new number
    // and a repaint, not new widgets.
    paintBehind(face, [this, i, label](QPainter& p, QWidget& w) {
      const AppColorRoles& c = AppTheme::colors();
      const bool on = selected_ == i;
      const QRectF box(w.rect());
      if (on) fillRounded(p, box, box.height() / 2, c.ink);
      drawText(p, box, AppType::style(600, 14.5, on ? c.onInk : c.softInk), label, {.align = Qt::AlignCenter, .wrap = false});
    });
    auto* press = new PressFeedback(face, PressKind::pill);
    press->setBorderRadius(SL::kTabHeight / 2.0);
    press->setObjectName(QStringLiteral("flats-tab-") + QString::number(i));
    press->setAccessibleName(label);
    setAccessibleRole(press, QAccessible::PageTab);
    press->setOnTap([this, i, onSelect] {
      // The strip changes first, so onSelect already finds the new tab chosen. Tapping the chosen
      // tab again calls onSelect again.
      setSelected(i);
      if (onSelect) onSelect(i);
    });
    tabs_.push_back(press);
    row->addWidget(press);
  }
  row->addStretch(1);
  // Scrolled by wheel, drag or focus, its edges fading where more tabs lie; a bar would cover them.
  strip_ = new ChipStrip(strip, SL::kTabLead);
  auto* outer = setupColumn(this);
  // The space left under the tabs makes up the difference between tab height and strip height, so
  // the two fill the fixed height exactly.
  outer->setContentsMargins(0, 0, 0, SL::kTabStrip - SL::kTabHeight);
  outer->addWidget(strip_);
  setFixedHeight(SL::kTabStrip);
  if (selected >= 0 && selected < int(tabs_.size())) strip_->setChosen(tabs_[size_t(selected)]);
}

// Does not call onSelect, so an owner can set the tab from its own state without starting a loop.
// An index outside the list leaves no tab lit and does not move the strip.
void FrameTabBar::setSelected(int index) {
  selected_ = index;
  // The fill is painted on each button's face, so the face is what must be repainted. All of them
  // are, which covers both the old tab and the new one.
  for (PressFeedback* t : tabs_) t->child()->update();
  // A tab chosen from outside the strip comes into view too, in either direction.
  if (index >= 0 && index < int(tabs_.size())) strip_->setChosen(tabs_[size_t(index)]);
}

// Asks for as much width as it can get while accepting none, so that many tabs scroll inside the
// strip instead of widening the page.
QSize FrameTabBar::sizeHint() const { return {QWIDGETSIZE_MAX, SL::kTabStrip}; }
QSize FrameTabBar::minimumSizeHint() const { return {0, SL::kTabStrip}; }

// ---- address line

AddressLine::AddressLine(Flat flat, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("address-line"));
  const AppLocalizations& t = uiTexts(this);
  // Trimming makes an address of spaces count as no address.
  const QString address = flat.address().value_or(QString()).trimmed();
  auto* row = setupRow(this, 5);
  const AppColorRoles& c = AppTheme::colors();
  // Without an address there is only plain text, with nothing to tap and no link role.
  if (address.isEmpty()) {
    shown_ = t.addressNone();
    row->addWidget(new StyledText(shown_, [] { return AppType::style(400, 13, AppTheme::colors().muted); }), 1);
    return;
  }
  // A link is replaced by a general label only when the flat cannot be pinned. A pinnable flat
  // whose address looks like a link shows the address itself, with the pin glyph.
  const bool link = ResolvedAddress::looksLikeLink(address) && !flat.isPinnable();
  shown_ = link ? t.addressMapLink() : address;
  auto* inner = new QWidget;
  auto* line = setupRow(inner, 5);
  line->addWidget(new LumoIcon(link ? LumoGlyph::arrowUpRight : LumoGlyph::pin, 14, c.muted), 0, Qt::AlignTop);
  auto* text = new StyledText(shown_, [] {
    TextStyle s = AppType::style(400, 13, AppTheme::colors().muted);
    s.font.setUnderline(true);
    return s;
  });
  text->setMaxLines(2);
  line->addWidget(text, 1);
  auto* press = new PressFeedback(inner, PressKind::row);
  press->setObjectName(QStringLiteral("address-line-tap"));
  press->setAccessibleName(shown_);
  setAccessibleRole(press, QAccessible::Link);
  // The handler keeps its own copy of the flat, as the constructor's argument is gone by the time
  // of a tap.
  auto place = std::make_shared<Flat>(flat);
  QPointer<AddressLine> self(this);
  press->setOnTap([self, place] {
    if (self) [[maybe_unused]] auto opening = showAddressSheet(self, *place);
  });
  row->addWidget(press, 1);
}

// ---- did you mean

DidYouMeanRow::DidYouMeanRow(const QString& name, std::function<void()> onTap, std::optional<LumoGlyph> glyph,
                             QWidget* parent)
    : QWidget(parent) {
  const AppLocalizations& t = uiTexts(this);
  auto* col = setupColumn(this, 8);
  col->addWidget(new StyledText(t.searchDidYouMeanLabel().toUpper(),
                                [] { return AppType::style(600, 11.5, AppTheme::colors().muted, 1.3, 1.6); }));
  auto* card = new QWidget;
  paintBehind(card, [](QPainter& p, QWidget& w) {
    const QRectF box = QRectF(w.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    fillRounded(p, box, SL::kSuggestRadius, AppTheme::colors().surface);
    strokeRounded(p, box, SL::kSuggestRadius, SL::cardBorder(), 1);
  });
  auto* row = setupRow(card, 12);
  row->setContentsMargins(14, 12, 14, 12);
  auto* mark = new QWidget;
  mark->setFixedSize(SL::kSuggestMark, SL::kSuggestMark);
  // Worked out once here and used only when no glyph is given.
  const QString initials = initialsOf(name);
  paintBehind(mark, [glyph, initials](QPainter& p, QWidget& w) {
    const AppColorRoles& c = AppTheme::colors();
    const QRectF box(w.rect());
    if (glyph) {
      fillRounded(p, box, SL::kSuggestMarkRadius, c.warmWell);
      LumoIcon::paint(p, box, *glyph, c.accent, 19);
    } else {
      fillRounded(p, box, box.height() / 2, c.ink);
      drawText(p, box, AppType::style(800, 14, c.onInk), initials, {.align = Qt::AlignCenter, .wrap = false});
    }
  });
  row->addWidget(mark);
  auto* title = new StyledText(name, [] { return AppType::style(800, 16); });
  title->setNoWrap(true);
  row->addWidget(title, 1);
  row->addWidget(new LumoIcon(LumoGlyph::chevronNext, 18, AppTheme::colors().faint));
  press_ = new PressFeedback(card, PressKind::card);
  press_->setBorderRadius(SL::kSuggestRadius);
  press_->setObjectName(QStringLiteral("search-did-you-mean"));
  // The name joins the heading and the suggestion, because the heading is a separate text outside
  // the button.
  press_->setAccessibleName(t.searchDidYouMeanLabel() + QStringLiteral(": ") + name);
  setAccessibleRole(press_, QAccessible::Button);
  press_->setOnTap(std::move(onTap));
  col->addWidget(press_);
}

// ---- the lines editor

QList<LineChoice> LinenLinesEditor::available(const QList<LineEdit>& lines, const QList<LineChoice>& choices) {
  // Keeps the order of the choices and drops those already in a line: choices A, B, C with a line
  // for B leave A and C.
  QSet<QString> taken;
  for (const LineEdit& l : lines) taken.insert(l.id);
  QList<LineChoice> out;
  for (const LineChoice& c : choices)
    if (!taken.contains(c.id)) out << c;
  return out;
}

// Returns a changed copy and leaves the input alone. An id that no line has gives back an equal
// list, and no range is enforced here; the editor's buttons keep the quantity at 1 or more.
QList<LineEdit> LinenLinesEditor::withQuantity(const QList<LineEdit>& lines, const QString& id, int quantity) {
  QList<LineEdit> out = lines;
  for (LineEdit& l : out)
    if (l.id == id) l.quantity = quantity;
  return out;
}

// Builds one row for each line, then either the add button or a hint. Nothing here alters
// o_.lines: each button works out a whole new list for onChanged, and the rows show it only once
// an editor is built with it.
LinenLinesEditor::LinenLinesEditor(Options options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
  setObjectName(QStringLiteral("linen-lines-editor"));
  const AppLocalizations& t = uiTexts(this);
  auto* col = setupColumn(this, SL::kLineGap);
  QHash<QString, QString> names;
  for (const LineChoice& c : o_.choices) names.insert(c.id, c.name);
  for (const LineEdit& line : o_.lines) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("linen-line-") + line.id);
    auto* r = setupRow(row, 2);
    auto* name = new StyledText(names.value(line.id, t.linenRemovedLine()), [] { return AppType::style(500, 15); });
    r->addWidget(name, 1);
    const QString id = line.id;
    // The quantity is fixed when the row is built, so the owner has to build the editor again
    // after a change. From 3, the buttons give 2 and 4 until that happens.
    const int q = line.quantity;
    auto change = [this](QList<LineEdit> next) {
      if (o_.onChanged) o_.onChanged(std::move(next));
    };
    // At 1 the button gets an empty function, which setupGlyphButton turns into a disabled
    // control. Stepping down thus never reaches 0; a line goes away only through its remove
    // button.
    r->addWidget(setupGlyphButton(t.linenOneFewer(), LumoGlyph::minusCircle,
                          q > 1 ? std::function<void()>([this, change, id, q] { change(withQuantity(o_.lines, id, q - 1)); })
                                : std::function<void()>(),
                          20, QStringLiteral("linen-fewer-") + id));
    auto* count = new StyledText(QString::number(q), [] { return AppType::style(700, 15); });
    count->setAlignment(Qt::AlignCenter);
    count->setFixedWidth(SL::kQuantityCell);
    count->setObjectName(QStringLiteral("linen-quantity-") + id);
    r->addWidget(count);
    r->addWidget(setupGlyphButton(t.linenOneMore(), LumoGlyph::plusCircle,
                          [this, change, id, q] { change(withQuantity(o_.lines, id, q + 1)); }, 20,
                          QStringLiteral("linen-more-") + id));
    r->addWidget(setupGlyphButton(t.commonRemove(), LumoGlyph::close,
                          [this, change, id] {
                            QList<LineEdit> next;
                            for (const LineEdit& l : o_.lines)
                              if (l.id != id) next << l;
                            change(next);
                          },
                          16, QStringLiteral("linen-remove-") + id));
    col->addWidget(row);
  }
  if (o_.lines.isEmpty()) {
    auto* empty = new StyledText(o_.emptyText, [] { return AppType::style(400, 14, AppTheme::colors().muted); });
    empty->setObjectName(QStringLiteral("linen-lines-empty"));
    col->addWidget(empty);
  }
  // The add button appears only while some choice is unused, so its menu is not empty when the
  // editor is built.
  if (!available(o_.lines, o_.choices).isEmpty()) {
    auto* face = new QWidget;
    auto* r = setupRow(face, 8);
    r->setContentsMargins(0, 6, 0, 6);
    r->addWidget(new LumoIcon(LumoGlyph::plus, 18, AppTheme::colors().accent));
    r->addWidget(new StyledText(o_.addLabel, [] { return AppType::style(600, 15, AppTheme::colors().accent); }), 1);
    auto* press = new PressFeedback(face, PressKind::row);
    press->setObjectName(QStringLiteral("linen-add-line"));
    press->setAccessibleName(o_.addLabel);
    setAccessibleRole(press, QAccessible::Button);
    press->setOnTap([this] { [[maybe_unused]] auto adding = add(); });
    col->addWidget(press);
  } else {
    // Two reasons lead here: there are no choices at all, or each one already has a line. They get
    // different texts.
    auto* hint = new StyledText(o_.choices.isEmpty() ? o_.noChoicesText : t.linenExhaustedHint(),
                                [] { return AppType::style(400, 13.5, AppTheme::colors().muted); });
    hint->setObjectName(QStringLiteral("linen-lines-hint"));
    col->addWidget(hint);
  }
}

// Offers the unused choices in a menu and passes on the lines with the picked one added at the
// end.
QCoro::Task<void> LinenLinesEditor::add() {
  QPointer<LinenLinesEditor> self(this);
  std::vector<SheetMenuEntry<QString>> entries;
  for (const LineChoice& c : available(o_.lines, o_.choices))
    entries.push_back({.value = c.id, .label = c.name, .key = QStringLiteral("linen-add-") + c.id});
  auto menu = showSheetMenu<QString>(this, std::move(entries));
  const std::optional<QString> picked = co_await std::move(menu);
  // No pick means the menu was closed. The editor may also have been replaced while the menu was
  // open, so self is tested before o_ is read again.
  if (!picked || !self) co_return;
  QList<LineEdit> next = o_.lines;
  // A new line starts at 1, the lowest quantity the buttons allow.
  next << LineEdit{*picked, 1};
  if (o_.onChanged) o_.onChanged(next);
}

// Shows the built lines in a sheet and answers true only for the confirm button. It saves nothing
// itself: the caller keeps the edited lines, lets the builder read them, and writes them after a
// true answer.
QCoro::Task<bool> linesSheet(QWidget* context, QString confirmLabel,
                             std::function<QWidget*(std::function<void()> rebuild)> builder, QString title,
                             std::optional<QString> subtitle) {
  const AppLocalizations& t = uiTexts(context);
  auto* sheet = new QWidget;
  sheet->setObjectName(QStringLiteral("linen-lines-sheet"));
  auto* col = setupColumn(sheet, 0);
  col->setContentsMargins(20, 16, 20, 20);
  // The buttons' handlers hold this guard instead of the bare sheet, so a late call finds null
  // rather than a deleted widget.
  QPointer<QWidget> guard(sheet);
  col->addWidget(new GlassSheetHeader({.title = title,
                                       .subtitle = subtitle,
                                       .closeKey = QStringLiteral("linen-sheet-close"),
                                       .onClose = [guard] { if (guard) popSheet(guard, QVariant(false)); }}));
  col->addSpacing(8);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* holder = new QWidget;
  holder->setAutoFillBackground(false);
  auto* holderColumn = setupColumn(holder);
  holderColumn->setContentsMargins(4, 4, 4, 4);
  scroll->setWidget(holder);
  // A QPointer behind a shared pointer, so that successive rebuilds see the same current body and
  // do not touch one that has already been deleted.
  auto body = std::make_shared<QPointer<QWidget>>();
  // The function stored here captures this same shared pointer, so it keeps itself alive until it
  // is cleared after the sheet closes. The callback given to the builder holds it weakly and does
  // nothing once it is gone.
  auto rebuild = std::make_shared<std::function<void()>>();
  *rebuild = [holderColumn, body, builder, rebuild] {
    if (*body) (*body)->hide(), (*body)->deleteLater();
    // The builder runs again on each rebuild and must return a new widget, as the old one is
    // hidden and on its way to being deleted.
    QWidget* next = builder([weak = std::weak_ptr<std::function<void()>>(rebuild)] {
      if (auto again = weak.lock()) (*again)();
    });
    *body = next;
    holderColumn->insertWidget(0, next);
  };
  // The stretch is added before the first body, and bodies go in at index 0, so the body stays
  // above it and short content keeps to the top.
  holderColumn->addStretch(1);
  (*rebuild)();
  scroll->setMinimumHeight(160);
  col->addWidget(scroll, 1);
  col->addSpacing(16);
  auto* buttons = new QWidget;
  auto* br = setupRow(buttons, 10);
  br->addWidget(new GlassSheetButton({.label = t.commonCancel(),
                                      .onPressed = [guard] { if (guard) popSheet(guard, QVariant(false)); },
                                      .key = QStringLiteral("linen-sheet-cancel")}),
                1);
  br->addWidget(new GlassSheetButton({.label = confirmLabel,
                                      .onPressed = [guard] { if (guard) popSheet(guard, QVariant(true)); },
                                      .primary = true,
                                      .key = QStringLiteral("linen-rule-save")}),
                1);
  col->addWidget(buttons);
  auto showing = showLiquidGlassSheet<bool>(context, sheet);
  // Cancel and the close button answer false; a sheet closed without an answer gives nullopt,
  // which also ends as false.
  const std::optional<bool> answer = co_await std::move(showing);
  // The rebuild function holds itself through the body's callbacks only weakly; drop it here.
  *rebuild = nullptr;
  co_return answer.value_or(false);
}

// ---- the option field of the flat form

QString flatOptionCaption(FlatOptionKind kind, const AppLocalizations& t) {
  switch (kind) {
    case FlatOptionKind::type: return t.flatOptionTypeLabel();
    case FlatOptionKind::number: return t.flatOptionNumberLabel();
    case FlatOptionKind::area: return t.flatsTabArea();
    case FlatOptionKind::building: return t.flatOptionBuildingLabel();
  }
  // Reached only for a value outside the four cases, so a new kind needs a case above or its
  // caption is empty.
  return {};
}

namespace {

// The wording for one kind of option. The duplicate text is a function because it needs the label
// the user typed.
struct KindTexts {
  QString box, add, title, hint;
  std::function<QString(const QString&)> duplicate;
};

// The duplicate functions hold t by reference, so the localizations must outlive the result.
// FlatOptionRow::add calls one after waiting for the write.
KindTexts kindTexts(FlatOptionKind kind, const AppLocalizations& t) {
  switch (kind) {
    case FlatOptionKind::type:
      return {t.flatOptionTypeOptional(), t.flatOptionAddNewType(), t.flatOptionNewType(), t.flatOptionTypeHint(),
              [&t](const QString& l) { return t.flatOptionDuplicateType(l); }};
    case FlatOptionKind::number:
      return {t.flatOptionNumberOptional(), t.flatOptionAddNewNumber(), t.flatOptionNewNumber(),
              t.flatOptionNumberHint(), [&t](const QString& l) { return t.flatOptionDuplicateNumber(l); }};
    case FlatOptionKind::area:
      return {t.flatOptionAreaOptional(), t.flatOptionAddNewArea(), t.flatOptionNewArea(), t.flatOptionAreaHint(),
              [&t](const QString& l) { return t.flatOptionDuplicateArea(l); }};
    case FlatOptionKind::building:
      return {t.flatOptionBuildingOptional(), t.flatOptionAddNewBuilding(), t.listGroupsNew(),
              t.flatOptionBuildingHint(), [&t](const QString& l) { return t.flatOptionDuplicateBuilding(l); }};
  }
  return {};
}

}  // namespace

QString FlatOptionRow::labelOf(const FlatOption& option, const AppLocalizations& t) {
  return option.active ? option.label : t.flatOptionRemovedSuffix(option.label);
}

// Filters the options but always lets the current value through, so a field never hides what is
// already chosen. With A and C active, B inactive, B chosen and setups of only A, the result is A
// and B in their original order.
QList<FlatOption> FlatOptionRow::offered(const QList<FlatOption>& options, const std::optional<QString>& value,
                                         const std::optional<QSet<QString>>& setups) {
  QList<FlatOption> out;
  for (const FlatOption& o : options) {
    if (value && o.id == *value) {
      out << o;
      continue;
    }
    if (!o.active) continue;
    // No setups means no limit, while an empty set leaves nothing but the current value.
    if (setups && !setups->contains(o.id)) continue;
    out << o;
  }
  return out;
}

FlatOptionRow::FlatOptionRow(pobi::ProviderContainer& providers, FlatOptionKind kind, std::optional<QString> typeId,
                             std::optional<QString> value, std::function<void(std::optional<QString>)> onChanged,
                             QWidget* parent)
    : QWidget(parent),
      providers_(providers),
      kind_(kind),
      typeId_(kind == FlatOptionKind::number ? std::move(typeId) : std::nullopt),
      value_(std::move(value)),
      onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("flat-option-row-") + flatOptionKindName(kind));
  // render adds its box to this layout, so the layout has to exist before the first run.
  setupColumn(this);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  // The first render waits until watch_ is assigned, because render reads its providers through
  // it.
  watch_->rebuildNow();
}

// Runs at the start and again when a watched provider changes, replacing the whole box each time.
void FlatOptionRow::render() {
  const AppLocalizations& t = uiTexts(this);
  const auto options = watch_->watch(flatOptionsProvider(kind_));
  const QList<FlatOption> all = options.valueOr({});
  std::optional<QSet<QString>> setups;
  if (typeId_) {
    // Rules are watched only when a type limits the numbers, so rows of the other kinds do not
    // redraw when linen rules change.
    const auto rules = watch_->watch(linenRulesProvider);
    setups = setupsOf(rules.valueOrNull(), typeId_);
  }
  const QList<FlatOption> shown = offered(all, value_, setups);
  // Points into shown, which therefore must stay unchanged until the box is built. It stays null
  // when no value is set, and also while the options are loading or when the id is unknown; the
  // box then reads as not set.
  const FlatOption* current = nullptr;
  for (const FlatOption& o : shown)
    if (value_ && o.id == *value_) current = &o;
  if (box_) box_->hide(), box_->deleteLater();
  QPointer<FlatOptionRow> self(this);
  box_ = new GlassSelectBox({.label = kindTexts(kind_, t).box,
                             .value = current ? labelOf(*current, t) : t.flatOptionNotSet(),
                             .valueSet = current != nullptr,
                             .onTap = [self] { if (self) [[maybe_unused]] auto picking = self->pick(); },
                             .tapKey = QStringLiteral("flat-option-") + flatOptionKindName(kind_)});
  layout()->addWidget(box_);
}

// Lets the user choose an option, clear the field or add a new option. The new value goes only to
// onChanged_; value_ is left as it was.
QCoro::Task<void> FlatOptionRow::pick() {
  QPointer<FlatOptionRow> self(this);
  const AppLocalizations& t = uiTexts(this);
  // Uses read instead of watch, as the sheet needs the values of this moment and should not cause
  // a redraw later.
  const auto options = providers_.read(flatOptionsProvider(kind_));
  const QList<FlatOption> all = options.valueOr({});
  const auto rules = providers_.read(linenRulesProvider);
  const auto sets = providers_.read(linenSetsProvider);
  QHash<QString, QString> setNames;
  for (const LinenSet& s : sets.valueOr({})) setNames.insert(s.id, s.name);
  const std::optional<QSet<QString>> setups = typeId_ ? setupsOf(rules.valueOrNull(), typeId_) : std::nullopt;
  std::vector<FramePickItem> items;
  for (const FlatOption& o : offered(all, value_, setups)) {
    FramePickItem item{.id = o.id, .label = labelOf(o, t), .key = QStringLiteral("flat-option-") + o.id};
    // Only numbers of a known type get a second line, which lists the linen that the rule for this
    // type and number gives.
    if (typeId_ && rules.valueOrNull()) {
      const QList<LinenLine> lines = rules.valueOrNull()->value(LinenRuleKey{typeId_, o.id});
      if (!lines.isEmpty()) item.line = linesText(lines, setNames, t.linenRemovedSet());
    }
    items.push_back(item);
  }
  auto picking = showFramePickSheet(this, std::move(items), flatOptionCaption(kind_, t),
                                    {.addKey = QStringLiteral("flat-option-add"),
                                     .addLabel = kindTexts(kind_, t).add,
                                     .current = value_,
                                     .noneKey = QStringLiteral("flat-option-none"),
                                     .noneLabel = t.flatOptionNotSet()});
  const std::optional<QString> picked = co_await std::move(picking);
  // A closed sheet changes nothing, which differs from picking the none entry further down.
  if (!picked || !self) co_return;
  if (*picked == kFramePickAdd) {
    // The new option's sort order is the size of the full list, not of the filtered one: with 4
    // options of which 2 are offered, it gets 4.
    auto adding = add(int(all.size()));
    co_await std::move(adding);
    co_return;
  }
  // An empty id comes from the none entry and is passed on as nullopt, which clears the field.
  if (onChanged_) onChanged_(picked->isEmpty() ? std::nullopt : std::optional<QString>(*picked));
}

// Asks for a name, stores the option under the user's organisation and then chooses it. Without a
// loaded profile there is no organisation to store it under, so it ends before asking.
QCoro::Task<void> FlatOptionRow::add(int sortOrder) {
  QPointer<FlatOptionRow> self(this);
  const AppLocalizations& t = uiTexts(this);
  const auto me = providers_.read(profileProvider);
  if (!me.hasValue() || !me.value()) co_return;
  const QString orgId = me.value()->orgId();
  const KindTexts texts = kindTexts(kind_, t);
  auto asking = showSheetPrompt(this, {.title = texts.title,
                                       .label = texts.hint,
                                       .capitalization = Capitalization::sentences,
                                       .fieldKey = QStringLiteral("flat-option-new-field"),
                                       .confirmLabel = t.commonAdd()});
  const std::optional<QString> label = co_await std::move(asking);
  // A cancelled prompt and an empty name both stop here, before anything is written.
  if (!label || label->isEmpty() || !self) co_return;
  // The container, kind and name are taken out of the row before the wait, because the row may be
  // deleted during the write. providers_ is a reference, so this is the address of the container
  // itself and does not depend on the row.
  pobi::ProviderContainer* c = &providers_;
  const HousekeepingRepository repo = c->read(housekeepingRepositoryProvider);
  const FlatOptionKind kind = kind_;
  const QString name = *label;
  std::exception_ptr failure;
  std::optional<FlatOption> made;
  try {
    auto adding = repo.addFlatOption(kind, name, orgId, sortOrder);
    made = co_await std::move(adding);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // Without the row there is nowhere to show the message, so the failure ends quietly.
    if (!self) co_return;
    QString text;
    try {
      // Throwing the stored error again is how its text is reached; an error that is not a
      // std::exception leaves the text empty and gets the general message.
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      text = QString::fromUtf8(e.what());
    } catch (...) {
    }
    // A duplicate is recognised by the constraint's name inside the error text, so renaming that
    // constraint would turn this case into the general message.
    AppFeedback::error(self, text.contains(QLatin1String("flat_options_unique")) ? texts.duplicate(name)
                                                                                : t.flatOptionAddFailed());
    co_return;
  }
  // Both lookups are refreshed even if the row is gone, as other screens may use them. This comes
  // before onChanged_, so the new id is not looked up in lists that still lack it.
  c->invalidate(flatOptionsProvider(kind));
  c->invalidate(flatOptionsByIdProvider);
  if (self && onChanged_) onChanged_(made->id);
}

}  // namespace app
