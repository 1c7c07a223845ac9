#pragma once
// The ready-made surfaces every feature asks through: the yes-or-no confirmation (Enter confirms),
// the action menu (a popover at the pointer on a desktop-size window, a sheet of cards otherwise),
// the notice that waits for an acknowledgement and the one-field prompt with its validation. Call
// sites name their arguments, so a title and a message cannot change places.

#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/glyphs/lumo_icon.h"

#include <QCoroTask>
#include <QIcon>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace app {

class PressFeedback;

// ---- confirmation

struct SheetConfirmAsk {
  QString title{};
  QString message{};
  QString confirmLabel{};
  std::optional<QString> cancelLabel{};  // none: "Cancel"
  bool danger = false;
  bool dismissible = true;
  std::optional<LumoGlyph> glyph{};      // given: the glyph form, without a header
};

// True only when the member confirms (the confirm button, or Enter while the sheet has focus).
QCoro::Task<bool> showSheetConfirm(QWidget* context, SheetConfirmAsk ask);

// Wraps content so that Enter and numpad Enter close its sheet with true; takes the focus after its
// first frame, so Enter works without a click.
class EnterConfirms : public QWidget {
  Q_OBJECT
 public:
  explicit EnterConfirms(QWidget* child, QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  bool focused_ = false;
};

// ---- menus

// One row of a popover menu.
struct PopoverEntry {
  QString label{};
  std::optional<LumoGlyph> glyph{};
  std::optional<QString> line{};
  bool danger = false;
  QString key{};
  bool dismisses = false;  // only closes the menu ("Cancel"): it leads nowhere, so no chevron
};

// Where the popover card stands in its screen area, and the corner it grows from (horizontal -1
// left, 1 right; vertical -1 top, 1 bottom).
struct PopoverPlace {
  static constexpr double kWidth = 236;
  static constexpr double kMargin = 10;
  static constexpr double kGap = 4;
  double left = 0;
  double top = 0;
  int alignX = -1;
  int alignY = -1;
  // `topInset` and `bottomInset` are the area's safe-area insets.
  [[nodiscard]] static PopoverPlace of(const QRectF& anchor, double topInset, double bottomInset, QSizeF area,
                                       double cardHeight);
  bool operator==(const PopoverPlace&) const = default;
};

// The card's height: 52 a row (62 with a line), 12 of insets and a point per divider.
[[nodiscard]] double popoverHeightFor(const std::vector<PopoverEntry>& entries);

// Against a view on screen, or a point in global coordinates (the last pointer-down).
struct PopoverAnchor {
  QWidget* anchor = nullptr;
  std::optional<QPointF> atGlobal{};
};

// The chosen row's index, or none when dismissed (a click outside, Escape).
QCoro::Task<std::optional<int>> showGlassPopoverMenu(QWidget* context, std::vector<PopoverEntry> entries,
                                                     PopoverAnchor at);

template <typename T>
struct SheetMenuEntry {
  T value{};
  QString label{};
  std::optional<LumoGlyph> glyph{};
  std::optional<QIcon> icon{};      // used only without a glyph
  std::optional<QString> line{};
  bool danger = false;
  bool selected = false;
  bool wrap = false;
  bool dismisses = false;  // only closes the menu ("Cancel")
  QString key{};
};

// A menu entry without its value, as the menu draws it.
struct MenuRow {
  QString label{};
  std::optional<LumoGlyph> glyph{};
  std::optional<QIcon> icon{};
  std::optional<QString> line{};
  bool danger = false;
  bool selected = false;
  bool wrap = false;
  QString key{};
  bool dismisses = false;
  // A popover draws neither ticks, wrapped text nor toolkit icons.
  [[nodiscard]] bool popoverDraws() const { return !selected && !wrap && !(icon && !glyph); }
};

// Whether the menu shows as a popover: a desktop-size window, a known last pointer-down, no title,
// and every row one the popover draws.
[[nodiscard]] bool menuUsesPopover(bool desktop, bool pointerKnown, bool titled, const std::vector<MenuRow>& rows);

// The chosen row's index, or none when dismissed.
QCoro::Task<std::optional<int>> showSheetMenuRows(QWidget* context, std::vector<MenuRow> rows,
                                                  std::optional<QString> title = {});

template <typename T>
QCoro::Task<std::optional<T>> showSheetMenu(QWidget* context, std::vector<SheetMenuEntry<T>> entries,
                                            std::optional<QString> title = {}) {
  std::vector<MenuRow> rows;
  rows.reserve(entries.size());
  for (const auto& e : entries)
    rows.push_back({e.label, e.glyph, e.icon, e.line, e.danger, e.selected, e.wrap, e.key, e.dismisses});
  const std::optional<int> picked = co_await showSheetMenuRows(context, std::move(rows), std::move(title));
  if (!picked || *picked < 0 || *picked >= int(entries.size())) co_return std::nullopt;
  co_return entries[std::size_t(*picked)].value;
}

// The large tappable card of menus and menu-like sheets.
class GlassDestinationCard : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString label{};
    std::optional<QString> line{};       // given: the full card with a chevron
    std::optional<LumoGlyph> glyph{};
    std::optional<QIcon> icon{};
    double iconSize = 22;
    bool danger = false;
    bool selected = false;
    bool wrap = false;
    bool reserveLead = true;
    std::function<void()> onTap{};
    QString key{};
  };
  explicit GlassDestinationCard(Options options, QWidget* parent = nullptr);
  [[nodiscard]] PressFeedback* press() const { return press_; }
  [[nodiscard]] bool full() const { return o_.line.has_value(); }

 private:
  Options o_;
  PressFeedback* press_;
};

// ---- notice and prompt

struct SheetNoticeAsk {
  QString title{};
  QString message{};
};

// Completes when the notice has closed, however it was closed.
QCoro::Task<void> showSheetNotice(QWidget* context, SheetNoticeAsk ask);

struct SheetPromptAsk {
  QString title{};
  std::optional<QString> eyebrow{};
  std::optional<QString> body{};
  std::optional<QString> label{};  // the field's placeholder
  QString initial{};
  int minLines = 1;
  std::optional<KeyboardKind> keyboardType{};
  Capitalization capitalization = Capitalization::none;
  std::optional<QString> suffixText{};
  QString fieldKey{};  // empty: "sheet-prompt-field"
  // Given the trimmed text: an error to show under the field, or none to accept it.
  std::function<std::optional<QString>(const QString&)> validate{};
  std::optional<QString> confirmLabel{};  // none: "Save"
};

// The trimmed text when saved and accepted; none when cancelled, closed or dismissed.
QCoro::Task<std::optional<QString>> showSheetPrompt(QWidget* context, SheetPromptAsk ask);

// The prompt's save rule: the trimmed text, or the validator's error.
struct PromptCheck {
  QString text{};
  std::optional<QString> error{};
};
[[nodiscard]] PromptCheck checkPrompt(const QString& raw,
                                      const std::function<std::optional<QString>(const QString&)>& validate);

}  // namespace app
