#pragma once

#include <QWidget>

#include <functional>

namespace app {

// Stands for a top-level screen that is not built yet: the location's name, objectName "page-" + name.
class PlaceholderPage : public QWidget {
  Q_OBJECT
 public:
  explicit PlaceholderPage(const QString& name, QWidget* parent = nullptr);
};


}  // namespace app
