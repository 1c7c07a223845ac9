/*
 * Builds the text that what() returns for the exceptions defined here, in the form TypeName(field:
 * value, ...). The constructors move their arguments into the public members and then format those
 * members once, so changing a member later leaves the text as it was. Absent optional values and
 * JSON nulls both print as null.
 */
#include "platform/backend/errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pobi {

namespace {

QString errorsOptText(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }

// Strings print bare and containers as compact JSON; numbers and booleans reach the last line, so
// 5 gives 5. Undefined is caught together with null because its variant would print as an empty
// text.
QString errorsJsonText(const QJsonValue& v) {
  if (v.isNull() || v.isUndefined()) return QStringLiteral("null");
  if (v.isString()) return v.toString();
  if (v.isObject()) return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
  if (v.isArray()) return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
  return v.toVariant().toString();
}

}  // namespace

PostgrestException::PostgrestException(QString message_, std::optional<QString> code_, QJsonValue details_,
                                       QJsonValue hint_, int httpStatus_)
    : message(std::move(message_)),
      code(std::move(code_)),
      details(std::move(details_)),
      hint(std::move(hint_)),
      httpStatus(httpStatus_) {
  // One arg() call with all four values fills the places in a single pass, so a %1 inside a server
  // message is not replaced again. httpStatus stays out of the text.
  setText(QStringLiteral("PostgrestException(message: %1, code: %2, details: %3, hint: %4)")
              .arg(message, errorsOptText(code), errorsJsonText(details), errorsJsonText(hint)));
}

AuthException::AuthException(QString message_, std::optional<QString> statusCode_, std::optional<QString> code_)
    : AuthException(QStringLiteral("AuthException"), std::move(message_), std::move(statusCode_),
                    std::move(code_)) {}

// Subclasses pass their own name here, since the text is fixed while the base is being built.
AuthException::AuthException(const QString& typeName, QString message_, std::optional<QString> statusCode_,
                             std::optional<QString> code_)
    : message(std::move(message_)), statusCode(std::move(statusCode_)), code(std::move(code_)) {
  setText(QStringLiteral("%1(message: %2, statusCode: %3, code: %4)")
              .arg(typeName, message, errorsOptText(statusCode), errorsOptText(code)));
}

AuthWeakPasswordException::AuthWeakPasswordException(QString message_, std::optional<QString> statusCode_,
                                                     QStringList reasons_)
    : AuthException(QStringLiteral("AuthWeakPasswordException"), std::move(message_), std::move(statusCode_),
                    QStringLiteral("weak_password")),
      reasons(std::move(reasons_)) {}

// There is no service code here, so the text ends in "code: null)" and the case is told by its
// type.
AuthSessionMissingException::AuthSessionMissingException()
    : AuthException(QStringLiteral("AuthSessionMissingException"), QStringLiteral("Auth session missing!"),
                    QStringLiteral("400"), std::nullopt) {}

StorageException::StorageException(QString message_, std::optional<QString> statusCode_,
                                   std::optional<QString> error_)
    : message(std::move(message_)), statusCode(std::move(statusCode_)), error(std::move(error_)) {
  setText(QStringLiteral("StorageException(message: %1, statusCode: %2, error: %3)")
              .arg(message, errorsOptText(statusCode), errorsOptText(error)));
}

FunctionException::FunctionException(int status_, QJsonValue details_, QString reasonPhrase_)
    : status(status_), details(std::move(details_)), reasonPhrase(std::move(reasonPhrase_)) {
  // An empty reason phrase prints as null, like an absent value.
  setText(QStringLiteral("FunctionException(status: %1, details: %2, reasonPhrase: %3)")
              .arg(QString::number(status), errorsJsonText(details),
                   reasonPhrase.isEmpty() ? QStringLiteral("null") : reasonPhrase));
}

}  // namespace pobi
