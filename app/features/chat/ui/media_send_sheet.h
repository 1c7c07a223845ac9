#pragma once
// The page on which a member looks over the photos and videos picked for a chat before they go: a
// large preview per item, a caption each, thumbnails with a remove button, crop and draw for still
// photos, and one send button. It sends nothing itself: it hands the edited list back.
#include "app/core/auth/profile.h"
#include "app/features/chat/logic/media_to_send.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace app {

class MentionOverlay;
class PhotoDisc;
class PhotoPill;

// A photo that is not a video: crop and draw are offered for it.
[[nodiscard]] bool isStillPhoto(const MediaToSend& item);
// The picture an item shows: a video's poster, else the photo's bytes; none without a photo.
[[nodiscard]] QByteArray pictureBytesOf(const MediaToSend& item);
// The size a preview decodes a picture at: at most 1080 wide, in its own proportions.
[[nodiscard]] std::optional<QSizeF> previewSizeOf(const QByteArray& picture);

class MediaSendSheet : public QWidget {
  Q_OBJECT
 public:
  using OnDone = std::function<void(std::optional<QList<MediaToSend>>)>;
  MediaSendSheet(QList<MediaToSend> items, std::optional<QString> recipientName, QWidget* toFace = nullptr,
                 QWidget* parent = nullptr);
  void setOnDone(OnDone onDone) { onDone_ = std::move(onDone); }
  // "@" in the caption offers these members, and everyone when `showEveryone`; none: no picker.
  void offerMentions(QList<Profile> members, bool showEveryone);
  [[nodiscard]] MentionOverlay* mentionOverlay() const { return mentions_; }
  [[nodiscard]] const QList<MediaToSend>& items() const { return items_; }
  [[nodiscard]] int current() const { return current_; }
  [[nodiscard]] QLineEdit* caption() const { return caption_; }
  void showItem(int index);
  void remove(int index);
  void send();
  void close();
  QCoro::Task<void> crop();
  QCoro::Task<void> markup();
  // The items as they go: each with the measured size of its picture, when there is one.
  [[nodiscard]] QList<MediaToSend> withSizes() const;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QCoro::Task<void> edit(bool cropping);
  void measure(const MediaToSend& item);
  void refresh();
  void setCaption(const QString& text);
  void done(std::optional<QList<MediaToSend>> result);
  QList<MediaToSend> items_;
  std::optional<QString> recipientName_;
  int current_ = 0;
  bool editing_ = false;
  OnDone onDone_;
  QHash<QString, QSizeF> sizes_;  // by the picture's bytes
  QLineEdit* caption_ = nullptr;
  MentionOverlay* mentions_ = nullptr;
  QWidget* mentionRoom_ = nullptr;
  QWidget* foot_ = nullptr;  // the recipient line and the caption row
  QString captionBefore_;
  bool settingCaption_ = false;
  QWidget* top_ = nullptr;
  QWidget* preview_ = nullptr;
  QWidget* strip_ = nullptr;
  PhotoPill* send_ = nullptr;
  std::optional<QPointF> pressAt_;
};

// None when the member leaves without sending; otherwise the items in the order shown, captions as
// typed. "@" in a caption offers `members`, and everyone when `showEveryone`.
QCoro::Task<std::optional<QList<MediaToSend>>> showMediaSendSheet(QWidget* context, QList<MediaToSend> items,
                                                                  std::optional<QString> recipientName,
                                                                  QList<Profile> members = {}, bool showEveryone = false,
                                                                  QWidget* toFace = nullptr);

}  // namespace app
