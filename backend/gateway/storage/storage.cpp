/*
 * Serves the object storage requests under /storage/v1: handle calls route, which picks the
 * operation, and a refusal on the way is thrown as a StorageFailure that handle turns into the
 * answer. An operation normalises its keys, opens one StorageTx, reads the bucket under the
 * service role and then switches to the caller's role, so that the database's row rules decide
 * what the caller may touch. Rows live in storage.objects and bytes in the ObjectStore under the
 * row's id, so a write has to order its commit and its file step. Signed and public downloads have
 * no caller and stay under the service role.
 */
#include "backend/gateway/storage/storage.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>
#include <pqxx/pqxx>

#include "backend/gateway/caller.h"
#include "backend/gateway/json_text.h"
#include "backend/gateway/jwt.h"
#include "backend/gateway/rest.h"
#include "backend/gateway/storage/object_store.h"
#include "backend/gateway/storage/storage_keys.h"

namespace gw::storage {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Thrown inside the service to answer at once.
struct StorageFailure {
  // The finished answer. The struct does not derive from std::exception, so a handler for that
  // type does not stop it on its way to handle.
  Response response;
};

// The status goes out twice, as the HTTP status and as text in the body: 404 gives
// "statusCode":"404".
Response storageError(int status, const std::string& error, const std::string& message) {
  json body = {{"statusCode", std::to_string(status)}, {"error", error}, {"message", message}};
  return Response::json(status, jsonText(body));
}

// Because this leaves by exception, code after a call may rely on the condition it tested.
// Unwinding also rolls back an uncommitted StorageTx and drops a staged file that was not placed.
[[noreturn]] void refuse(int status, const std::string& error, const std::string& message) {
  throw StorageFailure{storageError(status, error, message)};
}

[[noreturn]] void objectNotFound() { refuse(404, "not_found", "Object not found"); }

// Signing and verifying links both take their time from here, so a clock set in the context moves
// the two together.
long long storageNow(const Context& ctx) {
  return ctx.nowSeconds ? ctx.nowSeconds() : static_cast<long long>(std::time(nullptr));
}

// Signed links get a key of their own, so a link token is never mistaken for an access token.
std::string signingKey(const Context& ctx) { return hmacSha256(ctx.config.jwtSecret, "pobi storage signed links"); }

// Callers must go on with the returned form and not the raw text: row names and the url in a
// signed token are compared as exact text.
std::string keyOrRefuse(std::string_view raw) {
  KeyCheck k = normaliseObjectKey(raw);
  if (!k.key) refuse(400, "InvalidKey", "Invalid key: " + k.reason);
  return *k.key;
}

// An empty body reads as {}, so a request without one is told which field is missing and not that
// its JSON is bad. The result is an object whenever this returns.
json bodyJson(const Request& req) {
  if (req.body.empty()) return json::object();
  auto b = parseJsonText(req.body);
  if (!b) refuse(400, "InvalidRequest", "Body is not valid JSON");
  if (!b->is_object()) refuse(400, "InvalidRequest", "Body must be a JSON object");
  return std::move(*b);
}

// A whole number within [least, most] when the field is there; refused when it is anything else.
std::optional<long long> countOf(const json& body, const char* name, long long least, long long most) {
  auto it = body.find(name);
  // An explicit null counts as a missing field, so the caller's default applies to both.
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_number()) refuse(400, "InvalidRequest", std::string("body/") + name + " must be a number");
  const double v = it->get<double>();
  // The range is tested on the double before the cast, because casting a double that long long
  // cannot hold is undefined; 1e300 is refused here.
  if (!(v >= static_cast<double>(least) && v <= static_cast<double>(most)))
    refuse(400, "InvalidRequest", std::string("body/") + name + " must be between " + std::to_string(least) +
                                      " and " + std::to_string(most));
  return static_cast<long long>(v);
}

// An optional field that is missing or null comes back as empty text, so callers cannot tell it
// from "" and treat both as unset. `required` asks for presence alone: "" passes here and is left
// to the key and bucket checks.
std::string textOf(const json& body, const char* name, bool required) {
  auto it = body.find(name);
  if (it == body.end() || it->is_null()) {
    if (required) refuse(400, "InvalidRequest", std::string("body must have required property '") + name + "'");
    return {};
  }
  if (!it->is_string()) refuse(400, "InvalidRequest", std::string("body/") + name + " must be string");
  return it->get<std::string>();
}

// Gives 32 lower-case hex digits, high half of each byte first: the byte 0xAF becomes "af". The
// result serves as the ETag of the uploaded bytes.
std::string md5Hex(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), digest, &len, EVP_md5(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < len; ++i) {
    out.push_back(hex[digest[i] >> 4]);
    out.push_back(hex[digest[i] & 15]);
  }
  return out;
}

// Row ids are made here: a plain insert then needs no RETURNING, which would also ask the read
// rules to see the new row.
std::string newObjectId() {
  unsigned char b[16];
  RAND_bytes(b, sizeof b);
  // These two bytes carry the version and variant bits of a random (version 4) uuid. For example
  // 0xAB in byte 6 becomes 0x4B, and 0xFF in byte 8 becomes 0xBF; the other 122 bits stay random.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 16; ++i) {
    // A dash before bytes 4, 6, 8 and 10 gives the 8-4-4-4-12 form, two digits to a byte.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(hex[b[i] >> 4]);
    out.push_back(hex[b[i] & 15]);
  }
  return out;
}

