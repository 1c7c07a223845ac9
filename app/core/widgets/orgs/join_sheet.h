#pragma once
// The join confirmation: which organisation a code leads to and as what the member joins, with the
// join button and a way back to the code. While the join runs nothing closes it.

#include "app/core/orgs/create_org.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

namespace app {

class GlassSheetButton;

// The first user-perceived character of the trimmed name in capitals; "?" for a blank name.
[[nodiscard]] QString orgInitialOf(const QString& name);

// An organisation's initial on a filled disc of `side` points.
class InitialBadge : public QWidget {
  Q_OBJECT
 public:
  InitialBadge(QString initial, double side, double fontSize, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString initial_;
  double fontSize_;
};

// One role chip: a rounded label 34 points high.
class JoinChip : public QWidget {
  Q_OBJECT
 public:
  explicit JoinChip(const QString& label, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString label_;
};

class JoinOrgSheet : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    bool closeOnSuccess = true;
    QString keyPrefix;                       // in front of every view key, e.g. "welcome"
    InvitePeek peek;
    QStringList chips;
    std::function<QCoro::Task<bool>()> onJoin;  // true: joined
    std::function<void()> onCheckCode;
  };
  explicit JoinOrgSheet(Options options, QWidget* parent = nullptr);

  [[nodiscard]] bool busy() const { return busy_; }
  // The first character of the trimmed name in capitals, "?" without a name.
  [[nodiscard]] static QString initialOf(const QString& orgName);

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QCoro::Task<void> join();
  void close();
  void refresh();

  Options o_;
  bool busy_ = false;
  GlassSheetButton* button_ = nullptr;
  QWidget* link_ = nullptr;
  QWidget* closeDisc_ = nullptr;
};

}  // namespace app
