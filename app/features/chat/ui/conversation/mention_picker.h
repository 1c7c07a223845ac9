#pragma once
// The "@" picker above the composer: while the caret stands in an "@" token it offers everyone (in
// groups) and the members whose names fit, and puts the picked one's token in place of what was typed.
#include "app/core/auth/profile.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QScrollArea;

namespace app {

// Whether the everyone entry fits the typed query (lower-cased): "all" starts with it, or the
// entry's own label holds it.
[[nodiscard]] bool mentionOffersEveryone(const QString& query, const QString& everyoneLabel);

class MentionPicker : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxListHeight = 252;
  struct Options {
    QString query;
    QList<Profile> members;
    bool showEveryone = true;
    std::function<void()> onEveryone;
    std::function<void(const Profile&)> onPick;
    int maxListHeight = kMaxListHeight;
  };
  explicit MentionPicker(Options options, QWidget* parent = nullptr);
  // Nothing fits: no card at all.
  [[nodiscard]] bool offersNothing() const { return rows_ == 0; }
  // The card's height: its rows, up to the list's cap (252 unless the caller set another).
  [[nodiscard]] int cardHeight() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  int rows_ = 0;
  int maxListHeight_ = kMaxListHeight;
  QWidget* column_ = nullptr;
  QScrollArea* scroll_ = nullptr;
};

// Follows `field` and stands above `anchor` (both inside its parent), across the anchor's width.
// The field is the composer's, or a one-line field such as a media caption.
class MentionOverlay : public QWidget {
  Q_OBJECT
 public:
  MentionOverlay(QPlainTextEdit* field, QWidget* anchor, QWidget* parent);
  MentionOverlay(QLineEdit* field, QWidget* anchor, QWidget* parent);
  void setMembers(QList<Profile> members, bool showEveryone);
  // The picker's list scrolls past this height.
  void setMaxListHeight(int height) { maxListHeight_ = height; }
  // The picker shown now; none while no token is typed or nothing fits.
  [[nodiscard]] MentionPicker* picker() const { return picker_; }
  // Puts `token` ("all" for everyone) in place of the typed one, when the caret still stands in it.
  void insert(const QString& token);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  explicit MentionOverlay(QWidget* field, QWidget* anchor, QWidget* parent);
  void refresh();
  void place();
  QPointer<QWidget> field_;
  QPointer<QWidget> anchor_;
  QList<Profile> members_;
  bool showEveryone_ = true;
  int maxListHeight_ = MentionPicker::kMaxListHeight;
  QString shownFor_;
  MentionPicker* picker_ = nullptr;
};

}  // namespace app
