#pragma once
// "Seen by n of m" under a round or a job's head; nothing when no one was asked.

#include <QWidget>

namespace app {

class SeenCountLine : public QWidget {
  Q_OBJECT
 public:
  SeenCountLine(int seen, int total, QWidget* parent = nullptr);
};

}  // namespace app
