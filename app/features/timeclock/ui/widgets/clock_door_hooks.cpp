/*
 * Supplies the default ClockDoorHooks: QMessageBox versions of the notice, the confirmation and
 * the menu, functions that answer with empty lists, and an organisation switch that throws.
 * instance hands out one shared set by reference, so single hooks can be replaced in place, and
 * reset restores the defaults. The box functions open their box, wait for finished and take any
 * answer from shared state, not from the box, which deletes itself on closing.
 */
#include "app/features/timeclock/ui/widgets/clock_door_hooks.h"

#include <QCoroSignal>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <memory>
#include <stdexcept>

namespace app {

namespace {

// A window-modal box that does not block the event loop; deleted when it closes.
QMessageBox* openBox(QWidget* context, const QString& title, const QString& body) {
  auto* box = new QMessageBox(context ? context->window() : nullptr);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowTitle(title);
  // macOS ignores the window title of a message box, so the main text carries the title too.
  box->setText(title);
  box->setInformativeText(body);
  box->setWindowModality(Qt::WindowModal);
  return box;
}

QCoro::Task<void> plainNotice(QWidget* context, QString title, QString body) {
  QPointer<QMessageBox> box = openBox(context, title, body);
  box->setStandardButtons(QMessageBox::Ok);
  box->open();
  co_await qCoro(box.data(), &QMessageBox::finished);
}

QCoro::Task<bool> plainConfirm(QWidget* context, DoorConfirm ask) {
  QPointer<QMessageBox> box = openBox(context, ask.title, ask.body);
  QPushButton* yes = box->addButton(ask.confirmLabel, ask.danger ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
  box->addButton(ask.cancelLabel, QMessageBox::RejectRole);
  // Starts as false and changes only on a button click, so cancelling or closing the box answers
  // false. The shared pointer keeps the flag alive after the box is gone.
  auto confirmed = std::make_shared<bool>(false);
  QObject::connect(box.data(), &QMessageBox::buttonClicked, box.data(),
                   [confirmed, yes](QAbstractButton* b) { *confirmed = b == yes; });
  box->open();
  co_await qCoro(box.data(), &QMessageBox::finished);
  co_return *confirmed;
}

QCoro::Task<std::optional<QString>> plainMenu(QWidget* context, QString title, QList<DoorMenuEntry> entries) {
  QPointer<QMessageBox> box = openBox(context, title, QString());
  // Values are looked up by button and not by label, so two entries with the same label still give
  // their own values.
  auto values = std::make_shared<QHash<QAbstractButton*, QString>>();
  for (const DoorMenuEntry& e : entries) {
    QPushButton* b = box->addButton(e.label, QMessageBox::ActionRole);
    b->setObjectName(e.key);
    if (e.line) b->setToolTip(*e.line);
    values->insert(b, e.value);
  }
  box->addButton(QMessageBox::Cancel);
  auto chosen = std::make_shared<std::optional<QString>>();
  QObject::connect(box.data(), &QMessageBox::buttonClicked, box.data(), [values, chosen](QAbstractButton* b) {
    // The cancel button is not in the map, so it leaves chosen empty, just as closing the box
    // does.
    if (auto it = values->constFind(b); it != values->constEnd()) *chosen = *it;
  });
  box->open();
  co_await qCoro(box.data(), &QMessageBox::finished);
  co_return *chosen;
}

QCoro::Task<QStringList> nothingOpen(pobi::ProviderContainer&, QDate) { co_return QStringList{}; }
QCoro::Task<QStringList> noTasks(pobi::ProviderContainer&, QDate, QString, QString) { co_return QStringList{}; }
QCoro::Task<void> noSwitch(pobi::ProviderContainer&, QString) {
  throw std::runtime_error("Switching organisation is not available yet.");
  // Not reached, but it makes this function a coroutine: the exception is stored in the task and
  // thrown at the co_await, not at the call.
  co_return;
}

ClockDoorHooks interim() {
  // Filled by position, so the order has to follow the fields of ClockDoorHooks.
  return ClockDoorHooks{plainNotice, plainConfirm, plainMenu, noTasks, nothingOpen, nothingOpen, noSwitch};
}

ClockDoorHooks& hooks() {
  static ClockDoorHooks h = interim();
  return h;
}

}  // namespace

ClockDoorHooks& ClockDoorHooks::instance() { return hooks(); }

// Assigns into the same object, so references taken earlier from instance stay valid and see the
// defaults again.
void ClockDoorHooks::reset() { hooks() = interim(); }

}  // namespace app
