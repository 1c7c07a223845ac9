#pragma once
// The pieces the day report is made of: the verdict card, the count tiles, the group headings, the
// foldable section cards, their rows and what stands under or beside a row. They hold no report
// rules: the screen hands in every text, count and action.

#include "app/core/ui/glyphs/lumo_icon.h"

#include <QColor>
#include <QList>
#include <QMargins>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class AppLocalizations;
class PressFeedback;
class StyledText;

// The report's own tints, beside the theme's roles.
namespace report_tint {
inline QColor track() { return {240, 235, 224}; }
inline QColor usualTan() { return {217, 207, 189}; }
inline QColor paper() { return {250, 248, 243}; }
inline QColor sand() { return {245, 240, 230}; }
inline QColor rule() { return {241, 237, 228}; }
}  // namespace report_tint

// A white rounded card with the soft shadow, a hairline border and an optional stripe along its
// start edge.
class ReportSurface : public QWidget {
  Q_OBJECT
 public:
  ReportSurface(QWidget* child, double radius, std::optional<QColor> accent = std::nullopt, QMargins pad = {},
                QWidget* parent = nullptr);
  [[nodiscard]] std::optional<QColor> accent() const { return accent_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double radius_;
  std::optional<QColor> accent_;
};

// A tick in a dark disc, then a line of text.
class ReportTickLine : public QWidget {
  Q_OBJECT
 public:
  explicit ReportTickLine(const QString& text, QMargins inset = {}, QWidget* parent = nullptr);
};

// Children placed in lines, wrapping to the next line when the width runs out.
class ReportWrap : public QWidget {
  Q_OBJECT
 public:
  ReportWrap(QList<QWidget*> children, int gapX, int gapY, QWidget* parent = nullptr);
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  int place(int width, bool apply) const;
  QList<QWidget*> children_;
  int gapX_, gapY_;
};

// Who did the work: their disc and name, or the dashed ring and "Unassigned"; then an extra part.
class ReportWho : public QWidget {
  Q_OBJECT
 public:
  ReportWho(const AppLocalizations& t, const std::optional<QString>& who, const std::optional<QString>& extra = {},
            bool extraRed = false, QWidget* parent = nullptr);
  [[nodiscard]] bool unassigned() const { return unassigned_; }
  [[nodiscard]] QString line() const;

