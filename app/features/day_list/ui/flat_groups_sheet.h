#pragma once
// The buildings of the day list: the buildings that have flats, a new one named with its flats
// ticked, an existing one edited, and a building ungrouped. A building exists here while some flat
// carries its name; option rows are made when needed and never deleted.

#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class GlassTextBox;
class SheetAsyncView;

// Opens the buildings sheet over `context`.
QCoro::Task<void> showFlatGroupsSheet(QWidget* context, pobi::ProviderContainer& providers);

class FlatGroupsSheet : public QWidget {
  Q_OBJECT
 public:
  explicit FlatGroupsSheet(pobi::ProviderContainer& providers, QWidget* parent = nullptr);
  // The editor of a building (none: a new one) over the flats as they are.
  QCoro::Task<void> edit(std::optional<QString> building, QList<Flat> flats);
  // Asks, then takes the building's flats out of it.
  QCoro::Task<void> ungroup(QString building, QList<Flat> members);

 private:
  void render();
  QWidget* build(const QList<Flat>& flats);
  pobi::ProviderContainer& providers_;
  SheetAsyncView* view_;
  pobi::WatchScope* watch_;
};

class FlatGroupEditor : public QWidget {
  Q_OBJECT
 public:
  FlatGroupEditor(pobi::ProviderContainer& providers, std::optional<QString> building, QList<Flat> flats,
                  QWidget* parent = nullptr);
  void setName(const QString& name);
  void toggle(const QString& flatId);
  void setQuery(const QString& query);
  [[nodiscard]] const QSet<QString>& ticked() const { return ticked_; }
  // Writes the ticked flats into the building and takes the unticked ones out; closes on success.
  QCoro::Task<void> save();

 private:
  void refreshList();
  pobi::ProviderContainer& providers_;
  std::optional<QString> building_;
  QList<Flat> flats_;
  QSet<QString> ticked_;
  QString query_;
  bool saving_ = false;
  GlassTextBox* name_;
  QWidget* count_;
  QVBoxLayout* list_;
  QWidget* saveButton_;
};

}  // namespace app
