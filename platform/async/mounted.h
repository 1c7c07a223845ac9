#pragma once
// "Still mounted" test for widgets and other QObjects that await: take a guard before the first
// co_await and check it after every one.
//
//   pobi::Mounted mounted(this);
//   auto rows = co_await repo.load();
//   if (!mounted) co_return;   // the widget was destroyed while we waited

#include <QObject>
#include <QPointer>

namespace pobi {

class Mounted {
public:
    explicit Mounted(const QObject* object) : object_(object) {}
    [[nodiscard]] bool isMounted() const { return !object_.isNull(); }
    explicit operator bool() const { return isMounted(); }

private:
    QPointer<const QObject> object_;
};

} // namespace pobi
