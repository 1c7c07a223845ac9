#pragma once
// A colleague's request to take one of their shifts, as the member asked reads it: who asks, which
// shift and why, and the member's answer, that they can take it or not. The office still decides.

#include <QCoroTask>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

struct SwapAsk;

class SwapAskScreen : public QWidget {
  Q_OBJECT
 public:
  SwapAskScreen(pobi::ProviderContainer& container, QString requestId, QWidget* parent = nullptr);

 private:
  void render();
  QWidget* card(const SwapAsk& ask);
  QCoro::Task<void> answer(bool yes);

  pobi::ProviderContainer& container_;
  QString requestId_;
  pobi::WatchScope* watch_ = nullptr;
  QVBoxLayout* page_ = nullptr;
  QWidget* shown_ = nullptr;
  bool busy_ = false;
};

}  // namespace app
