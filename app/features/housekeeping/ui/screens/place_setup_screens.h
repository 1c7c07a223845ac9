/*
 * Declares three setup pages that share one shape: each keeps the provider container by reference,
 * declares a private render() with a watch scope beside it, and runs its longer actions as
 * coroutines. The container must therefore outlive the page. The building and flat pages hold
 * changed lines in an optional, which outside code can read through edited().
 */
#pragma once
// Pages opened from the flats setup: one checklist's lines (added, edited, deleted and reordered),
// a building's supplies and storage place, and a flat's own supplies list that overrides its rule.
#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/domain/housekeeping/logic/flats_setup_rules.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class FootPill;
class OptimisticReorder;

class ChecklistSetScreen : public QWidget {
  Q_OBJECT
 public:
  // No set: the target's default checklist.
  ChecklistSetScreen(pobi::ProviderContainer& providers, QString target, std::optional<QString> setId, QString title,
                     QWidget* parent = nullptr);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void render();
  QCoro::Task<void> add(int count);
  // The line is taken by value, so the coroutine owns its copy while suspended; a reference could
  // dangle once the caller has returned.
  QCoro::Task<void> edit(ChecklistTemplateItem line);
  QCoro::Task<void> remove(ChecklistTemplateItem line);
  QCoro::Task<void> lineMenu(ChecklistTemplateItem line);
  QCoro::Task<void> setMenu(ChecklistSet set);
  QCoro::Task<void> renameSet(ChecklistSet set);
  QCoro::Task<void> deleteSet(ChecklistSet set);
  QCoro::Task<void> saveOrder(QStringList ids);
  pobi::ProviderContainer& providers_;
  QString target_;
  std::optional<QString> setId_;
  QString title_;
  int lastCount_ = 0;
  // This pointer has no default, unlike body_, so the constructor must set it before anything
  // reads it; the same goes for foot_, reorder_ and watch_.
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;
  FootPill* foot_;
  OptimisticReorder* reorder_;
  pobi::WatchScope* watch_;
};

class BuildingLinenScreen : public QWidget {
  Q_OBJECT
 public:
  BuildingLinenScreen(pobi::ProviderContainer& providers, FlatOption building, QWidget* parent = nullptr);
  // Unset and an empty list are different answers here. The reference is valid only as long as the
  // screen lives.
  [[nodiscard]] const std::optional<QList<LineEdit>>& edited() const { return edited_; }

 protected:

 private:
  void render();
  QCoro::Task<void> pickPlace();
  QCoro::Task<void> save();
  pobi::ProviderContainer& providers_;
  FlatOption building_;
  std::optional<QList<LineEdit>> edited_;
  QList<LineEdit> loaded_;
  std::optional<QString> locationId_;
  bool saving_ = false;
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;
  pobi::WatchScope* watch_;
};

class FlatLinenScreen : public QWidget {
  Q_OBJECT
 public:
  FlatLinenScreen(pobi::ProviderContainer& providers, Flat flat, QWidget* parent = nullptr);
  [[nodiscard]] const std::optional<QList<LineEdit>>& edited() const { return edited_; }
  [[nodiscard]] bool overridden() const { return overridden_; }

 protected:

 private:
  void render();
  QCoro::Task<void> save();
  pobi::ProviderContainer& providers_;
  Flat flat_;
  std::optional<QList<LineEdit>> edited_;
  // Has no default value, so the constructor has to decide it before overridden() is called.
  bool overridden_;
  bool saving_ = false;
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;
  pobi::WatchScope* watch_;
};

}  // namespace app
