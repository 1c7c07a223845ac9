#pragma once
// Writes or edits an order request: the needed-by day, the place, the supplier, the lines from the
// catalogue or typed, who can see it and who must approve it; saved in one call.
#include "app/core/domain/orders/data/draft_models.h"
#include "app/core/orgs/profiles_by_id.h"
#include "app/core/places/place_ref.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class AppLocalizations;
class InkPillButton;
class StyledText;

struct DraftEditorLine {
  std::optional<QString> itemId;
  QString label;
  int quantity = 1;
  bool operator==(const DraftEditorLine&) const = default;
};

// A category's sheet answered: its items' lines go, then one line per item above 0, in catalogue order.
// `keys` follow the lines; new lines take keys from `nextKey` on.
void mergeCategoryLines(QList<DraftEditorLine>& lines, QList<int>& keys, int& nextKey, const QList<DraftItem>& items,
                        const QHash<QString, int>& answered);
// The quantity prompt's rule: a whole number of at least 1.
[[nodiscard]] std::optional<int> draftTypedQuantity(const QString& text);
// A typed one-off item: trimmed, 1 to 80 characters.
[[nodiscard]] bool draftOneOffFits(const QString& text);

class DraftEditorScreen : public QWidget {
  Q_OBJECT
 public:
  DraftEditorScreen(pobi::ProviderContainer& container, std::optional<DraftRequest> request,
                    QWidget* parent = nullptr);

  [[nodiscard]] const QList<DraftEditorLine>& lines() const { return lines_; }
  [[nodiscard]] std::optional<QString> error() const;
  [[nodiscard]] QStringList approverIds() const { return approverIds_; }
  [[nodiscard]] QStringList viewerIds() const { return viewerIds_; }
  void setNeededBy(std::optional<QDate> day);
  void setQuantity(int index, int quantity);
  void addOneOff(const QString& label);
  void removeLineByKey(int key);

  QCoro::Task<void> addItems();
  QCoro::Task<void> pickPeople(bool approvers);
  QCoro::Task<void> save();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void build(const QString& supplier);
  void refresh();
  QCoro::Task<void> pickDay();
  QCoro::Task<void> pickPlace();
  QCoro::Task<void> typeQuantity(int index);
  QCoro::Task<void> typeOneOff();
  QString namesOf(const QStringList& ids);
  [[nodiscard]] bool editing() const { return request_.has_value(); }

  pobi::ProviderContainer& container_;
  std::optional<DraftRequest> request_;
  std::optional<QDate> neededBy_;
  std::optional<PlaceRef> place_;
  std::optional<QString> placeLabel_;
  std::optional<QString> location_;
  QList<DraftEditorLine> lines_;
  QList<int> keys_;
  int nextKey_ = 0;
  QStringList viewerIds_;
  QStringList approverIds_;
  // Worded when shown, in the language of then.
  std::function<QString(const AppLocalizations&)> error_;
  bool busy_ = false;
  bool asking_ = false;
  QString newId_;
  QVBoxLayout* page_ = nullptr;
  QPointer<QWidget> body_;
  QLineEdit* supplier_ = nullptr;
  QWidget* neededSlot_ = nullptr;
  QWidget* placeSlot_ = nullptr;
  QWidget* itemsSlot_ = nullptr;
  QWidget* peopleSlot_ = nullptr;
  StyledText* errorLine_ = nullptr;
  QWidget* foot_ = nullptr;
  InkPillButton* saveButton_ = nullptr;
  ProfilesById people_;
  pobi::WatchScope* watch_ = nullptr;
};

}  // namespace app
