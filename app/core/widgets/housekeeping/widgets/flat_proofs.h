#pragma once
// A flat's photo proofs: the strip that shows stored, waiting and uploading ones with the add tile,
// and the flows behind it. A housekeeper's own proofs always go through the outbox first (online
// too) and are sent by its replay; a manager's check photos, and photos when no outbox is bound,
// upload directly.
#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/media/picked_photo.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

namespace pobi {
class WatchScope;
}

namespace app {

class FlatProofTile;

// The assignment flat id, "/", then "item-" + line id, "check" or "proof".
[[nodiscard]] QString flatUploadTarget(const QString& assignmentFlatId, bool check = false,
                                       const std::optional<QString>& itemId = std::nullopt);

// Picks, then queues in the outbox (or uploads directly, see above). Completes once the picks are
// queued and direct uploads have started.
QCoro::Task<void> addFlatProofFlow(QWidget* context, pobi::ProviderContainer& providers, AssignmentFlat flat,
                                   bool check = false, std::optional<QString> itemId = std::nullopt);
// Uploads photos of a flat directly, three at a time; raises the first failure.
QCoro::Task<void> uploadFlatPhotos(pobi::ProviderContainer& providers, AssignmentFlat flat, QList<PickedPhoto> photos,
                                   bool check, std::optional<QString> itemId = std::nullopt);
// Asks, then deletes the proof; a failure is shown, not raised.
QCoro::Task<void> removeFlatProofFlow(QWidget* context, pobi::ProviderContainer& providers, AssignmentFlat flat,
                                      FlatProof proof);

// Opens the gallery over `proofs` at `proof` (the first when it is not among them), each with its
// signed link, name and caption of when, how and by whom; completes when the gallery closes.
QCoro::Task<void> openFlatProof(QWidget* context, pobi::ProviderContainer& providers, FlatProof proof,
                                QList<FlatProof> proofs);

class FlatProofStrip : public QWidget {
  Q_OBJECT
 public:
  FlatProofStrip(pobi::ProviderContainer& providers, AssignmentFlat flat, bool canAdd, bool check,
                 QWidget* parent = nullptr);
  [[nodiscard]] bool busy() const { return busy_; }
  void add();

 private:
  void render();
  void remove(const FlatProof& proof);
  pobi::ProviderContainer& providers_;
  AssignmentFlat flat_;
  bool canAdd_;
  bool check_;
  bool busy_ = false;
  pobi::WatchScope* watch_;
  QWidget* body_;
};

// One stored proof: its picture, fetched through a signed link once it is shown.
class FlatProofTile : public QWidget {
  Q_OBJECT
 public:
  FlatProofTile(pobi::ProviderContainer& providers, FlatProof proof, double size, QWidget* parent = nullptr);
  void setOnLongPress(std::function<void()> action) { onLongPress_ = std::move(action); }
  // A click, Enter or Space opens the proof in the gallery.
  void setOnOpen(std::function<void()> action) { onOpen_ = std::move(action); }
  [[nodiscard]] bool hasPicture() const { return !image_.isNull(); }
  [[nodiscard]] QSize sizeHint() const override { return {int(size_), int(size_)}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void contextMenuEvent(QContextMenuEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  pobi::ProviderContainer& providers_;
  FlatProof proof_;
  double size_;
  bool asked_ = false;
  QImage image_;
  std::function<void()> onLongPress_;
  std::function<void()> onOpen_;
};

}  // namespace app
