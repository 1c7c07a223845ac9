#pragma once
// The sheet in which a member writes a new poll: a question and two to six options. It answers the
// draft; the conversation turns it into a poll message.
#include "app/features/chat/logic/poll_draft.h"

#include <QCoroTask>
#include <QList>
#include <QMetaType>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace app {

class GlassPlainField;
class GlassSheetButton;

// None when the sheet closes without "Create poll".
QCoro::Task<std::optional<PollDraft>> showPollSheet(QWidget* context);

class PollSheet : public QWidget {
  Q_OBJECT
 public:
  explicit PollSheet(QWidget* parent = nullptr);
  // The question and the options as typed, blanks included.
  [[nodiscard]] PollDraft draft() const;
  [[nodiscard]] int optionCount() const { return int(options_.size()); }
  [[nodiscard]] GlassSheetButton* createButton() const { return create_; }
  // Another empty option, up to six.
  void addOption();
  // Asks first; the later options move up when it goes.
  QCoro::Task<void> removeOption(int index);

 private:
  void rebuildOptions();
  void changed();
  GlassPlainField* question_ = nullptr;
  QStringList options_;
  // The option just added: it takes the focus, so what is typed next goes into it.
  std::optional<int> focusOption_;
  QWidget* optionsBox_ = nullptr;
  QVBoxLayout* optionsLayout_ = nullptr;
  QWidget* add_ = nullptr;
  GlassSheetButton* create_ = nullptr;
};

}  // namespace app

Q_DECLARE_METATYPE(app::PollDraft)
