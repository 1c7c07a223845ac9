#pragma once
// Query builder over the REST query interface (/rest/v1/). One value type for reads, writes and
// procedure calls: build it with the chainable methods, then run it with a terminal call.
//
//   auto rows = co_await client.from("flats").select("id,name").eq("active", true)
//                   .order("sort_order").range(0, 999).rows();
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "platform/backend/http_transport.h"

namespace pobi {

enum class CountOption { exact, planned, estimated };

struct OrderOptions {
  bool ascending = true;
  std::optional<bool> nullsFirst{};  // none: the server's default
  QString referencedTable{};         // order rows of an embedded relation instead
};

struct UpsertOptions {
  QString onConflict{};  // comma-separated columns of the unique key
  bool ignoreDuplicates = false;
  bool defaultToNull = true;
};

struct RpcOptions {
  bool get = false;   // read-only procedures may be called with GET, arguments in the query
  bool head = false;  // only the count, no rows
  std::optional<CountOption> count{};
};

struct PostgrestResponse {
  QJsonValue data;             // null for head requests and writes without select()
  std::optional<qint64> count{}; // when a count was asked for
  int status = 0;
};

// What the query needs of the client: where, which key, how, and the bearer token of the moment.
struct RestContext {
  QUrl restUrl;  // base address + "/rest/v1"
  QByteArray apiKey;
  std::shared_ptr<HttpTransport> transport;
  std::function<QCoro::Task<QString>()> bearer;  // the access token, or the public key when signed out
};

// Encodes one value the way the REST interface reads filter operands: true/false, null, numbers,
// dates as "yyyy-MM-dd", date-times with six fraction digits, texts unchanged.
[[nodiscard]] QString encodeFilterValue(const QVariant& value);
// "(a,b,\"c,d\")": elements holding reserved characters are double-quoted, quotes and
// backslashes escaped.
[[nodiscard]] QString encodeFilterList(const QVariantList& values);

class PostgrestQuery {
 public:
  PostgrestQuery(std::shared_ptr<const RestContext> context, QString path);

  // Reads; after a write, asks for the written rows back with these columns.
  PostgrestQuery& select(const QString& columns = QStringLiteral("*"));

  // Writes. values: an object, or an array of objects for a bulk write.
  PostgrestQuery& insert(const QJsonValue& values, bool defaultToNull = true);
  PostgrestQuery& upsert(const QJsonValue& values, const UpsertOptions& options = {});
  PostgrestQuery& update(const QJsonObject& values);
  PostgrestQuery& remove();  // DELETE

  // Filters. column may name an embedded relation's column ("assignment_flats.progress").
  PostgrestQuery& eq(const QString& column, const QVariant& value);
  PostgrestQuery& neq(const QString& column, const QVariant& value);
  PostgrestQuery& gt(const QString& column, const QVariant& value);
  PostgrestQuery& gte(const QString& column, const QVariant& value);
  PostgrestQuery& lt(const QString& column, const QVariant& value);
  PostgrestQuery& lte(const QString& column, const QVariant& value);
  PostgrestQuery& like(const QString& column, const QString& pattern);
  PostgrestQuery& ilike(const QString& column, const QString& pattern);
  PostgrestQuery& is(const QString& column, const QVariant& value);  // null, true or false
  PostgrestQuery& in(const QString& column, const QVariantList& values);
  PostgrestQuery& in(const QString& column, const QStringList& values);
  // Arrays and ranges: a list becomes "{a,b}", an object JSON, a text is passed through.
  PostgrestQuery& contains(const QString& column, const QVariant& value);
  PostgrestQuery& containedBy(const QString& column, const QVariant& value);
  PostgrestQuery& overlaps(const QString& column, const QVariant& value);
  // filters: the raw "or" body, e.g. "and(kind.eq.user,owner_id.eq.1),kind.eq.org".
  PostgrestQuery& or_(const QString& filters, const QString& referencedTable = {});
  PostgrestQuery& not_(const QString& column, const QString& op, const QVariant& value);
  PostgrestQuery& filter(const QString& column, const QString& op, const QVariant& value);
  PostgrestQuery& match(const QVariantMap& columnValues);

  // Modifiers.
  PostgrestQuery& order(const QString& column, const OrderOptions& options = {});
  PostgrestQuery& limit(qint64 count, const QString& referencedTable = {});
  PostgrestQuery& range(qint64 from, qint64 to, const QString& referencedTable = {});  // both inclusive
  PostgrestQuery& count(CountOption option = CountOption::exact);
  PostgrestQuery& head();

  // Terminal calls. The query is copied into the call, so a temporary builder is fine.
  [[nodiscard]] QCoro::Task<PostgrestResponse> execute() const;
  [[nodiscard]] QCoro::Task<QJsonArray> rows() const;
  [[nodiscard]] QCoro::Task<QJsonValue> value() const;  // e.g. a procedure's scalar result
  // Exactly one row, else PostgrestException "PGRST116".
  [[nodiscard]] QCoro::Task<QJsonObject> single() const;
  // At most one row; more than one is "PGRST116".
  [[nodiscard]] QCoro::Task<std::optional<QJsonObject>> maybeSingle() const;

  // The request this query would send (bearer left out); for tests and logs.
  [[nodiscard]] HttpRequest buildRequest() const;

 private:
  friend class PostgrestClient;
  enum class Accept { json, object };

  void setParam(const QString& key, const QString& value);
  void appendParam(const QString& key, const QString& value);
  PostgrestQuery& addFilter(const QString& column, const QString& op, const QString& operand);
  void setWriteBody(const QJsonValue& values);
  static QCoro::Task<PostgrestResponse> run(PostgrestQuery query, Accept accept);

  std::shared_ptr<const RestContext> context_;
  QString path_;
  QByteArray method_ = "GET";
  QList<QPair<QString, QString>> params_;
  QByteArray body_;
  bool returnRows_ = false;
  bool isWrite_ = false;
  QString resolution_;
  bool missingDefault_ = false;
  std::optional<CountOption> count_;
};

class PostgrestClient {
 public:
  explicit PostgrestClient(std::shared_ptr<const RestContext> context);

  [[nodiscard]] PostgrestQuery from(const QString& table) const;
  // Named arguments ("p_..."), sent as the JSON body (or the query for options.get).
  [[nodiscard]] PostgrestQuery rpc(const QString& name, const QJsonObject& args = {},
                                   const RpcOptions& options = {}) const;

  [[nodiscard]] const RestContext& context() const { return *context_; }

 private:
  std::shared_ptr<const RestContext> context_;
};

}  // namespace pobi
