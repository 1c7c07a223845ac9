#pragma once
// What the housekeeper sees of writes that wait on the device or were refused: the notice that
// changes wait, the small mark beside a waiting flat or line, the card of refused writes, and the
// tile of a queued photo. The views read the outbox's state and keep none of their own.
#include "app/core/domain/housekeeping/data/hk_outbox.h"
#include "platform/state/provider.h"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include <optional>

namespace pobi {
class WatchScope;
}

namespace app {

class AppLocalizations;
class BusySpinner;

// "N changes are kept on this phone." for every flat, or for one; nothing while none wait.
class WaitingNotice : public QWidget {
  Q_OBJECT
 public:
  explicit WaitingNotice(pobi::ProviderContainer& providers, std::optional<QString> assignmentFlatId = std::nullopt,
                         QWidget* parent = nullptr);
  [[nodiscard]] int count() const { return count_; }
  [[nodiscard]] QString text() const;
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int w) const override;
  [[nodiscard]] QSize sizeHint() const override { return {320, heightForWidth(320)}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  void render();
  pobi::WatchScope* watch_;
  std::optional<QString> flat_;
  int count_ = 0;
};

// "Waiting for signal", beside a flat or a line whose change waits.
class WaitingMark : public QWidget {
  Q_OBJECT
 public:
  explicit WaitingMark(QWidget* parent = nullptr);
};

// The writes the backend refused, each with what it was and why, and a button that clears them.
class NotSavedCard : public QWidget {
  Q_OBJECT
 public:
  explicit NotSavedCard(pobi::ProviderContainer& providers, QWidget* parent = nullptr);

  // What a refused write was, and why it was refused.
  [[nodiscard]] static QString what(const HkNotSaved& record, const AppLocalizations& t);
  [[nodiscard]] static QString why(HkWhy why, const AppLocalizations& t);

 private:
  void render();
  pobi::WatchScope* watch_;
  QList<HkNotSaved> shown_;
  QWidget* card_ = nullptr;
};

// A plain text button of the cards: keyboard and pointer, a focus ring, the accent colour.
class CardTextButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit CardTextButton(const QString& text, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  bool hover_ = false;
};

// One queued photo or video: its picture, a spinner while it is sent, else the waiting strip and a
// button that lets it go.
class WaitingProofTile : public QWidget {
  Q_OBJECT
 public:
  WaitingProofTile(pobi::ProviderContainer& providers, HkWaiting entry, double size, QWidget* parent = nullptr);
  [[nodiscard]] bool sending() const { return sending_; }
  [[nodiscard]] bool hasPicture() const { return !image_.isNull(); }
  [[nodiscard]] QSize sizeHint() const override { return {int(size_), int(size_)}; }
  // Asks, then drops the entry and its files.
  void letGo();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void render();
  void place();
  pobi::WatchScope* watch_;
  pobi::ProviderContainer* providers_;
  HkWaiting entry_;
  double size_;
  bool sending_ = false;
  QImage image_;
  BusySpinner* ring_ = nullptr;
  QAbstractButton* dismiss_ = nullptr;
};

}  // namespace app