// Where the bytes live: one blob per object row, named by the row's id, so a key never becomes a
// file system path.
std::unique_ptr<ObjectStore> storeOf(const Context& ctx) {
  // Refused here because objectStoreFor would throw std::invalid_argument, a logic_error, which
  // none of the handlers in handle catches.
  if (ctx.config.dataDir.empty()) refuse(500, "InternalError", "Storage has no data folder");
  return objectStoreFor(ctx.config);
}

// The settings that checkAgainstBucket applies: no sizeLimit means no limit of the bucket's own,
// and an empty mimeTypes allows each type.
struct Bucket {
  std::string id;
  bool isPublic = false;
  std::optional<long long> sizeLimit;
  std::vector<std::string> mimeTypes;
};

// One pooled connection with one transaction, for the length of one operation. Nothing is kept
// unless commit is called; leaving the scope earlier, by a refusal for instance, rolls back. Call
// asService or asCaller before a query, since they set the role that the row rules see.
class StorageTx {
 public:
  StorageTx(Context& ctx) : ctx_(ctx), lease_(ctx.pool->acquire()), tx_(*lease_) {}

  pqxx::work& operator*() { return tx_; }
  pqxx::work* operator->() { return &tx_; }

  void as(const std::string& role, const json& claims, const std::string& userId) {
    // set_config takes its values as parameters, which SET does not. The last argument `true`
    // limits each setting to this transaction, so the pooled connection goes back without the
    // caller's role or claims.
    tx_.exec_params(
        "select set_config('role', $1, true), set_config('request.jwt.claims', $2, true), "
        "set_config('request.jwt.claim.sub', $3, true), set_config('request.jwt.claim.role', $1, true), "
        "set_config('statement_timeout', $4, true)",
        role, claims.dump(), userId, std::to_string(ctx_.config.statementTimeoutMs));
  }
  // This may follow asService in the same transaction: PostgreSQL judges a change of role by the
  // session's user, not by the role in force, and the call overwrites each setting the earlier one
  // made.
  void asCaller(const Caller& c) { as(c.role, c.claims, c.userId); }
  // The service's own reads (bucket settings, signed and public downloads) pass the row rules.
  void asService() { as("service_role", json{{"role", "service_role"}}, ""); }

  Bucket bucket(const std::string& id) {
    // A malformed id gets the same answer as an unknown bucket. The operations call this under the
    // service role, so a caller needs no right to read storage.buckets.
    if (!isValidBucketId(id)) refuse(404, "Bucket not found", "Bucket not found");
    auto r = tx_.exec_params(
        "select public, file_size_limit, coalesce(array_to_json(allowed_mime_types), '[]'::json)::text "
        "from storage.buckets where id = $1",
        id);
    if (r.empty()) refuse(404, "Bucket not found", "Bucket not found");
    Bucket b;
    b.id = id;
    b.isPublic = r[0][0].as<bool>();
    if (!r[0][1].is_null()) b.sizeLimit = r[0][1].as<long long>();
    // The array travels as JSON text, which spares parsing PostgreSQL's own array form; a null
    // column was turned into [] by the query and leaves the list empty.
    for (auto& m : json::parse(r[0][2].c_str())) b.mimeTypes.push_back(m.get<std::string>());
    return b;
  }

  void commit() { tx_.commit(); }

 private:
  Context& ctx_;
  // Must stay declared before tx_: members are destroyed in reverse order, so the transaction ends
  // before its connection is given back.
  DbPool::Lease lease_;
  pqxx::work tx_;
};

// Cuts the parameters off and lowers the case, so "Text/Plain ; charset=utf-8" becomes
// "text/plain". Without a semicolon find gives npos and substr keeps the whole text.
std::string mimeBase(const std::string& contentType) {
  std::string t = contentType.substr(0, contentType.find(';'));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
  return t;
}

// A size equal to the limit passes; one byte more is refused. A bucket without a type list is done
// after the size check.
void checkAgainstBucket(const Bucket& b, const std::string& contentType, size_t size) {
  if (b.sizeLimit && static_cast<long long>(size) > *b.sizeLimit)
    refuse(413, "Payload too large", "The object exceeded the maximum allowed size");
  if (b.mimeTypes.empty()) return;
  std::string t = mimeBase(contentType);
  for (auto& allowed : b.mimeTypes) {
    if (allowed == t) return;
    if (allowed.size() > 2 && allowed.compare(allowed.size() - 2, 2, "/*") == 0 &&
        t.rfind(allowed.substr(0, allowed.size() - 1), 0) == 0)
      return;
  }
  refuse(415, "invalid_mime_type", "mime type " + t + " is not supported");
}

