#pragma once
// Asks members who sign in only with a username and password to add a mobile number; "Later" puts
// it away for a week for that member on this device.
#include <QWidget>

#include <memory>
#include <optional>

namespace pobi {
class ProviderContainer;
class Subscription;
}

namespace app {

struct SignInWays;

// Shown only for an account that signs in by username alone, with no phone, Google or Apple.
[[nodiscard]] bool nudgeWanted(const std::optional<SignInWays>& ways);

class UsernameNudgeBanner : public QWidget {
  Q_OBJECT
 public:
  static constexpr qint64 kSnoozeMs = 604'800'000;
  explicit UsernameNudgeBanner(pobi::ProviderContainer* container = nullptr, QWidget* parent = nullptr);
  ~UsernameNudgeBanner() override;
  [[nodiscard]] static QString prefKey(const QString& userId);
  [[nodiscard]] bool snoozed() const { return snoozed_; }
  [[nodiscard]] bool cardShown() const;
  void later();

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  void attach();
  void refresh();
  pobi::ProviderContainer* container_;
  std::unique_ptr<pobi::Subscription> ways_;
  QWidget* card_;
  bool snoozed_ = false;
  bool attached_ = false;
};

}  // namespace app
