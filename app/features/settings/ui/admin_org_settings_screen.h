#pragma once
// The organisation's settings page for admins and managers: the settings card edited on a draft
// and saved through a floating bar, the owners card and the row that leads to deleting the
// organisation.

#include "app/core/widgets/auth/profile_screen.h"
#include "app/core/orgs/org_settings.h"

#include <QCoroTask>

#include <optional>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace app {

class FieldErrorLine;
class GlassSheetButton;

class AdminOrgSettingsScreen : public WatchedView {
  Q_OBJECT
 public:
  explicit AdminOrgSettingsScreen(pobi::ProviderContainer* container = nullptr, QWidget* parent = nullptr);

  [[nodiscard]] const std::optional<OrgSettings>& draft() const { return draft_; }
  [[nodiscard]] bool dirty() const { return draft_ && saved_ && !(*draft_ == *saved_); }
  [[nodiscard]] std::optional<QString> firstError() const;

  // The abbreviated weekday name of 2024-01-n (1 is Monday).
  [[nodiscard]] static QString weekdayLabel(int n, const QString& localeName);
  // "GBP  £"; a code whose symbol is itself alone.
  [[nodiscard]] static QString currencyLabel(const QString& code);
  // A stepper's bump: the text read as a whole number (0 when it is not one) plus `step`, kept in 0..9999.
  [[nodiscard]] static int bumped(const QString& text, int step);

 protected:
  void render() override;
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  void seed(const OrgSettings& row);
  // Builds the body again when the window crossed between phone and desktop size since it was built.
  void followForm();
  void edit(const OrgSettings::Change& change);
  void rebuildBody();
  void refreshChrome();
  void placeSaveBar();
  // Keeps the row of the control tapped (found again by its key after a rebuild) clear of the save
  // bar, which comes in with the first change and would otherwise stand over it: checked again as
  // the rebuilt page settles, until the member scrolls or taps.
  void keepClearOfSaveBar(const QString& key);
  void clearOfSaveBar();
  bool eventFilter(QObject* watched, QEvent* e) override;
  QWidget* settingsCard();
  QWidget* stepper(const QString& keyPrefix, QString* text, bool* invalid, const QString& unit, int step, bool hours);
  QCoro::Task<void> pickZone();
  QCoro::Task<void> pickCurrency();
  QCoro::Task<void> save();

  std::optional<OrgSettings> draft_;
  std::optional<OrgSettings> saved_;
  bool saving_ = false;
  bool owner_ = false;
  QString longText_, earlyText_;
  bool longInvalid_ = false, earlyInvalid_ = false;
  std::optional<bool> builtDesktop_;  // the window's form the body was built for

  QScrollArea* scroll_ = nullptr;
  QWidget* list_ = nullptr;
  QString keptClear_;  // the key of the row kept clear of the save bar, if any
  QVBoxLayout* column_ = nullptr;
  QWidget* saveBar_ = nullptr;
  FieldErrorLine* saveError_ = nullptr;
  GlassSheetButton* saveButton_ = nullptr;
  FieldErrorLine* longError_ = nullptr;
  FieldErrorLine* earlyError_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The owners of the organisation, for its admins; owners add and remove them here.
class OwnersCard : public WatchedView {
  Q_OBJECT
 public:
  explicit OwnersCard(pobi::ProviderContainer* container = nullptr, QWidget* parent = nullptr);

 protected:
  void render() override;

 private:
  QCoro::Task<void> add(QList<Profile> candidates);
  QCoro::Task<void> remove(QString ownerId, QString name);
  QWidget* body_ = nullptr;
};

// Shown only to the member who may delete the organisation; opens the deletion page.
class DeleteOrgRow : public WatchedView {
  Q_OBJECT
 public:
  explicit DeleteOrgRow(pobi::ProviderContainer* container = nullptr, QWidget* parent = nullptr);

 protected:
  void render() override;
  void paintEvent(QPaintEvent*) override;

 private:
  QWidget* body_ = nullptr;
};

}  // namespace app
