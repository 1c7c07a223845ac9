#pragma once
// Where a member records what is left at one stock place: its items with their current counts, and
// an edit mode where every row gets a stepper and a number field, saved all at once.

#include "app/core/domain/stock/data/stock_repository.h"

#include "platform/state/provider.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <optional>
#include <utility>

class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class AsyncView;

class StockCountScreen : public QWidget {
  Q_OBJECT
 public:
  StockCountScreen(pobi::ProviderContainer& providers, StockLocation place, QWidget* parent = nullptr);

  // What a save would send, in the rows' order: typed or stepped values that differ from the last
  // count (any value of a line never counted), never for a placeholder or an emptied field.
  [[nodiscard]] static QList<std::pair<QString, int>> changesOf(const QList<StockLine>& lines,
                                                                const QList<std::pair<QString, std::optional<int>>>& edits);
  [[nodiscard]] bool editing() const { return editing_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void render();
  QWidget* build(const QList<StockLine>& lines);
  void rebuild();
  void refreshFoot();
  void setEdit(const QString& itemId, std::optional<int> value);
  void undo(const QString& itemId);
  void startEditing();
  QCoro::Task<void> discard();
  QCoro::Task<void> saveAll();
  QCoro::Task<void> addItem();
  QCoro::Task<bool> mayLeave();
  static QCoro::Task<bool> askToLeave(QPointer<StockCountScreen> self);
  QCoro::Task<void> addNew();
  QCoro::Task<void> addFromList();
  QCoro::Task<void> lineMenu(StockItem item);
  QCoro::Task<void> renameItem(StockItem item);
  QCoro::Task<void> removeHere(StockItem item);
  [[nodiscard]] QList<StockLine> shownLines(const QList<StockLine>& lines) const;
  [[nodiscard]] bool admin() const;
  void placeBar();
  [[nodiscard]] QList<std::pair<QString, int>> changes() const;
  [[nodiscard]] const std::optional<int>* editOf(const QString& itemId) const;

  pobi::ProviderContainer& providers_;
  StockLocation place_;
  pobi::WatchScope* watch_ = nullptr;
  QVBoxLayout* root_ = nullptr;
  QWidget* bar_ = nullptr;
  int barForm_ = -1;
  QString barLanguage_;
  QVBoxLayout* bodyLayout_ = nullptr;
  AsyncView* view_ = nullptr;
  QWidget* foot_ = nullptr;
  QList<StockLine> lines_;
  bool loaded_ = false;
  QString query_;
  bool editing_ = false;
  QList<std::pair<QString, std::optional<int>>> edits_;
  bool saving_ = false;
  std::exception_ptr saveError_;  // said in the words shown, as the language may change
  bool adding_ = false;
  // Items removed here that the loaded lines still hold, until the next load.
  QSet<QString> hidden_;
  // Items added here that the loaded lines do not hold yet, until the next load.
  QList<StockItem> added_;
  bool leaving_ = false;
};

}  // namespace app
