#pragma once
// The read-only pieces a task's detail is built from: the status, priority and category marks,
// section labels, white list cards and their rows, the timeline, a comment and the comment box, and
// the two-button bar at the foot. None reads providers: each shows what its caller hands it.
#include "app/core/domain/tasks/data/task_models.h"
#include "app/core/widgets/tasks/widgets/task_card.h"
#include "app/core/ui/glyphs/lumo_icon.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPlainTextEdit;
class QVBoxLayout;

namespace app {

class AppLocalizations;
class PressFeedback;

// Children side by side, wrapping onto further lines; start to end in the layout's direction.
class WrapRow : public QWidget {
  Q_OBJECT
 public:
  explicit WrapRow(int gap = 8, QWidget* parent = nullptr) : QWidget(parent), gap_(gap) {}
  void add(QWidget* child);
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return QSize(0, heightForWidth(std::max(width(), 1))); }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  int place(int width, bool apply) const;
  QList<QWidget*> items_;
  int gap_;
};

[[nodiscard]] TaskChip* taskStatusChip(const AppLocalizations& l10n, TaskStatus status);
[[nodiscard]] TaskChip* taskPriorityChip(const AppLocalizations& l10n, TaskPriority priority);
[[nodiscard]] QWidget* taskCategoryPill(const AppLocalizations& l10n, TaskCategory category);

// A capitalised grey title, an optional lighter count and an optional view at the end.
class DetailSectionLabel : public QWidget {
  Q_OBJECT
 public:
  DetailSectionLabel(const QString& title, std::optional<QString> count = {}, QWidget* trailing = nullptr,
                     QWidget* parent = nullptr);
  [[nodiscard]] QString shown() const { return shown_; }

 private:
  QString shown_;
};

// A plus and a label in the accent colour.
[[nodiscard]] QWidget* detailAddLink(const QString& label, std::function<void()> onTap, const QString& tooltip,
                                     const QString& key);

// A white card of rows with thin rules between them, and an optional footer on a faint ground.
class DetailListCard : public QWidget {
  Q_OBJECT
 public:
  explicit DetailListCard(QList<QWidget*> rows, QWidget* footer = nullptr, QWidget* parent = nullptr);
  [[nodiscard]] int ruleCount() const { return rules_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int rules_ = 0;
};

[[nodiscard]] QWidget* detailPersonRow(const QString& name, QWidget* trailing, QWidget* ratingLine = nullptr);
[[nodiscard]] QWidget* detailStampCheck(const QString& time);
[[nodiscard]] QWidget* detailQuietPill(const QString& text);
[[nodiscard]] QWidget* detailPlaceRow(LumoGlyph glyph, const QString& label, const std::optional<QString>& address,
                                      const std::optional<QString>& note);
[[nodiscard]] QWidget* detailPermissionFooter(bool allowed, const QString& text);
[[nodiscard]] QWidget* detailKeyValueRow(LumoGlyph glyph, const QString& key, const QString& value);

// A step: a square box, its title and an optional caption; the whole row toggles when a callback is given.
class DetailSubtaskRow : public QWidget {
  Q_OBJECT
 public:
  DetailSubtaskRow(const QString& title, bool done, std::optional<QString> caption, std::function<void()> onToggle,
                   const QString& key, QWidget* parent = nullptr);
  [[nodiscard]] bool done() const { return done_; }
  [[nodiscard]] PressFeedback* press() const { return press_; }

 private:
  bool done_;
  PressFeedback* press_ = nullptr;
};

struct DetailTimelineEntry {
  QString title;
  std::optional<QString> caption;
};
class DetailTimeline : public QWidget {
  Q_OBJECT
 public:
  explicit DetailTimeline(QList<DetailTimelineEntry> entries, QWidget* parent = nullptr);
  [[nodiscard]] int connectors() const { return std::max<int>(0, int(entries_.size()) - 1); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QList<DetailTimelineEntry> entries_;
  QList<QWidget*> lines_;
};

[[nodiscard]] QWidget* detailUpdateCard(const QString& author, const QString& time, const QString& body);

// A borderless text box and a dark send disc; the caller decides whether there is anything to post.
class DetailComposer : public QWidget {
  Q_OBJECT
 public:
  DetailComposer(const QString& hint, const QString& tooltip, std::function<void()> onPost, QWidget* parent = nullptr);
  [[nodiscard]] QString text() const;
  void setText(const QString& text);
  void setBusy(bool busy);
  [[nodiscard]] bool busy() const { return busy_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QPlainTextEdit* field_;
  QWidget* send_;
  QWidget* spinner_;
  std::function<void()> onPost_;
  bool busy_ = false;
};

struct DetailAction {
  QString key;
  LumoGlyph glyph = LumoGlyph::approve;
  QString label;
  std::function<void()> onTap;  // none: disabled
  bool danger = false;
};

// At most two buttons: the primary one takes the room left, the secondary its own width (all of it
// when alone).
class DetailActionBar : public QWidget {
  Q_OBJECT
 public:
  DetailActionBar(std::optional<DetailAction> primary, std::optional<DetailAction> secondary, QWidget* parent = nullptr);
};

}  // namespace app
