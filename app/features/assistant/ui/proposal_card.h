#pragma once
// A change an answer proposes (a round's new order, flats assigned, a rota, jobs to create), step by
// step with the people it left out. Nothing changes until Approve; the screen applies it.

#include "app/core/domain/assistant/data/assistant_models.h"

#include <QWidget>

#include <functional>

namespace app {

class ProposalCard : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    AssistantProposal proposal;
    bool applied = false;
    bool busy = false;  // any proposal of the screen is being applied
    std::function<void()> onApprove;
    std::function<void()> onCancel;
  };
  explicit ProposalCard(Options options, QWidget* parent = nullptr);

  // A day key as the locale's short weekday, month and day; unchanged when it is not a date.
  [[nodiscard]] static QString dayCaption(const QString& day);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QWidget* header_ = nullptr;
};

}  // namespace app