// Database refusals in the storage service's words.
Response fromSqlError(const pqxx::sql_error& e) {
  // Some exception types of libpqxx leave sqlstate() empty; the verbose text still carries it.
  const std::string state = e.sqlstate().empty() ? splitPgMessage(e.what()).code : e.sqlstate();
  // Without a state there is nothing to tell one refusal from another by, so it is answered like a
  // lost connection, as 503.
  if (state.empty() || connectionLost(state))
    return storageError(503, "DatabaseError", "Could not connect with the database");
  // 42501 is PostgreSQL's insufficient_privilege, which a row that breaks a row rule raises; a
  // missing grant on a table raises the same state and gets the same words.
  if (state == "42501") return storageError(403, "Unauthorized", "new row violates row-level security policy");
  if (state == "23505") return storageError(409, "Duplicate", "The resource already exists");
  // query_canceled, which is what the statement_timeout set in StorageTx::as raises when a
  // statement runs too long.
  if (state == "57014") return storageError(504, "DatabaseTimeout", "The database took too long to answer");
  std::cerr << "storage: " << e.what() << "\n";
  return storageError(500, "DatabaseError", "The database could not do that");
}

// Inline only for kinds a browser shows without running anything; everything else downloads.
bool showsInline(const std::string& mime) {
  // An SVG can hold scripts, so it has to be turned away before the image/ prefix below would let
  // it in.
  if (mime == "image/svg+xml") return false;
  return mime.rfind("image/", 0) == 0 || mime.rfind("video/", 0) == 0 || mime.rfind("audio/", 0) == 0 ||
         mime == "application/pdf" || mime == "text/plain";
}

Response serveFile(ObjectStore& store, const std::string& id, const json& metadata, const std::string& key,
                   const Request& req) {
  // Reads the whole object into memory. A row whose bytes are absent, for instance because the
  // object was removed after its row was read, answers 404 like a missing row.
  std::optional<std::string> bytes = store.read(id);
  if (!bytes) objectNotFound();
  Response r;
  r.status = 200;
  std::string mime = metadata.is_object() ? metadata.value("mimetype", "") : "";
  if (mime.empty()) mime = "application/octet-stream";
  r.headers["Content-Type"] = mime;
  std::string cache = metadata.is_object() ? metadata.value("cacheControl", "") : "";
  r.headers["Cache-Control"] = cache.empty() ? "no-cache" : cache;
  if (metadata.is_object() && metadata.contains("eTag") && metadata["eTag"].is_string())
    r.headers["ETag"] = metadata["eTag"].get<std::string>();
  // Three cases: ?download=report.pdf downloads under that name, an empty ?download= downloads
  // under the key, and without the parameter showsInline decides by type.
  auto download = req.queryParam("download");
  if (download && !download->empty())
    r.headers["Content-Disposition"] = contentDisposition(*download, true);
  else
    r.headers["Content-Disposition"] = contentDisposition(key, download.has_value() || !showsInline(mimeBase(mime)));
  // Keeps a browser from guessing another type out of the bytes, which would undo the choice
  // showsInline made from the declared one.
  r.headers["X-Content-Type-Options"] = "nosniff";
  r.body = std::move(*bytes);
  return r;
}

// Only the first slash splits: "photos/a/b.png" gives "photos" and "a/b.png". Both "photos" and
// "photos/" give an empty key, so a caller that must tell them apart has to look for the slash
// itself.
std::pair<std::string, std::string> splitBucketKey(const std::string& rest) {
  size_t slash = rest.find('/');
  if (slash == std::string::npos) return {rest, ""};
  return {rest.substr(0, slash), rest.substr(slash + 1)};
}

// A new id is no reader's yet: its bytes go in place before the row commits, so an object that any
// gateway can list can also be read. They go again when the row does not commit.
void commitNewObject(StorageTx& tx, ObjectStore& store, ObjectStore::Staged& staged, const std::string& id) {
  // If this throws, the commit is not reached and the row is rolled back with the transaction.
  staged.placeAs(id);
  try {
    tx.commit();
  } catch (const pqxx::in_doubt_error&) {
    throw;  // the row may have committed after all: its bytes stay
  } catch (...) {
    store.remove(id);
    throw;
  }
}

// An id that readers know keeps its old bytes until its new row has committed.
void commitReplacedObject(StorageTx& tx, ObjectStore::Staged& staged, const std::string& id) {
  // If the commit throws, the staged bytes are not placed, and the old row still has the bytes
  // that belong to it.
  tx.commit();
  staged.placeAs(id);
}

