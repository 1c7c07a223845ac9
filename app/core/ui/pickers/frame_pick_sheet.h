#pragma once
// One choice out of a short list shown as a frame list, with an optional none row at the top and an
// optional add row at the bottom. It answers the chosen item's id, the empty text for the none row,
// "__add__" for the add row, or none when closed otherwise.

#include <QCoroTask>
#include <QWidget>

#include <optional>
#include <vector>

namespace app {

struct FramePickItem {
  QString id{};
  QString label{};
  QString key{};
  std::optional<QString> line{};  // shown after the label in parentheses
  QWidget* icon = nullptr;        // leading view (taken over)
};

inline const QString kFramePickAdd = QStringLiteral("__add__");

struct FramePickOptions {
  QString addKey = QStringLiteral("pick-add");
  std::optional<QString> addLabel{};  // none: no add row
  std::optional<QString> current{};   // the id of the present choice
  QString noneKey = QStringLiteral("pick-none");
  std::optional<QString> noneLabel{};  // none: no none row
};

QCoro::Task<std::optional<QString>> showFramePickSheet(QWidget* context, std::vector<FramePickItem> items,
                                                       QString title, FramePickOptions options = {});

// One row of the sheet: the label (semibold when selected) with its line in parentheses, and a tick.
class FramePickRow : public QWidget {
  Q_OBJECT
 public:
  FramePickRow(QWidget* leading, const QString& label, const std::optional<QString>& line, bool selected,
               std::function<void()> tap, const QString& key, QWidget* parent = nullptr);
  [[nodiscard]] bool selected() const { return selected_; }

 private:
  bool selected_;
};

class FramePickSheet : public QWidget {
  Q_OBJECT
 public:
  FramePickSheet(std::vector<FramePickItem> items, QString title, FramePickOptions options, QWidget* parent = nullptr);
};

}  // namespace app
