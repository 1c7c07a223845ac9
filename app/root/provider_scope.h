#pragma once

#include "platform/state/provider.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace app {

// A widget that owns one provider container and the view built over it. The view goes first, then
// the container, so no widget outlives the providers it watches.
class ProviderScope : public QWidget {
  Q_OBJECT
 public:
  using ChildBuilder = std::function<QWidget*(pobi::ProviderContainer&)>;

  ProviderScope(pobi::ProviderContainer::Options options, const ChildBuilder& child, QWidget* parent = nullptr);
  ~ProviderScope() override;

  [[nodiscard]] pobi::ProviderContainer& container() { return container_; }
  [[nodiscard]] QWidget* child() const { return child_; }

 private:
  pobi::ProviderContainer container_;
  QPointer<QWidget> child_;
};

}  // namespace app
