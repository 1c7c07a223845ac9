#pragma once
// The sheet of the composer's attach button: one large tile per kind of attachment. It only answers
// the tapped choice; the conversation opens the matching picker or sheet.
#include <QCoroTask>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QWidget>

#include <optional>

namespace app {

enum class AttachmentChoice { gallery, camera, file, location, contact, poll };

// Every choice, in the order the conversation offers them.
[[nodiscard]] QList<AttachmentChoice> allAttachmentChoices();
// "gallery", "camera", ...: the tile's key ends with it.
[[nodiscard]] QString attachmentChoiceName(AttachmentChoice choice);
// As few columns as keep every cell at most 140 wide.
[[nodiscard]] int attachmentGridColumns(int width);

// None when the sheet closes without a tap.
QCoro::Task<std::optional<AttachmentChoice>> showAttachmentGrid(QWidget* context, QList<AttachmentChoice> choices);

class AttachmentGrid : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxCell = 140;
  static constexpr int kRowHeight = 100;
  static constexpr int kRowGap = 12;
  explicit AttachmentGrid(QList<AttachmentChoice> choices, QWidget* parent = nullptr);
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void layOut();
  QList<QWidget*> tiles_;
};

}  // namespace app

Q_DECLARE_METATYPE(app::AttachmentChoice)
