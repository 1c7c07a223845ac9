#pragma once
// The messages that mention the reader and have not been seen yet, oldest push first; it feeds the
// jump-to-mention button of one open conversation.
#include <QSet>
#include <QString>
#include <QStringList>

namespace app {

class MentionStack {
 public:
  // An id already held keeps its earlier place.
  void push(const QString& id) {
    if (!ids_.contains(id)) ids_.append(id);
  }
  void remove(const QString& id) { ids_.removeAll(id); }
  [[nodiscard]] QStringList ids() const { return ids_; }
  [[nodiscard]] bool isEmpty() const { return ids_.isEmpty(); }
  void retainNotHidden(const QSet<QString>& hidden) {
    ids_.removeIf([&](const QString& id) { return hidden.contains(id); });
  }

 private:
  QStringList ids_;
};

}  // namespace app
