#pragma once
// The kit's plain surfaces: the white section card, the small upper-case section label, the red
// notice line, the planning-ahead banner, a flat's notes and the time-zone line.

#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class SectionCard : public QWidget {
  Q_OBJECT
 public:
  // `trailing` shows only with a title; with `onTap` the whole card is one row-pressed tap area.
  SectionCard(QWidget* child, std::optional<QString> title = {}, QWidget* trailing = nullptr,
              std::function<void()> onTap = {}, int inset = 18, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

class SectionLabel : public QWidget {
  Q_OBJECT
 public:
  SectionLabel(const QString& text, std::optional<QString> trailing = {}, std::function<void()> onTrailing = {},
               QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  bool dot_ = false;
};

class NoticeRow : public QWidget {
  Q_OBJECT
 public:
  NoticeRow(const QString& headline, const QString& body, QWidget* parent = nullptr);
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int w) const override;
  [[nodiscard]] QSize sizeHint() const override { return {320, heightForWidth(320)}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
};

class PlanningAheadBanner : public QWidget {
  Q_OBJECT
 public:
  explicit PlanningAheadBanner(const QString& text, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// Nothing at all (and no room taken) when the notes are blank.
class FlatNotesBlock : public QWidget {
  Q_OBJECT
 public:
  explicit FlatNotesBlock(std::optional<QString> notes, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

class ZoneNote : public QWidget {
  Q_OBJECT
 public:
  explicit ZoneNote(const QString& zone, QWidget* parent = nullptr);
  [[nodiscard]] QString text() const;

 private:
  QString zone_;
};

}  // namespace app
