/*
 * Builds REST queries step by step and runs them over the shared HttpTransport. The chained calls
 * only record method, parameters, body and preferences in the query object; buildRequest turns
 * them into a URL and headers, and run adds the bearer, sends, and either throws
 * PostgrestException or parses the answer. The awaiting methods differ in the media type they ask
 * for and in how they judge the number of rows. Values pass through the encoders at the top, whose
 * quoting depends on whether a list, an array literal or a single operand is written.
 */
#include "platform/backend/postgrest.h"

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QSet>

#include "platform/backend/errors.h"
#include "platform/backend/instant.h"

namespace pobi {

namespace {

// Turns a variant that holds a JSON type into the plain variant for it, so the type checks in the
// encoders need to know only one form of list, map and scalar.
QVariant restUnwrapJson(const QVariant& value) {
  if (value.metaType() == QMetaType::fromType<QJsonValue>()) return value.value<QJsonValue>().toVariant();
  if (value.metaType() == QMetaType::fromType<QJsonArray>()) return value.value<QJsonArray>().toVariantList();
  if (value.metaType() == QMetaType::fromType<QJsonObject>()) return value.value<QJsonObject>().toVariantMap();
  return value;
}

// Works in tandem with encodeFilterValue, which sends lists and maps here; these become JSON
// arrays and objects and return at once, so the two do not call each other endlessly. Only scalars
// reach the last line.
QString restJsonText(const QVariant& value) {
  const QJsonValue json = QJsonValue::fromVariant(value);
  if (json.isObject()) return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
  if (json.isArray()) return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
  return encodeFilterValue(value);
}

// Array literal of the database: {a,b,"c d"}.
QString restArrayLiteral(const QVariantList& values) {
  QStringList parts;
  for (const auto& v : values) {
    const QString text = encodeFilterValue(v);
    static const QString special = QStringLiteral(",{}\"\\ ()");
    // An empty text has to be quoted, or the element would vanish between the commas. The list
    // "a", "c d" and an empty text becomes {a,"c d",""}.
    bool quote = text.isEmpty();
    for (const QChar c : text) quote = quote || special.contains(c);
    // A null element stays the bare word null; in quotes it would be a text.
    if (quote && !(v.isNull() || !v.isValid())) {
      QString escaped = text;
      // Backslashes are doubled first. In the other order the ones just added in front of quotes
      // would be doubled too.
      escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
      parts << QLatin1Char('"') + escaped + QLatin1Char('"');
    } else {
      parts << text;
    }
  }
  return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

// Picks the operand form by type: lists become an array literal, maps become JSON, and the rest is
// encoded as a scalar. A ready-made text such as "[1,5)" therefore goes through unchanged.
QString restRangeOperand(const QVariant& raw) {
  const QVariant value = restUnwrapJson(raw);
  if (value.metaType() == QMetaType::fromType<QStringList>()) {
    QVariantList list;
    for (const auto& s : value.toStringList()) list << s;
    return restArrayLiteral(list);
  }
  if (value.metaType() == QMetaType::fromType<QVariantList>()) return restArrayLiteral(value.toList());
  if (value.metaType() == QMetaType::fromType<QVariantMap>() ||
      value.metaType() == QMetaType::fromType<QVariantHash>()) {
    return restJsonText(value);
  }
  return encodeFilterValue(value);
}

QByteArray restPercent(const QString& text) {
  // Keep the characters that the filter grammar uses readable; everything else is escaped,
  // "+" included (a bare plus would read as a space).
  return QUrl::toPercentEncoding(text, QByteArrayLiteral(",():*!"));
}

QJsonValue restParseJson(const QByteArray& body) {
  if (body.trimmed().isEmpty()) return QJsonValue::Null;
  QJsonParseError error{};
  // QJsonDocument takes only an object or array at the top level, so the body is wrapped in
  // brackets and the first element taken out: 42 is parsed as [42] and yields 42. What does not
  // parse is returned as text.
  const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &error);
  if (error.error != QJsonParseError::NoError || !doc.isArray()) return QJsonValue(QString::fromUtf8(body));
  return doc.array().at(0);
}

// Maps a refused request to an exception. A JSON object with a message or a code supplies the
// fields; any other body becomes the message itself, with the HTTP status as the code.
[[noreturn]] void restThrowFailure(const HttpResponse& response) {
  const QJsonValue parsed = restParseJson(response.body);
  if (parsed.isObject()) {
    const QJsonObject o = parsed.toObject();
    if (o.contains(QLatin1String("message")) || o.contains(QLatin1String("code"))) {
      std::optional<QString> code;
      // The code may come as text or as a number; both end as text, and any other type leaves it
      // unset.
      const QJsonValue c = o.value(QLatin1String("code"));
      if (c.isString()) code = c.toString();
      else if (c.isDouble()) code = QString::number(c.toInteger());
      throw PostgrestException(o.value(QLatin1String("message")).toString(), code, o.value(QLatin1String("details")),
                               o.value(QLatin1String("hint")), response.status);
    }
  }
  QString message = QString::fromUtf8(response.body).trimmed();
  // An empty body, as a HEAD request gets, leaves only the reason phrase to report.
  if (message.isEmpty()) message = QString::fromUtf8(response.reasonPhrase);
  throw PostgrestException(message, QString::number(response.status), QJsonValue::Null, QJsonValue::Null,
                           response.status);
}

// Raises the row-count error on the client side, with a fixed 406 as status even though the
// request itself was answered successfully.
[[noreturn]] void restThrowNotOne(qsizetype rows) {
  throw PostgrestException(QStringLiteral("JSON object requested, multiple (or no) rows returned"),
                           QStringLiteral("PGRST116"),
                           QStringLiteral("The result contains %1 rows").arg(rows), QJsonValue::Null, 406);
}

// Reads the total behind the last slash: "0-24/573" gives 573. A total of "*" is not a number and
// yields nothing, as does a missing header.
std::optional<qint64> restCountFrom(const HttpResponse& response) {
  const auto range = response.header("Content-Range");
  if (!range) return std::nullopt;
  const int slash = range->lastIndexOf('/');
  if (slash < 0) return std::nullopt;
  bool ok = false;
  const qint64 total = range->mid(slash + 1).trimmed().toLongLong(&ok);
  return ok ? std::optional<qint64>(total) : std::nullopt;
}

QString restCountName(CountOption option) {
  switch (option) {
    case CountOption::planned: return QStringLiteral("planned");
    case CountOption::estimated: return QStringLiteral("estimated");
    case CountOption::exact: break;
  }
  return QStringLiteral("exact");
}

}  // namespace

// Gives the text of one value as an operand, without any quoting; callers that place it inside a
// list add that themselves. The null test comes first, so the type checks below see a real value.
QString encodeFilterValue(const QVariant& raw) {
  const QVariant value = restUnwrapJson(raw);
  if (!value.isValid() || value.isNull()) return QStringLiteral("null");
  if (value.metaType() == QMetaType::fromType<bool>()) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  if (value.metaType() == QMetaType::fromType<Instant>()) return value.value<Instant>().toString();
  if (value.metaType() == QMetaType::fromType<QDate>()) return value.toDate().toString(Qt::ISODate);
  // Goes through Instant so that a local time is converted to UTC and written in the same
  // six-digit form as an Instant. The source has only milliseconds, so the last three digits are
  // 0.
  if (value.metaType() == QMetaType::fromType<QDateTime>()) return Instant::fromDateTime(value.toDateTime()).toString();
  if (value.metaType() == QMetaType::fromType<double>() || value.metaType() == QMetaType::fromType<float>()) {
    // Shortest form that reads back as the same double, so 0.1 is sent as 0.1 and not with a tail
    // of rounding digits.
    return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
  }
  if (value.metaType() == QMetaType::fromType<QVariantList>() ||
      value.metaType() == QMetaType::fromType<QVariantMap>()) {
    return restJsonText(value);
  }
  return value.toString();
}

// Builds the operand of an "in" filter: the values a and "b,c" become (a,"b,c"), so the inner
// comma does not split the second value.
QString encodeFilterList(const QVariantList& values) {
  QStringList parts;
  for (const auto& v : values) {
    const QString text = encodeFilterValue(v);
    // The colon is in this set, so an Instant in a list is sent in quotes. The set differs from
    // the one for array literals, which has braces and no colon.
    static const QString reserved = QStringLiteral(",()\"\\:");
    bool quote = false;
    for (const QChar c : text) quote = quote || reserved.contains(c) || c.isSpace();
    if (quote) {
      QString escaped = text;
      escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
      parts << QLatin1Char('"') + escaped + QLatin1Char('"');
    } else {
      parts << text;
    }
  }
  return QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

PostgrestQuery::PostgrestQuery(std::shared_ptr<const RestContext> context, QString path)
    : context_(std::move(context)), path_(std::move(path)) {}

// For keys that may occur once, such as select and limit: a second call replaces the value and
// keeps its place in the query.
void PostgrestQuery::setParam(const QString& key, const QString& value) {
  for (auto& p : params_) {
    if (p.first == key) {
      p.second = value;
      return;
    }
  }
  params_.append({key, value});
}

// Adds without looking for the key, so two filters on one column, such as gte and lt for a span,
// both stay in the query.
void PostgrestQuery::appendParam(const QString& key, const QString& value) { params_.append({key, value}); }

PostgrestQuery& PostgrestQuery::select(const QString& columns) {
  // Drop white space outside quoted names, as the hosted libraries do.
  QString cleaned;
  // Toggled at each double quote, so a space inside a quoted column name is kept while line breaks
  // and indentation between columns are dropped.
  bool quoted = false;
  for (const QChar c : columns) {
    if (c.isSpace() && !quoted) continue;
    if (c == QLatin1Char('"')) quoted = !quoted;
    cleaned += c;
  }
  setParam(QStringLiteral("select"), cleaned);
  // Takes effect only if the write was already recorded. Called before insert, update, upsert or
  // remove, select names the columns but leaves the preference at return=minimal.
  if (isWrite_) returnRows_ = true;
  return *this;
}

// Stores the JSON body and marks the query as a write, which later brings in the return
// preference. An array is a bulk write; anything else is serialised as one object.
void PostgrestQuery::setWriteBody(const QJsonValue& values) {
  isWrite_ = true;
  if (values.isArray()) {
    const QJsonArray rows = values.toArray();
    body_ = QJsonDocument(rows).toJson(QJsonDocument::Compact);
    // Rows with different keys need the union named, or the server refuses the bulk write.
    QStringList columns;
    QSet<QString> seen;
    bool differ = false;
    // QJsonObject returns its keys sorted, so comparing the lists compares the key sets, whatever
    // order the rows were filled in.
    QStringList firstKeys = rows.isEmpty() ? QStringList() : rows.first().toObject().keys();
    for (const auto& row : rows) {
      const QStringList keys = row.toObject().keys();
      if (keys != firstKeys) differ = true;
      for (const auto& k : keys) {
        if (!seen.contains(k)) {
          seen.insert(k);
          columns << k;
        }
      }
    }
    // For rows {a} and {a,b} the parameter becomes columns="a","b". Rows with equal keys go
    // without it.
    if (differ) {
      QStringList quotedColumns;
      for (const auto& c : columns) quotedColumns << QLatin1Char('"') + c + QLatin1Char('"');
      setParam(QStringLiteral("columns"), quotedColumns.join(QLatin1Char(',')));
    }
  } else {
    body_ = QJsonDocument(values.toObject()).toJson(QJsonDocument::Compact);
  }
}

PostgrestQuery& PostgrestQuery::insert(const QJsonValue& values, bool defaultToNull) {
  method_ = "POST";
  setWriteBody(values);
  // Sent later as missing=default, which asks the server to fill absent columns with their default
  // instead of null.
  missingDefault_ = !defaultToNull;
  return *this;
}

PostgrestQuery& PostgrestQuery::upsert(const QJsonValue& values, const UpsertOptions& options) {
  method_ = "POST";
  setWriteBody(values);
  resolution_ = options.ignoreDuplicates ? QStringLiteral("resolution=ignore-duplicates")
                                         : QStringLiteral("resolution=merge-duplicates");
  // Names the columns that decide whether a row is a duplicate; without them the server uses the
  // primary key.
  if (!options.onConflict.isEmpty()) setParam(QStringLiteral("on_conflict"), options.onConflict);
  missingDefault_ = !options.defaultToNull;
  return *this;
}

PostgrestQuery& PostgrestQuery::update(const QJsonObject& values) {
  method_ = "PATCH";
  setWriteBody(values);
  return *this;
}

// Drops a body left by an earlier call but keeps the parameters, so filters added before still
// apply to the delete.
PostgrestQuery& PostgrestQuery::remove() {
  method_ = "DELETE";
  isWrite_ = true;
  body_.clear();
  return *this;
}

// Every filter method ends here. A column id with operator eq and value 5 becomes the parameter
// id=eq.5.
PostgrestQuery& PostgrestQuery::addFilter(const QString& column, const QString& op, const QString& operand) {
  appendParam(column, op + QLatin1Char('.') + operand);
  return *this;
}

PostgrestQuery& PostgrestQuery::eq(const QString& c, const QVariant& v) { return addFilter(c, "eq", encodeFilterValue(v)); }
PostgrestQuery& PostgrestQuery::neq(const QString& c, const QVariant& v) { return addFilter(c, "neq", encodeFilterValue(v)); }
PostgrestQuery& PostgrestQuery::gt(const QString& c, const QVariant& v) { return addFilter(c, "gt", encodeFilterValue(v)); }
PostgrestQuery& PostgrestQuery::gte(const QString& c, const QVariant& v) { return addFilter(c, "gte", encodeFilterValue(v)); }
PostgrestQuery& PostgrestQuery::lt(const QString& c, const QVariant& v) { return addFilter(c, "lt", encodeFilterValue(v)); }
PostgrestQuery& PostgrestQuery::lte(const QString& c, const QVariant& v) { return addFilter(c, "lte", encodeFilterValue(v)); }
// The pattern is passed on with its wildcards as given. On the wire "*" stays readable and "%" is
// escaped by restPercent.
PostgrestQuery& PostgrestQuery::like(const QString& c, const QString& p) { return addFilter(c, "like", p); }
PostgrestQuery& PostgrestQuery::ilike(const QString& c, const QString& p) { return addFilter(c, "ilike", p); }
PostgrestQuery& PostgrestQuery::is(const QString& c, const QVariant& v) { return addFilter(c, "is", encodeFilterValue(v)); }
PostgrestQuery& PostgrestQuery::in(const QString& c, const QVariantList& v) { return addFilter(c, "in", encodeFilterList(v)); }
PostgrestQuery& PostgrestQuery::in(const QString& c, const QStringList& v) {
  QVariantList list;
  for (const auto& s : v) list << s;
  return in(c, list);
}
PostgrestQuery& PostgrestQuery::contains(const QString& c, const QVariant& v) { return addFilter(c, "cs", restRangeOperand(v)); }
PostgrestQuery& PostgrestQuery::containedBy(const QString& c, const QVariant& v) { return addFilter(c, "cd", restRangeOperand(v)); }
PostgrestQuery& PostgrestQuery::overlaps(const QString& c, const QVariant& v) { return addFilter(c, "ov", restRangeOperand(v)); }

// The caller writes the conditions in filter grammar, for example "a.eq.1,b.eq.2", and does any
// quoting inside them; only the outer parentheses are added. Several calls give several groups,
// since the key is appended and not replaced.
PostgrestQuery& PostgrestQuery::or_(const QString& filters, const QString& referencedTable) {
  const QString key = referencedTable.isEmpty() ? QStringLiteral("or") : referencedTable + QStringLiteral(".or");
  appendParam(key, QLatin1Char('(') + filters + QLatin1Char(')'));
  return *this;
}

PostgrestQuery& PostgrestQuery::not_(const QString& c, const QString& op, const QVariant& v) {
  const QVariant value = restUnwrapJson(v);
  const bool isList = value.metaType() == QMetaType::fromType<QVariantList>() ||
                      value.metaType() == QMetaType::fromType<QStringList>();
  QString operand;
  // The operand must match the operator: "in" takes a list in parentheses, while another operator
  // with a list, such as cs, takes an array literal in braces. A list 1, 2 is thus (1,2) or {1,2}.
  if (op == QLatin1String("in") && isList) {
    QVariantList list;
    for (const auto& e : value.toList()) list << e;
    operand = encodeFilterList(list);
  } else if (isList || value.metaType() == QMetaType::fromType<QVariantMap>()) {
    operand = restRangeOperand(value);
  } else {
    operand = encodeFilterValue(value);
  }
  return addFilter(c, QStringLiteral("not.") + op, operand);
}

// The operator goes out unchecked and the value is encoded as a single one. A QVariantList becomes
// JSON text here, not the parenthesised form that in builds.
PostgrestQuery& PostgrestQuery::filter(const QString& c, const QString& op, const QVariant& v) {
  return addFilter(c, op, encodeFilterValue(v));
}

// Adds one eq filter per entry, in the map's key order; parameters on different columns combine as
// "and".
PostgrestQuery& PostgrestQuery::match(const QVariantMap& columnValues) {
  for (auto it = columnValues.begin(); it != columnValues.end(); ++it) eq(it.key(), it.value());
  return *this;
}

// Repeated calls extend one parameter, and the earlier call is the stronger sort key: ordering by
// a, then by b descending, gives order=a.asc,b.desc.
PostgrestQuery& PostgrestQuery::order(const QString& column, const OrderOptions& options) {
  const QString key = options.referencedTable.isEmpty() ? QStringLiteral("order")
                                                         : options.referencedTable + QStringLiteral(".order");
  QString term = column + (options.ascending ? QStringLiteral(".asc") : QStringLiteral(".desc"));
  // Left unset, nothing is added and the server's own placement of nulls applies.
  if (options.nullsFirst) term += *options.nullsFirst ? QStringLiteral(".nullsfirst") : QStringLiteral(".nullslast");
  for (auto& p : params_) {
    if (p.first == key) {
      p.second += QLatin1Char(',') + term;
      return *this;
    }
  }
  params_.append({key, term});
  return *this;
}

PostgrestQuery& PostgrestQuery::limit(qint64 count, const QString& referencedTable) {
  setParam(referencedTable.isEmpty() ? QStringLiteral("limit") : referencedTable + QStringLiteral(".limit"),
           QString::number(count));
  return *this;
}

// Both ends are included: 0 to 9 gives offset 0 and limit 10. It writes the same limit parameter
// as limit(), so the later of the two calls decides the page size.
PostgrestQuery& PostgrestQuery::range(qint64 from, qint64 to, const QString& referencedTable) {
  const QString prefix = referencedTable.isEmpty() ? QString() : referencedTable + QLatin1Char('.');
  setParam(prefix + QStringLiteral("offset"), QString::number(from));
  setParam(prefix + QStringLiteral("limit"), QString::number(to - from + 1));
  return *this;
}

PostgrestQuery& PostgrestQuery::count(CountOption option) {
  count_ = option;
  return *this;
}

// Overwrites the method, as insert, upsert, update and remove do, so the last of these calls
// decides what is sent.
PostgrestQuery& PostgrestQuery::head() {
  method_ = "HEAD";
  return *this;
}

HttpRequest PostgrestQuery::buildRequest() const {
  HttpRequest request;
  request.method = method_;
  QByteArray url = context_->restUrl.toEncoded();
  // Exactly one slash must separate root and path, whether or not the configured root ends in one.
  // Slashes inside the path, as in rpc/name, are kept.
  if (!url.endsWith('/')) url += '/';
  url += QUrl::toPercentEncoding(path_, "/");
  if (!params_.isEmpty()) {
    QByteArray query;
    for (const auto& [key, value] : params_) {
      if (!query.isEmpty()) query += '&';
      // Key and value are escaped separately, so an "&" or "=" inside a value cannot end the
      // parameter.
      query += restPercent(key) + '=' + restPercent(value);
    }
    url += '?' + query;
  }
  // The bytes are already percent-encoded; strict mode takes them as they are instead of trying to
  // repair them.
  request.url = QUrl::fromEncoded(url, QUrl::StrictMode);
  request.setHeader("apikey", context_->apiKey);
  request.setHeader("Accept", "application/json");
  if (!body_.isEmpty() || method_ == "POST" || method_ == "PATCH") {
    request.setHeader("Content-Type", "application/json");
    // POST and PATCH do not go out empty: a missing body is replaced by an empty JSON object to
    // match the content type.
    request.body = body_.isEmpty() && method_ != "DELETE" ? QByteArray("{}") : body_;
  }
  // The preferences are joined into one header because setHeader replaces an earlier value. An
  // upsert with select and an exact count sends
  // resolution=merge-duplicates,return=representation,count=exact.
  QStringList prefer;
  if (!resolution_.isEmpty()) prefer << resolution_;
  if (isWrite_) prefer << (returnRows_ ? QStringLiteral("return=representation") : QStringLiteral("return=minimal"));
  if (count_) prefer << QStringLiteral("count=") + restCountName(*count_);
  if (missingDefault_) prefer << QStringLiteral("missing=default");
  if (!prefer.isEmpty()) request.setHeader("Prefer", prefer.join(QLatin1Char(',')).toUtf8());
  return request;
}

// Takes the query by value: the coroutine then works on its own copy across both awaits, even if
// the builder it came from was a temporary.
QCoro::Task<PostgrestResponse> PostgrestQuery::run(PostgrestQuery query, Accept accept) {
  HttpRequest request = query.buildRequest();
  if (accept == Accept::object) request.setHeader("Accept", "application/vnd.pgrst.object+json");
  // Plain statements around co_await: g++ 12 frees temporaries of a ?: that holds one too early.
  QString bearer = QString::fromUtf8(query.context_->apiKey);
  // Without a bearer source the API key itself serves as the bearer.
  if (query.context_->bearer) {
    // The local copy keeps the callable and its captures alive until the task it started has
    // finished.
    auto fetchBearer = query.context_->bearer;
    bearer = co_await fetchBearer();
  }
  request.setHeader("Authorization", "Bearer " + bearer.toUtf8());
  const HttpResponse response = co_await query.context_->transport->send(std::move(request));
  if (response.status >= 400) restThrowFailure(response);
  PostgrestResponse result;
  result.status = response.status;
  // Filled in only when a count was asked for, so a range header on a plain read is ignored.
  if (query.count_) result.count = restCountFrom(response);
  result.data = query.method_ == "HEAD" ? QJsonValue(QJsonValue::Null) : restParseJson(response.body);
  co_return result;
}

QCoro::Task<PostgrestResponse> PostgrestQuery::execute() const { return run(*this, Accept::json); }

// QCoro starts a task at once, so this object is read only while the copy for run is made, before
// the first suspension. An object answer becomes an array of one; null or text gives an empty
// array.
QCoro::Task<QJsonArray> PostgrestQuery::rows() const {
  const PostgrestResponse response = co_await run(*this, Accept::json);
  if (response.data.isArray()) co_return response.data.toArray();
  if (response.data.isObject()) co_return QJsonArray{response.data};
  co_return QJsonArray{};
}

QCoro::Task<QJsonValue> PostgrestQuery::value() const {
  const PostgrestResponse response = co_await run(*this, Accept::json);
  co_return response.data;
}

// Asks the server to enforce exactly one row, so any other number normally arrives as a
// PostgrestException from run.
QCoro::Task<QJsonObject> PostgrestQuery::single() const {
  const PostgrestResponse response = co_await run(*this, Accept::object);
  if (response.data.isObject()) co_return response.data.toObject();
  // A server that ignored the object media type still gets the same rule.
  if (response.data.isArray() && response.data.toArray().size() == 1 && response.data.toArray().at(0).isObject()) {
    co_return response.data.toArray().at(0).toObject();
  }
  // Reached when the answer holds no single object. The number of rows is known only for an array;
  // anything else is reported as 0.
  restThrowNotOne(response.data.isArray() ? response.data.toArray().size() : 0);
}

QCoro::Task<std::optional<QJsonObject>> PostgrestQuery::maybeSingle() const {
  if (method_ == "GET") {
    // Reads fetch the array and decide here, so "no row" is not a server error.
    const PostgrestResponse response = co_await run(*this, Accept::json);
    const QJsonArray rows = response.data.isArray() ? response.data.toArray() : QJsonArray{};
    // Two or more rows are an error even here; only "none" is turned into an empty result. An
    // empty body parses as null and counts as no row.
    if (rows.size() > 1) restThrowNotOne(rows.size());
    if (rows.isEmpty() || !rows.at(0).isObject()) co_return std::nullopt;
    co_return rows.at(0).toObject();
  }
  // Writes ask the server for one object so it rolls back anything but one row.
  std::optional<QJsonObject> found;
  try {
    const PostgrestResponse response = co_await run(*this, Accept::object);
    if (response.data.isObject()) found = response.data.toObject();
  } catch (const PostgrestException& e) {
    if (e.code != QStringLiteral("PGRST116") || !e.details.toString().contains(QLatin1String("0 rows"))) throw;
  }
  co_return found;
}

PostgrestClient::PostgrestClient(std::shared_ptr<const RestContext> context) : context_(std::move(context)) {}

// Each query shares the context through the pointer, so it stays usable after the client itself is
// gone.
PostgrestQuery PostgrestClient::from(const QString& table) const { return PostgrestQuery(context_, table); }

// Calls a database function under rpc/. The query is not marked as a write, so no return
// preference is sent and a later select merely names columns. If both options are set, head wins
// over get.
PostgrestQuery PostgrestClient::rpc(const QString& name, const QJsonObject& args, const RpcOptions& options) const {
  PostgrestQuery query(context_, QStringLiteral("rpc/") + name);
  if (options.head) {
    query.method_ = "HEAD";
  } else if (options.get) {
    query.method_ = "GET";
  } else {
    query.method_ = "POST";
    // With no arguments this still yields {}, a valid body.
    query.body_ = QJsonDocument(args).toJson(QJsonDocument::Compact);
  }
  if (options.get || options.head) {
    for (auto it = args.begin(); it != args.end(); ++it) {
      const QJsonValue v = it.value();
      // Arguments in the URL have no JSON types, so an array 1, 2 is written as the literal {1,2};
      // objects become JSON text and scalars stand alone. No operator prefix is added, unlike in a
      // filter.
      query.appendParam(it.key(), v.isArray() ? restArrayLiteral(v.toArray().toVariantList())
                                              : encodeFilterValue(v.toVariant()));
    }
  }
  query.count_ = options.count;
  return query;
}

}  // namespace pobi
