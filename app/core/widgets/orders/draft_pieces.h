#pragma once
// Small pieces of the order request screens that other forms borrow: the glyph well, the door row, the
// status pill, the person disc, the clear disc and the dashed add tile.
#include "app/core/ui/glyphs/lumo_icon.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class PressFeedback;

// A warm square holding a brass glyph.
class DraftWell : public QWidget {
  Q_OBJECT
 public:
  DraftWell(LumoGlyph glyph, double size, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double size_;
};

// A form row: the well, the title (marked optional), then an embedded field or the value, a hint, and
// a chevron when it takes taps. A click anywhere on a field's row focuses the field.
class DraftDoorRow : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    LumoGlyph glyph = LumoGlyph::tag;
    QString title{};
    bool optional = false;
    std::optional<QString> value{};
    std::optional<QString> hint{};
    std::function<void()> onTap{};
    QWidget* trailing = nullptr;
    QString key{};
    QWidget* field = nullptr;
    int minHeight = 62;
  };
  explicit DraftDoorRow(Options options, QWidget* parent = nullptr);
  [[nodiscard]] PressFeedback* press() const { return press_; }

 private:
  PressFeedback* press_ = nullptr;
};

class AppLocalizations;
struct DraftRequest;
enum class DraftStatus;

// The one-line wording of a request's status.
[[nodiscard]] QString draftStatusLabel(const AppLocalizations& t, const DraftRequest& request);
// The tone a status is shown in.
[[nodiscard]] QColor draftStatusTone(DraftStatus status);

// A thin rounded outline around a status text; a long text shrinks instead of wrapping.
class DraftStatusPill : public QWidget {
  Q_OBJECT
 public:
  DraftStatusPill(const QString& text, QColor tone, QWidget* parent = nullptr);
  [[nodiscard]] QString text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
  QColor tone_;
};

// A near-black disc with a person's initials.
class DraftPersonDisc : public QWidget {
  Q_OBJECT
 public:
  DraftPersonDisc(const QString& name, double diameter, QWidget* parent = nullptr);
  [[nodiscard]] QString initials() const { return initials_; }
  [[nodiscard]] double initialsSize() const { return diameter_ >= 26 ? 12 : 10; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString initials_;
  double diameter_;
};

// The round tap target that clears a chosen value.
class DraftClearDisc : public QWidget {
  Q_OBJECT
 public:
  DraftClearDisc(std::function<void()> onTap, const QString& key = {}, QWidget* parent = nullptr);
};

// A tile with a dashed outline that adds something.
class DraftDashedTile : public QWidget {
  Q_OBJECT
 public:
  DraftDashedTile(const QString& label, std::function<void()> onTap, const QString& key = {},
                  QWidget* parent = nullptr);
};

}  // namespace app
