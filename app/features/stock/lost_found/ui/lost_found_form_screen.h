#pragma once
// Logs a found item or edits one: what it is, where and when it was found, and where it is kept now.
// A new photo goes up first, then the row; a retry reuses the id and the uploaded photo.
#include "app/core/media/media_upload.h"
#include "app/core/media/picked_photo.h"
#include "app/core/ui/behaviour/action_guards.h"
#include "app/features/stock/lost_found/data/lost_found_models.h"

#include <QCoroTask>
#include <QHash>
#include <QWidget>

#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class FieldErrorLine;
class InkPillButton;

// The first day the found-on picker offers: the same date a year before; on 29 February the 1 March.
[[nodiscard]] QDate lostFoundFirstDay(QDate today);

class LostFoundFormScreen : public QWidget {
  Q_OBJECT
 public:
  LostFoundFormScreen(pobi::ProviderContainer& container, std::optional<LostFoundItem> item, QWidget* parent = nullptr);

  // The draft of what is filled in, or none after showing what is missing.
  std::optional<LostFoundDraft> validated();
  QCoro::Task<void> save();
  [[nodiscard]] QHash<QString, QString> errors() const { return errors_; }
  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] const QString& itemId() const { return id_; }

  // What the pickers set, also for tests.
  void setCategory(LostFoundCategory category);
  void setFoundAt(std::optional<PlaceRef> place, const QString& name);
  void setFoundOn(QDate day);
  void setLeftKind(LeftKind kind);
  void setStorage(const LostFoundStorage& storage);
  void setLeftPlace(std::optional<PlaceRef> place, const QString& name);
  void setPhoto(std::optional<PickedPhoto> photo);
  void removePhoto();

  QCoro::Task<void> pickCategory();
  QCoro::Task<void> pickFoundAt();
  QCoro::Task<void> pickDay();
  QCoro::Task<void> pickLeft();
  QCoro::Task<void> addPhoto();
  QCoro::Task<void> photoMenu();

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  bool isNew() const { return !item_.has_value(); }
  void refresh();
  void refreshPhoto();
  void showErrors();
  void setBusy(bool busy);
  QCoro::Task<std::optional<std::pair<PlaceRef, QString>>> pickPlace(QString title);
  std::optional<QString> storedPhoto() const;

  pobi::ProviderContainer& container_;
  std::optional<LostFoundItem> item_;
  QString id_;
  std::optional<LostFoundCategory> category_;
  std::optional<PlaceRef> foundAt_;
  QString foundName_;
  QDate foundOn_;
  LeftKind leftKind_ = LeftKind::storage;
  std::optional<QString> storageId_;
  std::optional<PlaceRef> leftPlace_;
  QString leftName_;
  std::optional<PickedPhoto> photo_;
  bool photoRemoved_ = false;
  std::optional<UploadedMedia> uploaded_;
  bool busy_ = false;
  OneAtATime picking_;
  QHash<QString, QString> errors_;

  QScrollArea* scroll_ = nullptr;
  QPlainTextEdit* name_ = nullptr;
  QPlainTextEdit* desc_ = nullptr;
  QLineEdit* link_ = nullptr;
  QHash<QString, QWidget*> slots_;
  QHash<QString, QWidget*> scrollTo_;
  FieldErrorLine* itemError_ = nullptr;
  FieldErrorLine* foundError_ = nullptr;
  FieldErrorLine* leftError_ = nullptr;
  QWidget* linkRow_ = nullptr;
  QWidget* foot_ = nullptr;
  InkPillButton* saveButton_ = nullptr;
  pobi::WatchScope* watch_ = nullptr;
};

}  // namespace app
