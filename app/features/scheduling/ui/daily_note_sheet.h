#pragma once
// The note of one organisation day on the week board: a title and optional details, written,
// replaced or deleted by a manager. The backend keeps one note per organisation and day, so saving
// a day that already has one replaces it.
#include "app/core/domain/scheduling/data/scheduling_models.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <optional>

namespace app {

class FieldErrorLine;
class GlassPlainField;
class GlassSheetButton;
class GlassTextBox;

class DailyNoteSheet : public QWidget {
  Q_OBJECT
 public:
  DailyNoteSheet(pobi::ProviderContainer& container, QDate day, std::optional<DailyNote> note,
                 QWidget* parent = nullptr);
  void setTitle(const QString& title);
  void setBody(const QString& body);
  [[nodiscard]] bool saving() const { return saving_; }
  QCoro::Task<void> save();
  QCoro::Task<void> remove();

 private:
  void refresh();
  void clearError();
  pobi::ProviderContainer& container_;
  QDate day_;
  std::optional<DailyNote> note_;
  bool saving_ = false;
  std::optional<QString> titleError_;
  std::optional<QString> saveError_;
  GlassTextBox* title_ = nullptr;
  GlassPlainField* body_ = nullptr;
  FieldErrorLine* titleErrorLine_ = nullptr;
  FieldErrorLine* saveErrorLine_ = nullptr;
  GlassSheetButton* delete_ = nullptr;
  GlassSheetButton* save_ = nullptr;
};

// True after the note was saved or deleted; false when the sheet was closed without either.
QCoro::Task<bool> showDailyNoteSheet(QWidget* context, pobi::ProviderContainer& container, QDate day,
                                     std::optional<DailyNote> note);

}  // namespace app
