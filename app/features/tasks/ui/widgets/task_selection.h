#pragma once
// The selection chrome both task lists share: the select band over the list, the action panel at its
// foot with its actions, and the card that becomes one tap target while selecting.
#include "app/core/ui/glyphs/lumo_icon.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace app {

class TaskCard;

struct TaskSelectAction {
  QString key;
  LumoGlyph glyph = LumoGlyph::tick;
  QString label;
  std::function<void()> action;  // none: disabled
  bool danger = false;
};

// "3 selected / of 12 tasks", a close button and the select-all pill; 56 high.
class TaskSelectHeader : public QWidget {
  Q_OBJECT
 public:
  TaskSelectHeader(int selected, int total, std::function<void()> onClose, std::function<void()> onSelectAll,
                   QWidget* parent = nullptr);
  [[nodiscard]] QString title() const { return title_; }
  [[nodiscard]] QString line() const { return line_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString title_;
  QString line_;
};

// The actions on a selection: secondary ones side by side, the primary one below across the width.
class TaskSelectPanel : public QWidget {
  Q_OBJECT
 public:
  TaskSelectPanel(QList<TaskSelectAction> secondary, TaskSelectAction primary, QWidget* parent = nullptr);
  // The panel's distance from the bottom: the bottom system inset less 14, at least 8.
  [[nodiscard]] static int bottomGapOf(const QWidget* place);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// Outside selection mode the card itself; in selection mode the whole card is one tap target.
class SelectableTaskCard : public QWidget {
  Q_OBJECT
 public:
  SelectableTaskCard(bool selecting, std::function<void()> onTap, TaskCard* card, QWidget* parent = nullptr);
  [[nodiscard]] TaskCard* card() const { return card_; }

 private:
  TaskCard* card_;
};

}  // namespace app
