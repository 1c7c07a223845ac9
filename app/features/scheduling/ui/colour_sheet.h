#pragma once
// Picks the label colour of a planned shift from the fixed palette. It answers a palette name, the
// empty text for "No label", or none when closed, so the caller keeps its colour.
#include <QCoroTask>
#include <QWidget>

#include <optional>

namespace app {

class ColourSheet : public QWidget {
  Q_OBJECT
 public:
  explicit ColourSheet(std::optional<QString> current, QWidget* parent = nullptr);
};

QCoro::Task<std::optional<QString>> showColourSheet(QWidget* context, std::optional<QString> current);

}  // namespace app
