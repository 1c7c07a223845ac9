/*
 * Tells assistive tools what a widget is, what state it is in and what it is called. The setters
 * store role, selected and checked as dynamic properties; the factory builds a KitAccessible for a
 * widget with a role, and that reads the states back when asked. The state setters also send a
 * change event, since a property alone tells no screen reader. Names and tooltips are held by a
 * child object that says them again when the language changes.
 */
#include "app/core/ui/text/accessibility.h"

#include "app/core/i18n/ui_texts.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QWidget>

namespace app {

namespace {

const char* kRole = "pobiAccessibleRole";
const char* kSelected = "pobiAccessibleSelected";
const char* kChecked = "pobiAccessibleChecked";

class KitAccessible : public QAccessibleWidget {
 public:
  KitAccessible(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {
    // Only a view that has the signal: asking for one it lacks makes Qt warn at run time.
    if (role == QAccessible::Button && w->metaObject()->indexOfSignal("clicked()") >= 0)
      addControllingSignal(QStringLiteral("clicked()"));
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    // An unset property and a false one differ: unset leaves the base state as it is, false makes
    // the widget selectable but not selected. Checked works the same way.
    const QVariant sel = widget()->property(kSelected);
    if (sel.isValid()) {
      s.selectable = true;
      s.selected = sel.toBool();
    }
    const QVariant chk = widget()->property(kChecked);
    if (chk.isValid()) {
      s.checkable = true;
      s.checked = chk.toBool();
    }
    if (widget()->focusPolicy() != Qt::NoFocus) s.focusable = true;
    return s;
  }
  QStringList actionNames() const override {
    if (role() == QAccessible::Button) return {pressAction()};
    return QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    // Called by name, so the widget needs an invokable `activate`; without one the call fails and
    // nothing is pressed.
    if (name == pressAction()) QMetaObject::invokeMethod(widget(), "activate", Qt::DirectConnection);
  }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
  auto* w = qobject_cast<QWidget*>(object);
  if (!w) return nullptr;
  const QVariant role = w->property(kRole);
  // Null lets Qt go on to its other factories, so widgets without a role keep their usual
  // interface.
  if (!role.isValid()) return nullptr;
  return new KitAccessible(w, QAccessible::Role(role.toInt()));
}

void ensureFactory() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(factory);
}

}  // namespace

void setAccessibleRole(QWidget* w, QAccessible::Role role) {
  ensureFactory();
  w->setProperty(kRole, int(role));
}

void setAccessibleSelected(QWidget* w, bool selected) {
  const QVariant old = w->property(kSelected);
  w->setProperty(kSelected, selected);
  // The first call is announced even for false, because the widget has just become selectable;
  // repeating the same value is not.
  if (old.isValid() && old.toBool() == selected) return;
  QAccessible::State changed;
  // The event carries which states changed, not their new values, so the bit is set for a
  // deselection too.
  changed.selected = true;
  QAccessibleStateChangeEvent ev(w, changed);
  QAccessible::updateAccessibility(&ev);
}

void setAccessibleChecked(QWidget* w, bool checked) {
  w->setProperty(kChecked, checked);
  QAccessible::State changed;
  changed.checked = true;
  QAccessibleStateChangeEvent ev(w, changed);
  QAccessible::updateAccessibility(&ev);
}

void setLiveRegion(QWidget* w) {
  w->setProperty("pobiLiveRegion", true);
  w->setAccessibleDescription(QStringLiteral("live"));
}

void announce(QWidget* w) {
  QAccessibleEvent ev(w, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&ev);
}

namespace {

// Says a view's name (and tooltip) in the words of the language shown, again at each change.
class NameInWords : public QObject {
 public:
  NameInWords(QWidget* w, UiWords words, bool name, bool tip)
      : QObject(w), view_(w), words_(std::move(words)), name_(name), tip_(tip) {
    setObjectName(name ? QStringLiteral("name-in-words") : QStringLiteral("tip-in-words"));
    say();
    w->installEventFilter(this);
  }
  void say() {
    const QString text = words_ ? words_(uiTexts(view_)) : QString();
    if (name_) view_->setAccessibleName(text);
    if (tip_) view_->setToolTip(text);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == view_ && e->type() == QEvent::LanguageChange) say();
    return false;
  }

 private:
  QWidget* view_;
  UiWords words_;
  bool name_;
  bool tip_;
};

void sayWith(QWidget* w, UiWords words, bool name, bool tip) {
  if (!w) return;
  // One at a time: naming a view again replaces how it was named.
  const QString kind = name ? QStringLiteral("name-in-words") : QStringLiteral("tip-in-words");
  // Deleted at once, not later, so the old holder's filter cannot put the former words back at a
  // language change. Names and tips have different kinds, so setting one does not remove the
  // other's holder.
  for (QObject* old : w->findChildren<QObject*>(kind, Qt::FindDirectChildrenOnly)) delete old;
  new NameInWords(w, std::move(words), name, tip);
}

}  // namespace

void nameWith(QWidget* w, UiWords words, bool tip) { sayWith(w, std::move(words), true, tip); }

void tipWith(QWidget* w, UiWords words) { sayWith(w, std::move(words), false, true); }

}  // namespace app