 private:
  bool unassigned_;
  StyledText* line_ = nullptr;
};

// A worker's note between quotation marks, on paper with a red stripe along its start edge.
class ReportQuote : public QWidget {
  Q_OBJECT
 public:
  explicit ReportQuote(const QString& text, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A flat that took longer than usual: the usual part, the part over it, and a marker between them.
class ReportOverBar : public QWidget {
  Q_OBJECT
 public:
  ReportOverBar(int usualMinutes, int tookMinutes, const QString& usualLabel, const QString& overLabel,
                QWidget* parent = nullptr);
  // The share of the bar the usual time takes.
  [[nodiscard]] static double usualShare(int usualMinutes, int tookMinutes);
};

// A flat done faster than usual: the time it took against a marker at the usual time.
class ReportShortBar : public QWidget {
  Q_OBJECT
 public:
  ReportShortBar(int usualMinutes, int tookMinutes, const QString& label, QWidget* parent = nullptr);
  // The share of the bar the time taken fills.
  [[nodiscard]] static double tookShare(int usualMinutes, int tookMinutes);
};

// A flat's guest movement in a small sand chip.
class ReportOccupancyChip : public QWidget {
  Q_OBJECT
 public:
  explicit ReportOccupancyChip(const QString& label, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A label, a note at its end and a thin amber bar under them.
class ReportProgressLine : public QWidget {
  Q_OBJECT
 public:
  ReportProgressLine(const QString& label, const QString& trailing, double fraction, QWidget* parent = nullptr);
};

// A label with how many people, then one chip per person.
class ReportPeopleChips : public QWidget {
  Q_OBJECT
 public:
  ReportPeopleChips(const QString& label, const QStringList& names, QWidget* parent = nullptr);
};

// A small upper-case label inside a card.
class ReportInnerLabel : public QWidget {
  Q_OBJECT
 public:
  explicit ReportInnerLabel(const QString& text, QMargins padding = QMargins(14, 12, 14, 4), QWidget* parent = nullptr);
};

// A name and a number at its end; softer inside an inset.
class ReportLedger : public QWidget {
  Q_OBJECT
 public:
  ReportLedger(const QString& label, int value, bool inset, QWidget* parent = nullptr);
};

// Pieces stacked on a paper panel set in from the card's sides.
class ReportInset : public QWidget {
  Q_OBJECT
 public:
  explicit ReportInset(const QList<QWidget*>& children, QWidget* parent = nullptr);
};

// An upper-case group heading with an optional action at its end.
class ReportGroupLabel : public QWidget {
  Q_OBJECT
 public:
  explicit ReportGroupLabel(const QString& text, QWidget* action = nullptr, QWidget* parent = nullptr);
};

// A row: its title with pieces under it, an optional trailing piece and a chevron; one tap target.
[[nodiscard]] PressFeedback* reportRow(const QString& key, const QString& title, const QList<QWidget*>& below,
                                       QWidget* trailing, std::function<void()> onTap);

struct ReportTileData {
  QString sectionKey;
  LumoGlyph glyph = LumoGlyph::flat;
  int count = 0;
  QString label;
  bool alert = false;
};

// Count tiles in two columns; the labels of a row share one height so counts and labels line up.
class ReportTileGrid : public QWidget {
  Q_OBJECT
 public:
  ReportTileGrid(const QList<ReportTileData>& tiles, std::function<void(const QString&)> onOpen,
                 QWidget* parent = nullptr);
  // The height both labels of a row get at the grid's `width`.
  [[nodiscard]] int labelHeight(int row, int width) const;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  QList<StyledText*> labels_;
};

// One section of the report: a header that folds it, then its lead pieces, its rows (cut at `limit`
// until shown all) and a show-all row.
struct ReportCardOptions {
  QString sectionKey;
  LumoGlyph glyph = LumoGlyph::flat;
  QString title;
  QList<QWidget*> rows;
  QList<QWidget*> lead;
  std::optional<int> count;
  std::optional<QString> subtitle;
  std::optional<QColor> accent;
  bool countAlert = false;
  std::optional<QString> emptyLine;
  int limit = 5;
  std::optional<QString> showAllLabel;
  bool open = true;
  // The fold has just changed: the body slides from the other state to this one.
  bool animate = false;
  bool showingAll = false;
  std::function<void()> onToggle;
  std::function<void()> onShowAll;
};

class ReportCard : public QWidget {
  Q_OBJECT
 public:
  ReportCard(const AppLocalizations& t, ReportCardOptions options, QWidget* parent = nullptr);
  // The colour the count is drawn in, when there is one.
  [[nodiscard]] static QColor countColour(bool countAlert, int count);
};

// The verdict: how many flats are ready of how many, the bar, what is under way, and "All clear".
struct ReportHeroOptions {
  int ready = 0;
  int total = 0;
  int inProgress = 0;
  int notStarted = 0;
  std::optional<QString> note;
  bool allClear = false;
  QWidget* action = nullptr;  // under everything, at the start edge; the card takes it
};

class ReportHero : public QWidget {
  Q_OBJECT
 public:
  ReportHero(const AppLocalizations& t, const ReportHeroOptions& options, QWidget* parent = nullptr);
  // The bar's fill colour: near-black once every flat is ready, else amber.
  [[nodiscard]] static QColor barColour(int ready, int total);
};

// One person's flats or jobs done of all: disc, name, a small bar and "done/total".
class PersonProgressRow : public QWidget {
  Q_OBJECT
 public:
  PersonProgressRow(const QString& key, const QString& name, int done, int total, std::function<void()> onTap,
                    QWidget* parent = nullptr);
};

}  // namespace app
