#pragma once

#include <QScrollArea>

namespace app::detail {

// Shown alone, for the whole run, when there is no usable configuration. Its texts are
// fixed English: without a configuration nothing else of the app is set up.
class MisconfiguredApp : public QScrollArea {
  Q_OBJECT
 public:
  explicit MisconfiguredApp(QWidget* parent = nullptr);
};

}  // namespace app::detail
