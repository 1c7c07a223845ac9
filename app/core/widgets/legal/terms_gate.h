#pragma once
// Stands in front of the two shells until the organisation's paperwork is accepted (admins and
// managers) or the tracking notice acknowledged (everyone else).

#include "platform/state/provider.h"

#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class ConsentScreen;

class TermsGate : public QWidget {
  Q_OBJECT
 public:
  enum class Shown { child, busy, terms, notice };

  TermsGate(pobi::ProviderContainer& container, QWidget* child, QWidget* parent = nullptr);

  [[nodiscard]] Shown shown() const { return shown_; }
  [[nodiscard]] QWidget* child() const { return child_; }

 private:
  void render();
  void showPage(Shown what);
  ConsentScreen* screenFor(bool adminSide);

  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_ = nullptr;
  QStackedLayout* stack_ = nullptr;
  QPointer<QWidget> child_;
  QWidget* busy_ = nullptr;
  ConsentScreen* terms_ = nullptr;
  ConsentScreen* notice_ = nullptr;
  Shown shown_ = Shown::child;
};

}  // namespace app
