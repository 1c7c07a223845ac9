#pragma once
// The pieces of the flats setup screens: the pill tab strip, a flat's address line, the "did you
// mean" suggestion, the editor of what-to-bring lists with its sheet, and the option field of the
// flat form that picks a type, setup, area or building (and adds one on the spot).

#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/domain/housekeeping/logic/flats_setup_rules.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class ChipStrip;
class AppLocalizations;
class PressFeedback;

// A column or row laid out edge to edge.
QVBoxLayout* setupColumn(QWidget* w, int spacing = 0);
QHBoxLayout* setupRow(QWidget* w, int spacing = 0);
// Puts `next` where `body` stood in `column` (at `at` the first time), letting the old one go.
void swapSetupBody(QVBoxLayout* column, QWidget*& body, QWidget* next, int at = 0);
// The signed-in member's organisation; none without a profile.
[[nodiscard]] std::optional<QString> setupOrgOf(pobi::ProviderContainer& providers);
// Runs a setup write. On failure it reports it under `label` (none: not reported) and, while
// `view` is there, shows `failure` or "Couldn't save that: <reason>". Whether it went through.
QCoro::Task<bool> setupWrite(QPointer<QWidget> view, std::optional<QString> label,
                             std::function<QCoro::Task<void>()> write, std::optional<QString> failure = {});

// A round 36-point glyph button with a tooltip; disabled and drawn lighter without an action.
[[nodiscard]] QWidget* setupGlyphButton(const QString& tooltip, LumoGlyph glyph, std::function<void()> onTap,
                                        double size, const QString& key, std::optional<QColor> color = {});

// The pill tab strip of framed screens: scrolls sideways when its tabs do not fit.
class FrameTabBar : public QWidget {
  Q_OBJECT
 public:
  FrameTabBar(QStringList labels, int selected, std::function<void(int)> onSelect, QWidget* parent = nullptr);
  void setSelected(int index);
  [[nodiscard]] int selected() const { return selected_; }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  [[nodiscard]] PressFeedback* tab(int index) const { return tabs_.at(size_t(index)); }

 private:
  int selected_;
  std::vector<PressFeedback*> tabs_;
  ChipStrip* strip_ = nullptr;
};

// A flat's address as one tappable line that opens the address sheet; "Map link" for a bare link
// without coordinates, "No address yet" (not tappable) for none.
class AddressLine : public QWidget {
  Q_OBJECT
 public:
  explicit AddressLine(Flat flat, QWidget* parent = nullptr);
  [[nodiscard]] QString shownText() const { return shown_; }

 private:
  QString shown_;
};

// The "Did you mean" suggestion under an empty search result.
class DidYouMeanRow : public QWidget {
  Q_OBJECT
 public:
  DidYouMeanRow(const QString& name, std::function<void()> onTap, std::optional<LumoGlyph> glyph = {},
                QWidget* parent = nullptr);
  [[nodiscard]] PressFeedback* press() const { return press_; }

 private:
  PressFeedback* press_;
};

// What a line may name, offered in order.
struct LineChoice {
  QString id;
  QString name;
};

// The one editor of what-to-bring lists. Holds no list: it draws the lines given and hands every
// change back as a whole new list.
class LinenLinesEditor : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QList<LineEdit> lines{};
    QList<LineChoice> choices{};
    std::function<void(QList<LineEdit>)> onChanged{};
    QString emptyText{};
    QString noChoicesText{};
    QString addLabel{};
  };
  explicit LinenLinesEditor(Options options, QWidget* parent = nullptr);

  // The choices on no line, in choice order.
  [[nodiscard]] static QList<LineChoice> available(const QList<LineEdit>& lines, const QList<LineChoice>& choices);
  // The lines with that id's quantity replaced.
  [[nodiscard]] static QList<LineEdit> withQuantity(const QList<LineEdit>& lines, const QString& id, int quantity);

 private:
  QCoro::Task<void> add();
  Options o_;
};

// Opens a sheet with a title, an optional second line, the body the builder makes (made again on
// every call of the rebuild function it is given), Cancel and the confirm button. True only when
// confirmed.
QCoro::Task<bool> linesSheet(QWidget* context, QString confirmLabel,
                             std::function<QWidget*(std::function<void()> rebuild)> builder, QString title,
                             std::optional<QString> subtitle = {});

// The flat form's field for one option kind. The setup field is given the chosen type: when the
// linen rules name setups for it, only those (and the chosen one) are offered, each with its
// rule's sets as a second line.
class FlatOptionRow : public QWidget {
  Q_OBJECT
 public:
  FlatOptionRow(pobi::ProviderContainer& providers, FlatOptionKind kind, std::optional<QString> typeId,
                std::optional<QString> value, std::function<void(std::optional<QString>)> onChanged,
                QWidget* parent = nullptr);

  // The label, with the removed suffix for an inactive option.
  [[nodiscard]] static QString labelOf(const FlatOption& option, const AppLocalizations& t);
  // The options offered: the chosen one always, others when active and among `setups` (when given).
  [[nodiscard]] static QList<FlatOption> offered(const QList<FlatOption>& options, const std::optional<QString>& value,
                                                 const std::optional<QSet<QString>>& setups);

 private:
  void render();
  QCoro::Task<void> pick();
  QCoro::Task<void> add(int sortOrder);
  pobi::ProviderContainer& providers_;
  FlatOptionKind kind_;
  std::optional<QString> typeId_;
  std::optional<QString> value_;
  std::function<void(std::optional<QString>)> onChanged_;
  pobi::WatchScope* watch_;
  QWidget* box_ = nullptr;
};

// The kind's caption ("Type", "Setup", "Area", "Building").
[[nodiscard]] QString flatOptionCaption(FlatOptionKind kind, const AppLocalizations& t);

}  // namespace app
