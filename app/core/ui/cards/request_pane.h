#pragma once
// One request card centred under a glass app bar, opened in the detail pane or as a page.
#include "app/core/ui/shell/page_title.h"

#include <QWidget>

namespace app {

class RequestPane : public QWidget {
  Q_OBJECT
 public:
  RequestPane(PageTitle title, QWidget* card, QWidget* parent = nullptr);
  static constexpr int kCardMaxWidth = 560;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  QWidget* card_;
};

}  // namespace app