// POST (create; replace only with x-upsert) and PUT (replace an existing object).
Response upload(Context& ctx, const Caller& caller, const Request& req, const std::string& bucketId,
                const std::string& rawKey, bool replaceOnly) {
  std::string key = keyOrRefuse(rawKey);
  auto store = storeOf(ctx);
  std::string contentType = req.header("Content-Type").value_or("application/octet-stream");
  if (contentType.empty()) contentType = "application/octet-stream";
  std::string cacheControl = req.header("Cache-Control").value_or("no-cache");
  // A PUT counts as a replacement whatever the header says; on a POST only the exact text "true"
  // does.
  bool upsert = replaceOnly || req.header("x-upsert").value_or("") == "true";

  StorageTx tx(ctx);
  tx.asService();
  Bucket bucket = tx.bucket(bucketId);
  // Checked before staging, so a body the bucket does not accept is never written to disk.
  checkAgainstBucket(bucket, contentType, req.body.size());

  // The slow write and flush happen before an object row is touched, so no row lock is held
  // meanwhile. From here on an exception drops the file with its handle, until placeAs has renamed
  // it.
  auto staged = store->stage(req.body);

  // The quotes are part of the stored eTag, since the header's syntax asks for them and serveFile
  // sends the value as it stands.
  json metadata = {{"eTag", "\"" + md5Hex(req.body) + "\""},
                   {"size", req.body.size()},
                   {"mimetype", contentType},
                   {"cacheControl", cacheControl},
                   {"contentLength", req.body.size()},
                   {"httpStatusCode", 200}};
  // SQL text shared by the three statements below, so the metadata must be parameter $3 in each of
  // them. lastModified comes from the database's clock.
  const char* setMeta = "jsonb_set($3::jsonb, '{lastModified}', to_jsonb(now()))";
  // From here the row rules apply to the caller; the bucket's settings had to be read before this.
  tx.asCaller(caller);
  pqxx::result r;
  // r stays empty only for a plain create, which the insert further down handles: a replacement
  // that finds no row is refused, and an upsert returns the row it inserted or updated.
  if (replaceOnly) {
    r = tx->exec_params(std::string("update storage.objects set metadata = ") + setMeta +
                            ", version = gen_random_uuid()::text where bucket_id = $1 and name = $2 returning id::text",
                        bucket.id, key, metadata.dump());
    if (r.empty()) objectNotFound();
  } else if (upsert) {
    // On a conflict only metadata and version change, so the existing row keeps its id and owner,
    // and the id returned is the one its bytes are stored under. A caller without a user id gives
    // a null owner.
    r = tx->exec_params(std::string("insert into storage.objects (bucket_id, name, owner, owner_id, metadata, version) "
                                    "values ($1, $2, $4::uuid, $4, ") +
                            setMeta +
                            ", gen_random_uuid()::text) on conflict (bucket_id, name) do update set "
                            "metadata = excluded.metadata, version = excluded.version returning id::text",
                        bucket.id, key, metadata.dump(), caller.userId.empty() ? std::optional<std::string>() : caller.userId);
  }
  std::string id;
  if (r.empty()) {
    // No conflict clause here: a name already taken raises 23505, which fromSqlError answers with
    // 409.
    id = newObjectId();
    tx->exec_params(std::string("insert into storage.objects (id, bucket_id, name, owner, owner_id, metadata, version) "
                                "values ($5::uuid, $1, $2, $4::uuid, $4, ") +
                        setMeta + ", gen_random_uuid()::text)",
                    bucket.id, key, metadata.dump(), caller.userId.empty() ? std::optional<std::string>() : caller.userId,
                    id);
    commitNewObject(tx, *store, *staged, id);
  } else {
    id = r[0][0].c_str();
    commitReplacedObject(tx, *staged, id);
  }
  return Response::json(200, json{{"Key", bucket.id + "/" + key}, {"Id", id}}.dump());
}

Response download(Context& ctx, const Caller* caller, const Request& req, const std::string& bucketId,
                  const std::string& rawKey, bool publicOnly) {
  std::string key = keyOrRefuse(rawKey);
  auto store = storeOf(ctx);
  StorageTx tx(ctx);
  tx.asService();
  Bucket bucket = tx.bucket(bucketId);
  // A private bucket answers like a missing object, so this route does not reveal that the bucket
  // exists.
  if (publicOnly && !bucket.isPublic) objectNotFound();
  // Without a caller the query stays under the service role and skips the row rules. That holds
  // for the public route, which passed the check above, and for signedDownload, which has verified
  // a token for this very object.
  if (caller) tx.asCaller(*caller);
  auto r = tx->exec_params("select id::text, coalesce(metadata, '{}'::jsonb)::text from storage.objects "
                           "where bucket_id = $1 and name = $2",
                           bucket.id, key);
  // Ends the transaction before the bytes are read, so a large file does not keep it open.
  tx.commit();
  if (r.empty()) objectNotFound();
  return serveFile(*store, r[0][0].c_str(), json::parse(r[0][1].c_str()), key, req);
}

// The path is relative to /storage/v1, which route cuts off again when the link is used. The token
// needs no encoding, as a JWT consists of URL-safe characters.
std::string signedPath(const std::string& bucketId, const std::string& key, const std::string& token) {
  return "/object/sign/" + bucketId + "/" + encodeKeyForUrl(key) + "?token=" + token;
}

// Seconds a signed link stays good: a year at most, so the expiry is always a time that can be written.
constexpr long long kLongestLink = 365LL * 24 * 3600;

long long expiresInOf(const json& body) {
  // From 1 to 31,536,000 seconds; 0 and 31,536,001 are refused in countOf. A missing or null field
  // comes back as none and gets its own message below.
  auto seconds = countOf(body, "expiresIn", 1, kLongestLink);
  if (!seconds) refuse(400, "InvalidRequest", "body must have required property 'expiresIn'");
  return *seconds;
}

