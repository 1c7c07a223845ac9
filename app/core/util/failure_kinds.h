#pragma once
// The app's own small failures that failureReason knows by kind. They live here, not in their
// features, so the one mapping from failure to sentence needs no feature headers.
#include <QByteArray>
#include <QString>

#include <exception>

namespace app {

// A task's status update matched no row: someone else removed or moved it first.
class TaskNotMoved : public std::exception {
 public:
  [[nodiscard]] const char* what() const noexcept override { return "The task did not change."; }
};

// A refusal of the member-administration server function: the server's code ("not_your_account")
// or its sentence.
class PeopleException : public std::exception {
 public:
  explicit PeopleException(QString text) : text(std::move(text)), utf8_(this->text.toUtf8()) {}
  [[nodiscard]] const char* what() const noexcept override { return utf8_.constData(); }

  QString text;

 private:
  QByteArray utf8_;
};

}  // namespace app
