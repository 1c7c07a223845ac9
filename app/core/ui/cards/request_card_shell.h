#pragma once
// The card every request a manager decides is shown in: the requester's line, an optional note
// and the screen's own buttons or status, with a status tag once decided.
#include "app/core/auth/profile.h"
#include "app/core/ui/glyphs/lumo_icon.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class RequestCardShell : public QWidget {
  Q_OBJECT
 public:
  explicit RequestCardShell(QWidget* child, std::function<void()> onTap = {}, QWidget* parent = nullptr);
  [[nodiscard]] bool tappable() const { return tappable_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool tappable_;
};

class RequestPerson : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    std::optional<Profile> profile;
    QString name;
    QString detail;
    QString detailKey;
    LumoGlyph glyph = LumoGlyph::calendar;
    QWidget* trailing = nullptr;
  };
  explicit RequestPerson(Options options, QWidget* parent = nullptr);
};

class RequestNote : public QWidget {
  Q_OBJECT
 public:
  explicit RequestNote(const QString& note, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

class RequestTag : public QWidget {
  Q_OBJECT
 public:
  RequestTag(const QString& label, LumoGlyph glyph, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace app