Response signOne(Context& ctx, const Caller& caller, const Request& req, const std::string& bucketId,
                 const std::string& rawKey) {
  std::string key = keyOrRefuse(rawKey);
  long long expiresIn = expiresInOf(bodyJson(req));
  StorageTx tx(ctx);
  tx.asService();
  Bucket bucket = tx.bucket(bucketId);
  // The caller's right to read is tested here and not again when the link is used, because
  // signedDownload runs under the service role. Without this switch a caller could sign links to
  // objects hidden from them.
  tx.asCaller(caller);
  auto r = tx->exec_params("select 1 from storage.objects where bucket_id = $1 and name = $2", bucket.id, key);
  tx.commit();
  if (r.empty()) objectNotFound();
  long long now = storageNow(ctx);
  // Signs the bucket id and the normalised key, the same text that signedDownload rebuilds from
  // the link's path.
  std::string token = signObjectToken(ctx, bucket.id + "/" + key, now, now + expiresIn);
  return Response::json(200, json{{"signedURL", signedPath(bucket.id, key, token)}}.dump());
}

Response signMany(Context& ctx, const Caller& caller, const Request& req, const std::string& bucketId) {
  json body = bodyJson(req);
  long long expiresIn = expiresInOf(body);
  auto paths = body.find("paths");
  if (paths == body.end() || !paths->is_array()) refuse(400, "InvalidRequest", "body must have required property 'paths'");
  if (paths->size() > 1000) refuse(400, "InvalidRequest", "At most 1000 paths at a time");
  json keys = json::array();
  // Keeps one entry per requested path, in the same order, so normal[i] belongs to paths[i]. An
  // unusable path stays empty and gets an error of its own in the answer, while the others are
  // still signed.
  std::vector<std::optional<std::string>> normal;
  for (auto& p : *paths) {
    std::optional<std::string> k;
    if (p.is_string()) k = normaliseObjectKey(p.get<std::string>()).key;
    normal.push_back(k);
    if (k) keys.push_back(*k);
  }
  StorageTx tx(ctx);
  tx.asService();
  Bucket bucket = tx.bucket(bucketId);
  tx.asCaller(caller);
  // One query as the caller finds which names they can see; names that are missing and names that
  // are hidden are both just absent from the result.
  auto r = tx->exec_params(
      "select name from storage.objects where bucket_id = $1 and name in (select jsonb_array_elements_text($2::jsonb))",
      bucket.id, keys.dump());
  tx.commit();
  std::set<std::string> visible;
  for (const auto& row : r) visible.insert(row[0].c_str());
  // Read once, so the links of one answer all expire at the same second.
  long long now = storageNow(ctx);
  json out = json::array();
  for (size_t i = 0; i < paths->size(); ++i) {
    // Echoes the path as it was sent, not its normalised form, so the client can match the entry
    // to its request.
    json entry = {{"path", (*paths)[i]}, {"error", nullptr}, {"signedURL", nullptr}};
    if (normal[i] && visible.count(*normal[i])) {
      std::string token = signObjectToken(ctx, bucket.id + "/" + *normal[i], now, now + expiresIn);
      entry["signedURL"] = signedPath(bucket.id, *normal[i], token);
    } else {
      entry["error"] = "Either the object does not exist or you do not have access to it";
    }
    out.push_back(entry);
  }
  return Response::json(200, out.dump());
}

Response signedDownload(Context& ctx, const Request& req, const std::string& bucketId, const std::string& rawKey) {
  std::string key = keyOrRefuse(rawKey);
  auto token = req.queryParam("token");
  if (!token || token->empty()) refuse(400, "InvalidJWT", "Missing token");
  auto result = verifyJwt(*token, signingKey(ctx), storageNow(ctx));
  if (!result.claims) {
    if (result.error == JwtError::Expired) refuse(400, "InvalidJWT", "jwt expired");
    refuse(400, "InvalidJWT", "invalid signature");
  }
  // The signature alone proves only that some link was issued. Comparing url with the requested
  // path ties the token to one object; otherwise a link to a/x.png would open a/y.png as well.
  if (!result.claims->contains("exp") || result.claims->value("url", "") != bucketId + "/" + key)
    refuse(400, "InvalidSignature", "The url do not match the signature");
  return download(ctx, nullptr, req, bucketId, key, false);
}

// json_agg over no rows yields one row holding null, not an empty result, so both cases are turned
// into [].
json objectRowsJson(const pqxx::result& r) {
  if (r.empty() || r[0][0].is_null()) return json::array();
  return json::parse(r[0][0].c_str());
}

// The column names are unqualified, so the text works over storage.objects in list and over the
// deleted rows, named gone, in removeMany.
const char* kObjectJson =
    "json_build_object('name', name, 'id', id, 'bucket_id', bucket_id, 'owner', owner, 'created_at', created_at, "
    "'updated_at', updated_at, 'last_accessed_at', last_accessed_at, 'metadata', metadata)";

