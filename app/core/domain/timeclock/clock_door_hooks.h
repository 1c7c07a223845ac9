#pragma once
// What the clock's doors (the clock-in requirement, the clock-out guard, the clocked-in-elsewhere
// and skip-location questions) need from features that stand beside the time clock: the app's
// notice, confirmation and menu sheets, the open work of the day (tasks, flats, jobs) and the
// organisation switch. The questions go to the app's sheets; each owner of open work and of the
// switch puts its own in place, until then no open work is known and switching is not available.
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QObject;

namespace app {

struct DoorConfirm {
  QString title;
  QString body;
  QString confirmLabel;
  QString cancelLabel;
  bool danger = false;
  QString glyph;  // a glyph name of the icon set, empty for none
};

struct DoorMenuEntry {
  QString key;    // the row's view key
  QString value;  // what choosing the row answers
  QString label;
  std::optional<QString> line;
  QString glyph;
};

struct ClockDoorHooks {
  using Notice = std::function<QCoro::Task<void>(QObject* context, QString title, QString body)>;
  // True only when the confirm button was used.
  using Confirm = std::function<QCoro::Task<bool>(QObject* context, DoorConfirm ask)>;
  // The chosen entry's value; none when dismissed.
  using Menu =
      std::function<QCoro::Task<std::optional<QString>>(QObject* context, QString title, QList<DoorMenuEntry> entries)>;
  Notice notice;
  Confirm confirm;
  Menu menu;

  // The titles of the member's mandatory tasks that block a clock-out on the day, read afresh (on a
  // failed read, from the list held before, else none), earliest due first.
  std::function<QCoro::Task<QStringList>(pobi::ProviderContainer&, QDate day, QString zone, QString memberId)>
      blockingTasks;
  // The names of the member's flats and maintenance jobs of the day that are not finished. A failed
  // read fails: the guard then lets the clock-out through.
  std::function<QCoro::Task<QStringList>(pobi::ProviderContainer&, QDate day)> unfinishedFlats;
  std::function<QCoro::Task<QStringList>(pobi::ProviderContainer&, QDate day)> unfinishedJobs;

  // Flushes the device queues and restarts the session in the organisation.
  std::function<QCoro::Task<void>(pobi::ProviderContainer&, QString orgId)> switchOrg;

  // The one set for the run, with the interim answers in every slot nobody filled.
  static ClockDoorHooks& instance();
  // Back to the interim answers (tests).
  static void reset();
  // The app's sheets, which ask the questions from the start and again after every reset (the
  // widgets above put them in place as the program loads).
  static void setSheets(Notice notice, Confirm confirm, Menu menu);
};

}  // namespace app
