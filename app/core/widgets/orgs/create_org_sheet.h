#pragma once
// Starting another organisation from inside the app: the sheet that asks for its name and the
// action that creates it with the member's name, then opens it.

#include "platform/state/provider.h"

#include <QCoroTask>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

namespace app {

class GlassPlainField;
class GlassSheetButton;
class FieldErrorLine;
class TextController;

// A refusal whose hint is "pobi_not_owner".
[[nodiscard]] bool isNotOwnerRefusal(std::exception_ptr error);

// The name rule: at least 2 characters once trimmed; the message, or none when it passes.
inline constexpr int kOrgNameMax = 80;
[[nodiscard]] bool orgNameAcceptable(const QString& name);

// (name, request id) -> the new organisation's id; an owners-only refusal makes the create
// permission be asked again before it is raised.
using CreateOrgFromApp = std::function<QCoro::Task<QString>(QString, QString)>;
CreateOrgFromApp makeCreateOrgFromApp(pobi::Ref& ref);
inline const pobi::Provider<CreateOrgFromApp> createOrgFromAppProvider{QStringLiteral("createOrgFromAppProvider"),
                                                                       makeCreateOrgFromApp};

class CreateOrgSheet : public QWidget {
  Q_OBJECT
 public:
  // `opened` gets the new organisation's id, also when the sheet has gone meanwhile.
  CreateOrgSheet(pobi::ProviderContainer& container, std::function<void(QString)> opened, QWidget* parent = nullptr);

  [[nodiscard]] const QString& requestId() const { return requestId_; }
  [[nodiscard]] bool busy() const { return busy_; }
  void save();

 private:
  QCoro::Task<void> run();
  void refresh();

  std::weak_ptr<pobi::ContainerCore> core_;
  std::function<void(QString)> opened_;
  QString requestId_;
  bool busy_ = false;
  std::optional<QString> fieldError_;
  std::optional<QString> failure_;
  GlassPlainField* field_ = nullptr;
  TextController* counted_ = nullptr;
  FieldErrorLine* failureLine_ = nullptr;
  GlassSheetButton* button_ = nullptr;
};

// Opens the sheet; after a creation switches into the new organisation.
QCoro::Task<void> showCreateOrgSheet(QWidget* context, pobi::ProviderContainer& container);

}  // namespace app
