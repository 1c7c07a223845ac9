#pragma once
// Ticking who works on one flat or on several at once: housekeepers (a place in their round) and
// handymen (a job), with a note for the handyman. The sheet writes nothing; it answers the changes.

#include "app/core/auth/profile.h"
#include "app/features/day_list/logic/day_list_edit_rules.h"

#include <QCoroTask>
#include <QMetaType>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace app {

class GlassSearchField;
class GlassTextBox;

// One person: name (with a note under it), the kind's glyph and a round tick; a checkbox to
// assistive technology. Without `onChanged` it is disabled.
class AssignPersonRow : public QWidget {
  Q_OBJECT
 public:
  AssignPersonRow(QString name, AssigneeKind kind, bool ticked, std::function<void(bool)> onChanged,
                  std::optional<QString> note = std::nullopt, QWidget* parent = nullptr);
  [[nodiscard]] bool ticked() const { return ticked_; }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;
  void tap();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  QString name_;
  AssigneeKind kind_;
  bool ticked_;
  std::function<void(bool)> onChanged_;
  std::optional<QString> note_;
  bool hovered_ = false;
};

class AssignSheet : public QWidget {
  Q_OBJECT
 public:
  AssignSheet(QList<DayListRow> rows, QString title, QList<Profile> housekeepers, QList<Profile> handymen,
              QWidget* parent = nullptr);
  void toggle(AssigneeKind kind, const QString& personId, bool on);
  void setSearch(const QString& text);
  void setNote(const QString& text);
  [[nodiscard]] bool noteShown() const;
  [[nodiscard]] AssignResult result() const;

 private:
  void refresh();
  [[nodiscard]] const DayListAssignee* assigneeFor(AssigneeKind kind, const QString& personId) const;
  QList<DayListAssignee> seed_;
  QList<Profile> housekeepers_;
  QList<Profile> handymen_;
  QStringList cleaning_;
  QStringList maintenance_;
  QString search_;
  QVBoxLayout* list_;
  GlassTextBox* job_;
};

QCoro::Task<std::optional<AssignResult>> showAssignSheet(QWidget* context, QList<DayListRow> rows, QString title,
                                                         QList<Profile> housekeepers, QList<Profile> handymen);

}  // namespace app

Q_DECLARE_METATYPE(app::AssignResult)