Response removeMany(Context& ctx, const Caller& caller, const Request& req, const std::string& bucketId) {
  json body = bodyJson(req);
  auto prefixes = body.find("prefixes");
  if (prefixes == body.end() || !prefixes->is_array() || prefixes->empty())
    refuse(400, "InvalidRequest", "body must have required property 'prefixes'");
  if (prefixes->size() > 1000) refuse(400, "InvalidRequest", "At most 1000 objects at a time");
  json keys = json::array();
  for (auto& p : *prefixes) {
    if (!p.is_string()) refuse(400, "InvalidRequest", "body/prefixes must be an array of strings");
    // One bad key refuses the whole request before anything is deleted, unlike signMany, which
    // reports it per path.
    keys.push_back(keyOrRefuse(p.get<std::string>()));
  }
  auto store = storeOf(ctx);
  StorageTx tx(ctx);
  tx.asService();
  Bucket bucket = tx.bucket(bucketId);
  tx.asCaller(caller);
  // Deletes and describes the rows in one statement. Keys that do not exist, or that the row rules
  // keep from the caller, are left out of the answer without an error.
  auto r = tx->exec_params(
      std::string("with gone as (delete from storage.objects where bucket_id = $1 and name in "
                  "(select jsonb_array_elements_text($2::jsonb)) returning *) select json_agg(") +
          kObjectJson + ") from gone",
      bucket.id, keys.dump());
  tx.commit();
  json removed = objectRowsJson(r);
  // Only after the commit: were the bytes removed first, a failed commit would leave rows that
  // point at nothing.
  for (auto& o : removed) store->remove(o["id"].get<std::string>());
  return Response::json(200, removed.dump());
}

Response removeOne(Context& ctx, const Caller& caller, const std::string& bucketId, const std::string& rawKey) {
  std::string key = keyOrRefuse(rawKey);
  auto store = storeOf(ctx);
  StorageTx tx(ctx);
  tx.asService();
  Bucket bucket = tx.bucket(bucketId);
  tx.asCaller(caller);
  // Returns the id because the bytes are named by it and not by the key.
  auto r = tx->exec_params("delete from storage.objects where bucket_id = $1 and name = $2 returning id::text",
                           bucket.id, key);
  tx.commit();
  // No row came back, whether the object is missing or the row rules hid it, and both answer 404.
  if (r.empty()) objectNotFound();
  store->remove(r[0][0].c_str());
  return Response::json(200, R"({"message":"Successfully deleted"})");
}

Response list(Context& ctx, const Caller& caller, const Request& req, const std::string& bucketId) {
  json body = bodyJson(req);
  KeyCheck prefix = normalisePrefix(textOf(body, "prefix", false));
  if (!prefix.key) refuse(400, "InvalidKey", "Invalid prefix: " + prefix.reason);
  long long limit = countOf(body, "limit", 1, 1000).value_or(100);
  long long offset = countOf(body, "offset", 0, 1000000000).value_or(0);
  std::string column = "name", order = "asc";
  if (body.contains("sortBy") && !body["sortBy"].is_null()) {
    if (!body["sortBy"].is_object()) refuse(400, "InvalidRequest", "body/sortBy must be object");
    column = textOf(body["sortBy"], "column", false);
    order = textOf(body["sortBy"], "order", false);
    if (column.empty()) column = "name";
    if (order.empty()) order = "asc";
  }
  // Each name must also be a field of both entry shapes built below, files and folders, because
  // the sort reads e[column] from a const json, where a missing key is undefined behaviour.
  static const std::set<std::string> columns = {"name", "created_at", "updated_at", "last_accessed_at"};
  if (!columns.count(column)) refuse(400, "InvalidRequest", "Cannot sort by " + column);
  std::transform(order.begin(), order.end(), order.begin(), [](unsigned char c) { return std::tolower(c); });
  bool descending = order == "desc";
  std::string search = textOf(body, "search", false);

  // The added slash keeps the match to whole folders: prefix "a/b" becomes "a/b/", which does not
  // match "a/bc.png".
  std::string base = prefix.key->empty() ? "" : *prefix.key + "/";
  StorageTx tx(ctx);
  tx.asService();
  Bucket bucket = tx.bucket(bucketId);
  tx.asCaller(caller);
  // Compares the start of the name as plain text, so % and _ in a prefix are no wildcards as they
  // would be with LIKE; an empty base matches each name. There is no limit in the query, because
  // deeper names must first be folded into folders before rows can be counted.
  auto r = tx->exec_params(std::string("select json_agg(") + kObjectJson +
                               ") from storage.objects where bucket_id = $1 and left(name, length($2)) = $2",
                           bucket.id, base);
  tx.commit();

  // One level under the prefix: deeper names show as their folder, once.
  std::map<std::string, json> entries;
  for (auto& o : objectRowsJson(r)) {
    // With base "a/", "a/x.png" leaves "x.png", a file, and "a/b/c.png" leaves "b/c.png", shown as
    // the folder "b".
    std::string rest = o["name"].get<std::string>().substr(base.size());
    size_t slash = rest.find('/');
    if (slash != std::string::npos) {
      std::string folder = rest.substr(0, slash);
      // emplace leaves an entry that is already there alone, so a hundred names below one folder
      // still give one row.
      entries.emplace(folder, json{{"name", folder}, {"id", nullptr}, {"updated_at", nullptr}, {"created_at", nullptr},
                                   {"last_accessed_at", nullptr}, {"metadata", nullptr}});
    } else {
      json e = {{"name", rest}, {"id", o["id"]}, {"updated_at", o["updated_at"]}, {"created_at", o["created_at"]},
                {"last_accessed_at", o["last_accessed_at"]}, {"metadata", o["metadata"]}};
      entries[rest] = e;
    }
  }
  std::vector<json> rows;
  for (auto& [name, e] : entries) {
    // Matches the start of the name at this level, with case: "re" finds "report.txt" but not
    // "Report.txt".
    if (!search.empty() && name.rfind(search, 0) != 0) continue;
    rows.push_back(e);
  }
  std::stable_sort(rows.begin(), rows.end(), [&](const json& a, const json& b) {
    // Folders have null dates, which become empty text here: they come first in an ascending sort
    // by date and last in a descending one.
    auto keyOf = [&](const json& e) { return e[column].is_null() ? std::string() : e[column].get<std::string>(); };
    std::string ka = keyOf(a), kb = keyOf(b);
    // Equal values fall back to the name, in the same direction. Names are unique among the rows,
    // so the order is fully determined and pages of an unchanged folder do not overlap.
    if (ka == kb) return descending ? b["name"] < a["name"] : a["name"] < b["name"];
    return descending ? kb < ka : ka < kb;
  });
  json out = json::array();
  // With 150 rows, offset 100 and limit 100 give rows 100 to 149; an offset past the end gives [].
  // The bounds set by countOf keep offset + limit far from overflowing.
  for (long long i = offset; i < static_cast<long long>(rows.size()) && i < offset + limit; ++i) out.push_back(rows[i]);
  return Response::json(200, out.dump());
}

