#pragma once
// A square refresh button whose glyph turns, whole turns at a time, while its refresh runs.

#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/text/ui_words.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace app {

enum class RefreshSquareLook { bare, square };

class RefreshSquare : public QWidget {
  Q_OBJECT
 public:
  using Refresh = std::function<QCoro::Task<void>()>;
  RefreshSquare(Refresh refresh, const QString& key, UiWords tooltip, LumoGlyph glyph, RefreshSquareLook look,
                QColor iconColor, QWidget* parent = nullptr);
  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] double turn() const { return turn_; }
  // What a tap does.
  void tap();

 private:
  friend class RefreshSquareFace;
  void paintFace(QWidget* face);
  QCoro::Task<void> run();
  void spin();
  Refresh refresh_;
  LumoGlyph glyph_;
  RefreshSquareLook look_;
  QColor color_;
  bool busy_ = false;
  double turn_ = 0;
  QVariantAnimation* anim_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

 public:
  ~RefreshSquare() override { *alive_ = false; }
};

}  // namespace app
