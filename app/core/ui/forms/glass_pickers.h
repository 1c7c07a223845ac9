#pragma once
// The head and the grouped body every sheet shares: the sheet header with its close disc, the
// section caption, the frosted panel with its rules, the search entry of pickers and lists, and
// the full-height sheet body of editors and list pickers.

#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/text/ui_words.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace app {

class GlassCloseDisc;
class GlassScrollFade;
class StyledText;

class GlassSheetHeader : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString title{};
    std::optional<QString> eyebrow{};   // shown in capitals above the title, plain layout only
    std::optional<QString> subtitle{};
    std::optional<LumoGlyph> glyph{};   // given: the glyph-well layout
    QString closeKey{};
    std::function<void()> onClose{};    // none: close the enclosing sheet with no result
  };
  explicit GlassSheetHeader(Options options, QWidget* parent = nullptr);
  [[nodiscard]] GlassCloseDisc* closeDisc() const { return close_; }
  // A header made with a subtitle says another one, as what it heads changes.
  void setSubtitle(const QString& subtitle);

 private:
  GlassCloseDisc* close_;
  StyledText* subtitle_ = nullptr;
};

// A small capitalised caption above a group of rows.
class GlassSectionLabel : public QWidget {
  Q_OBJECT
 public:
  explicit GlassSectionLabel(const QString& text, QWidget* parent = nullptr);
};

// A rounded frosted panel that holds rows and fields.
class GlassPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kRadius = 22;
  explicit GlassPanel(QWidget* child, QMargins padding = {}, QWidget* parent = nullptr);
  // The panel look, for views that decorate their own boxes the same way.
  static void paintDecoration(QPainter& p, const QRectF& box, const QWidget* place);
  // The panel's shadow, outside `box`.
  static void castShadow(QWidget* box);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A one-point rule between the rows of a panel, 14 in from both sides.
class GlassRule : public QWidget {
  Q_OBJECT
 public:
  explicit GlassRule(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

class GlassSearchField : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    UiWords hint{};  // shown while empty and heard as its name
    std::function<void(const QString&)> onChanged{};
    QString fieldKey{};
    bool autofocus = false;
    bool onPage = false;  // on a screen: the larger pill, and no focus unless autofocus
  };
  explicit GlassSearchField(Options options, QWidget* parent = nullptr);
  [[nodiscard]] QLineEdit* entry() const { return entry_; }
  [[nodiscard]] QString text() const;
  // The caller resets the text; no change is reported.
  void setText(const QString& text);
  [[nodiscard]] bool clearShown() const;
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  void refreshClear();
  void sayWords();
  Options o_;
  QLineEdit* entry_;
  QWidget* clear_;
  bool focusedOnce_ = false;
};

// The body of the tall sheets: a header, a scrolling list of the caller's views 12 apart and an
// optional foot pinned over the end of the list on a solid band. It stands at nearly the full
// height of the window (or card) it opens in.
class GlassFullSheet : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    GlassSheetHeader* header = nullptr;
    std::vector<QWidget*> children{};
    QWidget* foot = nullptr;
    QString listKey{};
  };
  explicit GlassFullSheet(Options options, QWidget* parent = nullptr);

  // The sheet's height for an area (window or card) of `areaHeight` without keyboard or insets.
  [[nodiscard]] static int heightFor(double areaHeight);
  [[nodiscard]] double footHeight() const { return footHeight_; }
  [[nodiscard]] QScrollArea* list() const { return list_; }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  class FootBand;
  void measured(QSize size);
  void fitToArea();
  void layOut();
  [[nodiscard]] int areaHeight() const;
  GlassSheetHeader* header_;
  QScrollArea* list_;
  QWidget* column_;
  QVBoxLayout* columnLayout_;
  GlassScrollFade* fade_;
  FootBand* band_ = nullptr;
  double footHeight_ = 96;
  QPointer<QWidget> watchedArea_;
};

}  // namespace app