// Copy and move share their body: bucketId, sourceKey, destinationKey and destinationBucket.
struct Transfer {
  std::string sourceBucket, sourceKey, targetBucket, targetKey;
};

Transfer transferOf(const Request& req) {
  json body = bodyJson(req);
  Transfer t;
  t.sourceBucket = textOf(body, "bucketId", true);
  t.sourceKey = keyOrRefuse(textOf(body, "sourceKey", true));
  t.targetKey = keyOrRefuse(textOf(body, "destinationKey", true));
  t.targetBucket = textOf(body, "destinationBucket", false);
  if (t.targetBucket.empty()) t.targetBucket = t.sourceBucket;
  return t;
}

Response copy(Context& ctx, const Caller& caller, const Request& req) {
  Transfer t = transferOf(req);
  bool upsert = req.header("x-upsert").value_or("") == "true";
  auto store = storeOf(ctx);
  StorageTx tx(ctx);
  tx.asService();
  Bucket from = tx.bucket(t.sourceBucket);
  Bucket to = tx.bucket(t.targetBucket);
  tx.asCaller(caller);
  // Read as the caller, so an object that the row rules hide from them cannot be copied and
  // answers 404.
  auto src = tx->exec_params("select id::text, coalesce(metadata, '{}'::jsonb)::text from storage.objects "
                             "where bucket_id = $1 and name = $2",
                             from.id, t.sourceKey);
  if (src.empty()) objectNotFound();
  json metadata = json::parse(src[0][1].c_str());
  // Judged by the size and type stored with the source, before its bytes are read; the target
  // bucket's rules count, not the source's.
  checkAgainstBucket(to, metadata.value("mimetype", "application/octet-stream"),
                     static_cast<size_t>(metadata.value("size", 0LL)));
  // The bytes are duplicated because each row owns the blob under its id, so removing one object
  // must not take the other's bytes.
  auto staged = store->stageCopyOf(src[0][0].c_str());
  std::string id = newObjectId();
  std::string sql =
      "insert into storage.objects (id, bucket_id, name, owner, owner_id, metadata, version) "
      "values ($5::uuid, $1, $2, $4::uuid, $4, $3::jsonb, gen_random_uuid()::text)";
  if (upsert)
    sql += " on conflict (bucket_id, name) do update set metadata = excluded.metadata, version = excluded.version "
           "returning id::text";
  // The copy takes over the source's metadata whole, its eTag and lastModified included, while
  // owner and version are new on an inserted row.
  auto r = tx->exec_params(sql, to.id, t.targetKey, metadata.dump(),
                           caller.userId.empty() ? std::optional<std::string>() : caller.userId, id);
  // Without upsert the statement returns no row, so `upsert` must be tested before r[0] is read. A
  // returned id other than the new one means that an existing row was updated and kept its id: it
  // follows the replacing order, and a fresh row the creating one.
  if (upsert && r[0][0].c_str() != id)
    commitReplacedObject(tx, *staged, r[0][0].c_str());
  else
    commitNewObject(tx, *store, *staged, id);
  if (upsert) id = r[0][0].c_str();
  return Response::json(200, json{{"Key", to.id + "/" + t.targetKey}, {"Id", id}}.dump());
}

// The bytes stay where they are (files are named by row id), so a move is a row update.
Response move(Context& ctx, const Caller& caller, const Request& req) {
  Transfer t = transferOf(req);
  StorageTx tx(ctx);
  tx.asService();
  Bucket from = tx.bucket(t.sourceBucket);
  Bucket to = tx.bucket(t.targetBucket);
  tx.asCaller(caller);
  // Within one bucket the object already passed these rules, so nothing is read or checked again.
  if (to.id != from.id) {
    // Another bucket's size and type rules apply to what moves in, as they do to an upload.
    auto src = tx->exec_params("select coalesce(metadata, '{}'::jsonb)::text from storage.objects "
                               "where bucket_id = $1 and name = $2",
                               from.id, t.sourceKey);
    if (src.empty()) objectNotFound();
    json metadata = json::parse(src[0][0].c_str());
    checkAgainstBucket(to, metadata.value("mimetype", "application/octet-stream"),
                       static_cast<size_t>(metadata.value("size", 0LL)));
  }
  // Runs as the caller, so the row rules cover the change. A target name already taken raises
  // 23505 and answers 409; a move does not overwrite.
  auto r = tx->exec_params(
      "update storage.objects set bucket_id = $3, name = $4 where bucket_id = $1 and name = $2 returning id::text",
      from.id, t.sourceKey, to.id, t.targetKey);
  if (r.empty()) objectNotFound();
  tx.commit();
  return Response::json(200, R"({"message":"Successfully moved"})");
}

