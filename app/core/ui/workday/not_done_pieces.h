#pragma once
// The managers' lists of work left undone on past days: the day label over each group, one row per
// piece of work with its person, and the pill that nudges that person once.
#include "app/core/auth/profile.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class NotDoneDayLabel : public QWidget {
  Q_OBJECT
 public:
  NotDoneDayLabel(QDate day, const QString& trailing = {}, QWidget* parent = nullptr);
  [[nodiscard]] QString dayText() const { return dayText_; }

 private:
  QString dayText_;
};

class NudgePill : public QWidget {
  Q_OBJECT
 public:
  NudgePill(bool nudged, std::function<void()> onNudge = {}, const QString& nudgeKey = {},
            const QString& nudgedKey = {}, QWidget* parent = nullptr);
  [[nodiscard]] bool takesTap() const { return takesTap_; }

 private:
  bool takesTap_ = false;
};

class NotDoneRow : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString rowKey;
    std::optional<Profile> profile;
    QString personName;
    QString title;
    std::optional<QString> subtitle;
    QString metaLine;
    std::function<void()> onTap;
    std::function<void()> onNudge;
    bool nudged = false;
    QString nudgeKey;
    QString nudgedKey;
  };
  explicit NotDoneRow(Options options, QWidget* parent = nullptr);
  [[nodiscard]] NudgePill* pill() const { return pill_; }

 private:
  NudgePill* pill_ = nullptr;
};

}  // namespace app
