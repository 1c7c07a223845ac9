#pragma once
// Joining another organisation from inside the app: the code sheet, then the confirmation sheet,
// then the switch into the joined organisation.

#include "app/core/orgs/create_org.h"

#include <QCoroTask>
#include <QMetaType>
#include <QWidget>

#include <optional>
#include <utility>

namespace app {

class FieldErrorLine;
class GlassSheetButton;
class InviteCodeField;
class TextController;

using CheckedCode = std::pair<QString, InvitePeek>;

// Closes with the code and what it offers once the server knows the code; nothing when dismissed.
class JoinWithCodeSheet : public QWidget {
  Q_OBJECT
 public:
  JoinWithCodeSheet(QString initialCode, PeekInvite peek, QWidget* parent = nullptr);
  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] bool invalid() const { return invalid_; }
  [[nodiscard]] bool ready() const;
  void submit();

 private:
  QCoro::Task<void> run();
  void refresh();

  PeekInvite peek_;
  TextController* code_ = nullptr;
  InviteCodeField* field_ = nullptr;
  FieldErrorLine* failureLine_ = nullptr;
  QWidget* pasteSlot_ = nullptr;
  QWidget* privacy_ = nullptr;
  GlassSheetButton* button_ = nullptr;
  bool busy_ = false;
  bool invalid_ = false;
  std::optional<QString> failure_;
};

QCoro::Task<void> showJoinOrgSheet(QWidget* context, pobi::ProviderContainer& container);

}  // namespace app

Q_DECLARE_METATYPE(app::CheckedCode)