Response route(const Request& req, Context& ctx) {
  const std::string& m = req.method;
  // The prefix is cut by its length and not compared, so the path must begin with /storage/v1.
  std::string rest = req.path.substr(std::string("/storage/v1").size());
  bool read = m == "GET" || m == "HEAD";

  // Links that carry their own authority: a signed token, or a public bucket.
  if (read && rest.rfind("/object/sign/", 0) == 0) {
    // 13 is the length of "/object/sign/". The numbers in the branches below are prefix lengths as
    // well and must change with their texts.
    auto [bucket, key] = splitBucketKey(rest.substr(13));
    return signedDownload(ctx, req, bucket, key);
  }
  if (read && rest.rfind("/object/public/", 0) == 0) {
    auto [bucket, key] = splitBucketKey(rest.substr(15));
    return download(ctx, nullptr, req, bucket, key, true);
  }

  // Stands after the link routes, which need no access token, and before the others, which act for
  // a caller.
  auto who = identifyCaller(req, ctx);
  if (auto* denied = std::get_if<Response>(&who)) return *denied;
  const Caller& caller = std::get<Caller>(who);

  if (m == "POST" && rest.rfind("/object/sign/", 0) == 0) {
    auto [bucket, key] = splitBucketKey(rest.substr(13));
    // Without a key the bucket itself is addressed, and the body lists the paths to sign.
    return key.empty() ? signMany(ctx, caller, req, bucket) : signOne(ctx, caller, req, bucket, key);
  }
  if (m == "POST" && rest.rfind("/object/list/", 0) == 0) return list(ctx, caller, req, rest.substr(13));
  if (m == "POST" && rest == "/object/copy") return copy(ctx, caller, req);
  if (m == "POST" && rest == "/object/move") return move(ctx, caller, req);
  if (read && rest.rfind("/object/authenticated/", 0) == 0) {
    auto [bucket, key] = splitBucketKey(rest.substr(22));
    return download(ctx, &caller, req, bucket, key, false);
  }
  // Must come after the named routes: "/object/list/photos" starts with "/object/" too and would
  // be read here as the key "photos" in a bucket "list".
  if (rest.rfind("/object/", 0) == 0) {
    auto [bucket, key] = splitBucketKey(rest.substr(8));
    // "/object/photos" means the bucket and allows only the bulk DELETE. "/object/photos/" has a
    // slash, so it goes on as an object with an empty key and cannot turn into a bulk delete.
    if (key.empty() && rest.find('/', 8) == std::string::npos) {
      if (m == "DELETE") return removeMany(ctx, caller, req, bucket);
    } else {
      if (m == "POST") return upload(ctx, caller, req, bucket, key, false);
      if (m == "PUT") return upload(ctx, caller, req, bucket, key, true);
      if (read) return download(ctx, &caller, req, bucket, key, false);
      if (m == "DELETE") return removeOne(ctx, caller, bucket, key);
    }
  }
  return storageError(404, "not_found", "Route " + m + ":" + req.path + " not found");
}

}  // namespace

// bucketAndKey must be the bucket id, a slash and the normalised key, since signedDownload
// compares it as exact text. This does not look at whether the object exists or who may read it;
// signOne and signMany do so first.
std::string signObjectToken(const Context& ctx, const std::string& bucketAndKey, long long issuedAt,
                            long long expiresAt) {
  return signJwt(json{{"url", bucketAndKey}, {"iat", issuedAt}, {"exp", expiresAt}}, signingKey(ctx));
}

// Removes bytes only and leaves the rows alone. An id without bytes is passed over, and without a
// data folder there is nothing to remove.
void removeObjectFiles(const Context& ctx, const std::vector<std::string>& ids) {
  if (ctx.config.dataDir.empty()) return;
  auto store = objectStoreFor(ctx.config);
  for (const auto& id : ids) store->remove(id);
}

// The std::runtime_error handler must stay last: the libpqxx exceptions caught above derive from
// that type and would otherwise all be answered as failures of the object store.
Response handle(const Request& request, Context& ctx) {
  try {
    return route(request, ctx);
  } catch (const StorageFailure& f) {
    return f.response;
  } catch (const pqxx::broken_connection&) {
    return storageError(503, "DatabaseError", "Could not connect with the database");
  } catch (const pqxx::sql_error& e) {
    return fromSqlError(e);
  } catch (const json::exception&) {
    return storageError(400, "InvalidRequest", "A field of the request has the wrong type");
  } catch (const std::runtime_error& e) {  // the object store's failures, the file system's among them
    std::cerr << "storage: " << e.what() << "\n";
    return storageError(500, "InternalError", "The object store could not do that");
  }
}

}  // namespace gw::storage
