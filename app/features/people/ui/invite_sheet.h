#pragma once
// The invite sheet: what a new invite grants (access level, jobs, one person or several, a note),
// then the code ready to share by WhatsApp, another app or the clipboard.

#include "app/core/auth/profile.h"
#include "app/core/domain/people/data/invites.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QTimer;
class QVBoxLayout;

namespace app {

class FieldErrorLine;
class GlassPlainField;
class GlassSheetButton;
class GlassSwitchRow;
class StyledText;

class InviteSheet : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMinPlaces = 2;
  static constexpr int kMaxPlaces = 25;
  static constexpr int kNoteMax = 60;

  explicit InviteSheet(pobi::ProviderContainer& container, QWidget* parent = nullptr);

  [[nodiscard]] AppRole role() const { return role_; }
  [[nodiscard]] int places() const { return places_; }
  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] bool copied() const { return copied_; }
  [[nodiscard]] const std::optional<Invite>& invite() const { return invite_; }
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }
  // What the create sends for the current choices.
  [[nodiscard]] NewInvite asked() const;

 private:
  void setRole(AppRole role);
  void refresh();
  void refreshLater();
  void buildReady();
  QCoro::Task<void> create();
  QCoro::Task<void> shareWhatsApp(QPointer<QWidget> button);
  QCoro::Task<void> shareOther(QPointer<QWidget> button);
  void copy();
  void rememberShared();
  [[nodiscard]] QString message() const;

  std::weak_ptr<pobi::ContainerCore> core_;
  AppRole role_ = AppRole::worker;
  bool housekeeper_ = false;
  bool handyman_ = false;
  bool several_ = false;
  int places_ = 5;
  bool busy_ = false;
  bool copied_ = false;
  std::optional<QString> error_;
  std::optional<Invite> invite_;

  QWidget* form_ = nullptr;
  StyledText* roleLine_ = nullptr;
  QWidget* jobs_ = nullptr;
  GlassSwitchRow* housekeeperRow_ = nullptr;
  GlassSwitchRow* handymanRow_ = nullptr;
  QWidget* forBlock_ = nullptr;
  QVBoxLayout* forLayout_ = nullptr;
  QWidget* placesRow_ = nullptr;
  StyledText* placesCount_ = nullptr;
  QWidget* less_ = nullptr;
  QWidget* more_ = nullptr;
  GlassPlainField* note_ = nullptr;
  FieldErrorLine* errorLine_ = nullptr;
  GlassSheetButton* createButton_ = nullptr;
  QWidget* ready_ = nullptr;
  GlassSheetButton* copyButton_ = nullptr;
  QTimer* copyTimer_ = nullptr;
};

// True when the ready view was closed with its close button; nothing otherwise.
QCoro::Task<std::optional<bool>> showInviteSheet(QWidget* context, pobi::ProviderContainer& container);

}  // namespace app
