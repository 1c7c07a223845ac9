#pragma once
// The small views of a flat's day that other screens show too: the reminder tags of its day and the
// stamp of the latest check of its cleaning.

#include "app/core/domain/day_list/data/day_status.h"
#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/orgs/profiles_by_id.h"

#include <QDateTime>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace app {

class AppLocalizations;

// The texts of the reminders that are on, in the fixed order.
[[nodiscard]] QStringList reminderTagTexts(const DayFlags& flags, const AppLocalizations& t);

// One tag per reminder that is on, wrapping; takes no space when none is.
class ReminderTags : public QWidget {
  Q_OBJECT
 public:
  explicit ReminderTags(DayFlags flags, QWidget* parent = nullptr);
  void setFlags(DayFlags flags);
  [[nodiscard]] const DayFlags& flags() const { return flags_; }
  [[nodiscard]] QStringList texts() const;
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  [[nodiscard]] QList<QRect> boxes(int width) const;
  DayFlags flags_;
};

// A check with remarks nobody has fixed yet.
[[nodiscard]] bool hasOpenRemarks(const FlatCheck& check);
// "Checked by Ana · 14:05", or "Checked · 2 remarks · Ana, 14:05" while remarks are open; the signer
// "Someone" when not among the members.
[[nodiscard]] QString checkStampText(const FlatCheck& check, const ProfilesById& profiles, const QString& zone,
                                     const AppLocalizations& t, std::optional<QDateTime> now = std::nullopt);
// The stamp's disc with its glyph, red while remarks are open.
void paintStampDisc(QPainter& p, const QRectF& disc, bool open);

// The stamp as a view: one tap target when given an action.
class CheckStamp : public QWidget {
  Q_OBJECT
 public:
  CheckStamp(FlatCheck check, ProfilesById profiles, QString zone, std::function<void()> onCheck = {},
             QWidget* parent = nullptr);
  [[nodiscard]] QString text() const { return text_; }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  bool open_;
  QString text_;
  std::function<void()> onCheck_;
};

// The day list's selection icon: a card behind a ticked card, filled while anything is selected.
void paintSelectIcon(QPainter& p, const QRectF& square, const QColor& color, bool filled);

class SelectIcon : public QWidget {
  Q_OBJECT
 public:
  SelectIcon(QColor color, bool filled, double size, QWidget* parent = nullptr);
  void setFilled(bool filled);
  [[nodiscard]] bool filled() const { return filled_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor color_;
  bool filled_;
};

}  // namespace app
