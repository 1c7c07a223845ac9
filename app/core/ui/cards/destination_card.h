#pragma once
// A large card that leads to a next step (the two ways of the welcome screen).
#include "app/core/ui/glyphs/lumo_icon.h"

#include <QWidget>

#include <functional>

namespace app {

class DestinationCard : public QWidget {
  Q_OBJECT
 public:
  DestinationCard(LumoGlyph glyph, const QString& title, const QString& line, std::function<void()> onTap,
                  QWidget* parent = nullptr);
};

}  // namespace app
