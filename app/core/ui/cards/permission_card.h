#pragma once
// The card that asks for one system permission and, once answered, shows the answer. The caller
// chooses every text and action; the card animates its height between the two looks.
#include "app/core/ui/glyphs/lumo_icon.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace app {

class ShadowUnderlay;

enum class PermissionTag { on, off };

class PermissionCard : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    LumoGlyph glyph = LumoGlyph::info;
    QString title;
    QString body;
    std::optional<PermissionTag> tag;  // none: the card asks
    std::optional<QString> tagLabel;
    std::vector<QWidget*> extras;      // asking look only; taken over
    std::optional<QString> primaryLabel;
    std::function<void()> primaryAction;
    QString primaryKey;
    std::optional<QString> secondaryLabel;
    std::function<void()> secondaryAction;
    QString secondaryKey;
  };
  explicit PermissionCard(Options options, QWidget* parent = nullptr);
  // Switches look; the height change is animated.
  void setAnswer(std::optional<PermissionTag> tag, std::optional<QString> tagLabel);
  // New texts, actions and look at once (an action left empty shows disabled); animated the same way.
  void setOptions(Options options);
  [[nodiscard]] const Options& options() const { return o_; }
  [[nodiscard]] bool asking() const { return !o_.tag; }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int w) const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void build();
  Options o_;
  QWidget* content_ = nullptr;
  QVariantAnimation* grow_;
  ShadowUnderlay* shadow_ = nullptr;
  std::optional<int> shownHeight_;
};

}  // namespace app
