#pragma once
// The page on which the organisation's creator deletes it: what goes, the name typed as a
// confirmation, a last question, then the deletion.

#include <QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

namespace app {

class GlassPlainField;
class GlassSheetButton;

class DeleteOrgScreen : public QWidget {
  Q_OBJECT
 public:
  DeleteOrgScreen(QString orgName, int memberCount, QWidget* parent = nullptr);
  ~DeleteOrgScreen() override;

  // Trimmed on both sides, then exactly equal, letter case included.
  [[nodiscard]] static bool nameMatches(const QString& typed, const QString& orgName);
  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }

 private:
  void refresh();
  QCoro::Task<void> remove();

  QString orgName_;
  bool busy_ = false;
  std::optional<QString> error_;
  GlassPlainField* field_ = nullptr;
  GlassSheetButton* button_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
