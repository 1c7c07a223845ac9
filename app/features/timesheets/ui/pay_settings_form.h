#pragma once
// The form in which an admin sets one member's pay terms: the basis with its figures, the rules for
// hours short of and beyond a standard day, the pay period, the first day the terms apply and a
// reason. It writes nothing: its host validates it, takes the draft and sends it.
#include "app/core/auth/profile.h"
#include "app/core/domain/people/data/pay_terms_draft.h"
#include "app/core/ui/text/ui_words.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace pobi {
class ProviderContainer;
}

namespace app {

class AppLocalizations;
class StyledText;

class PaySettingsForm : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    std::optional<Profile> profile{};  // none: every field at its default
    bool allowPerFlat = false;         // a housekeeper or a handyman
    QWidget* perFlatSection = nullptr; // shown under the per-flat basis; taken over
    QDate today{};                     // the organisation's
    int weekStart = 1;                 // 1 Monday ... 7 Sunday
  };
  explicit PaySettingsForm(Options options, QWidget* parent = nullptr);

  // "7,5" -> 450; none unless above 0 and at most 24 hours.
  [[nodiscard]] static std::optional<int> parseHoursToMinutes(const QString& text);
  // A stored per-flat basis reads as per hour where per flat is not offered.
  [[nodiscard]] PayBasis basis() const;
  // The first message met, or none when the form may be saved.
  [[nodiscard]] std::optional<QString> validate(const AppLocalizations& t) const;
  [[nodiscard]] PayTermsDraft draft() const;
  // The hourly rate the day rate gives over the standard day, when both read.
  [[nodiscard]] std::optional<qint64> autoRatePence() const;
  // The chosen anchor, else the start of the period holding today.
  [[nodiscard]] QDate shownAnchor() const;

  enum class Field { hourly, dayRate, dayHours, underRate, overRate, salary, every, reason };
  void setText(Field field, const QString& text);
  void setBasis(PayBasis basis);
  // The host's work flags changed: per flat is offered to housekeepers and handymen only.
  void setAllowPerFlat(bool allow);
  void setUnder(UnderPolicy policy);
  void setOver(OverPolicy policy);
  void setNet(bool net);
  void setCycleType(const QString& cycleType);
  void setAnchor(QDate day);
  void setEffectiveFrom(QDate day);
  // The organisation's week start, known once its settings are read; moves an anchor not yet picked.
  void setWeekStart(int weekStart);

  QCoro::Task<void> pickCycle();
  QCoro::Task<void> pickAnchor();
  QCoro::Task<void> pickEffectiveFrom();

 private:
  QString& textOf(Field field);
  [[nodiscard]] const QString& textOf(Field field) const;
  void rebuild();
  void refreshDerived();
  QWidget* moneyField(Field field, const QString& key, const QString& label, const std::optional<QString>& help);
  QWidget* textField(Field field, const QString& key, UiWords hint, const QString& suffix, int maxLength);

  Options o_;
  QPointer<QWidget> perFlat_;
  PayBasis basis_ = PayBasis::hourly;
  QString hourly_, dayRate_, dayHours_, underRate_, overRate_, salary_, every_, reason_;
  UnderPolicy under_ = UnderPolicy::ignore;
  OverPolicy over_ = OverPolicy::ignore;
  bool net_ = false;
  QString cycleType_ = QStringLiteral("weeks");
  std::optional<QDate> anchor_;
  QDate effectiveFrom_;
  QVBoxLayout* column_ = nullptr;
  QList<QPointer<StyledText>> autoHints_;
  QPointer<StyledText> anchorText_;
};

// Gives `form` the organisation's week start now when it is read, or when the read lands while the form
// still stands; until then, and when the settings cannot be read, weeks start on Monday.
void followOrgWeekStart(PaySettingsForm* form, pobi::ProviderContainer& container);

}  // namespace app
