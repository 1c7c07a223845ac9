#pragma once
// A member's avatar with the presence dot at its bottom-end corner, and the presence captions of the
// chat screens: the line of a direct chat or member row, the chat home's caption and a pause's words.
#include "app/core/auth/profile.h"
#include "app/core/time/pause_caption.h"
#include "platform/backend/instant.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace app {

class AppLocalizations;

class PresenceDot : public QWidget {
  Q_OBJECT
 public:
  PresenceDot(bool online, double diameter, double ringWidth, QColor ring, std::optional<QColor> onlineColor = {},
              QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool online_;
  double ringWidth_;
  QColor ring_;
  std::optional<QColor> onlineColor_;
};

class PresenceAvatar : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    std::optional<Profile> profile;
    std::optional<QString> fallbackName;
    double radius = 26;
    bool online = false;
    double ringWidth = 2;
    std::optional<QColor> ring;  // white when none
    std::optional<QColor> dotColor;  // green when none
  };
  explicit PresenceAvatar(Options options, QWidget* parent = nullptr);
  // 0.6 of the radius, held between 10 and 18.
  [[nodiscard]] static double dotDiameter(double radius);

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  Options o_;
  QWidget* avatar_;
  PresenceDot* dot_;
};

// "Away", "Online" or "Offline", then the active status, joined by " · ".
[[nodiscard]] QString dmPresenceLine(const AppLocalizations& t, const Profile* profile, bool present,
                                     const pobi::Instant& now);
// The member's own pause while it runs, else the active status; none without either.
[[nodiscard]] std::optional<QString> chatHomeCaption(const AppLocalizations& t, const Profile* me,
                                                     const pobi::Instant& now);

}  // namespace app
