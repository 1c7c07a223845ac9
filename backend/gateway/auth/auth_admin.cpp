// The service role's user administration under /admin/users.
#include <regex>

#include "backend/gateway/auth/auth_internal.h"
#include "backend/gateway/sessions.h"

namespace gw::auth {

// "none" lifts a ban; otherwise a duration such as "24h", "90m" or "1h30m".
static std::optional<long long> banSeconds(const std::string& text) {
  // The empty optional means "lift the ban", which differs from 0 seconds: updateAdminUser writes
  // null for it, while createAdminUser has no ban to lift and skips its update.
  if (text == "none") return std::nullopt;
  static const std::regex part(R"((\d+)(h|m|s))");
  static const std::regex whole(R"(^(\d+(h|m|s))+$)");
  // The length test comes first, so an overlong text does not reach the regex matcher. "1h30m"
  // passes; "1h 30m" and "90" do not, because each number needs its unit directly behind it.
  if (text.size() > 40 || !std::regex_match(text, whole)) fail(400, "validation_failed", "invalid format for ban duration");
  // A century at most: the sum must stay a number of seconds PostgreSQL and this code can hold.
  constexpr long long kMost = 100LL * 366 * 24 * 3600;
  long long total = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), part); it != std::sregex_iterator(); ++it) {
    const std::string digits = (*it)[1];
    // Twelve digits keep std::stoll in range, and even 999999999999 hours times 3600 is about
    // 3.6e15, which a long long holds, so the cap below is compared with a true product.
    if (digits.size() > 12) fail(400, "validation_failed", "ban duration is too long");
    long long n = std::stoll(digits);
    char unit = (*it)[2].str()[0];
    // Parts add up in whatever order they come and may repeat: "1h30m" gives 3600 + 1800 = 5400.
    // The cap is tested after each part, so the running total cannot creep past it unnoticed.
    total += unit == 'h' ? n * 3600 : unit == 'm' ? n * 60 : n;
    if (total > kMost) fail(400, "validation_failed", "ban duration is too long");
  }
  return total;
}

// A missing field and a null one both come back as a null Json, which callers take as "not given".
// An empty object is not null and counts as given; other types end the request with a 400.
static Json objectField(const Json& body, const char* name) {
  auto it = body.find(name);
  if (it == body.end() || it->is_null()) return Json();
  if (!it->is_object()) fail(400, "validation_failed", std::string("\"") + name + "\" must be an object");
  return *it;
}

// Counts nothing but a literal JSON true. A missing field, false, 1 or the string "true" reads as
// false, without an error.
static bool flag(const Json& body, const char* name) {
  auto it = body.find(name);
  return it != body.end() && it->is_boolean() && it->get<bool>();
}

static Response listUsers(Call& call) {
  long long page = 1, perPage = 50;
  try {
    // Out-of-range numbers are pulled in rather than refused: page=0 becomes 1 and per_page=5000
    // becomes 1000. Text that std::stoll cannot parse, or a number too big for it, throws and
    // becomes the 400 below. With both limits the offset stays below 1e12.
    if (auto p = call.req.queryParam("page")) page = std::clamp(std::stoll(*p), 1LL, 1000000000LL);
    if (auto p = call.req.queryParam("per_page")) perPage = std::clamp(std::stoll(*p), 1LL, 1000LL);
  } catch (const std::exception&) {
    fail(400, "validation_failed", "Bad pagination parameters");
  }
  auto lease = call.ctx.pool->acquire();
  pqxx::work tx(*lease);
  long long total = tx.exec("select count(*) from auth.users")[0][0].as<long long>();
  // The id breaks ties between users created at the same moment; without it such a row could turn
  // up on two pages or on none.
  auto ids = tx.exec_params("select id::text from auth.users order by created_at desc, id limit $1 offset $2",
                            perPage, (page - 1) * perPage);
  Json users = Json::array();
  for (const auto& row : ids)
    if (auto u = loadUser(tx, row[0].c_str())) users.push_back(*u);
  tx.commit();
  Response r = Response::json(200, Json{{"users", users}, {"aud", "authenticated"}}.dump());
  r.headers["X-Total-Count"] = std::to_string(total);
  // Rounds up: 101 users at 50 a page give (101 + 49) / 50 = 3. With no users the division gives
  // 0, and std::max keeps the last page at 1.
  long long last = std::max(1LL, (total + perPage - 1) / perPage);
  std::string link;
  if (page < last)
    link += "</admin/users?page=" + std::to_string(page + 1) + "&per_page=" + std::to_string(perPage) +
            ">; rel=\"next\", ";
  link += "</admin/users?page=" + std::to_string(last) + "&per_page=" + std::to_string(perPage) + ">; rel=\"last\"";
  r.headers["Link"] = link;
  return r;
}

static Response createAdminUser(Call& call) {
  auto email = textField(call.body, "email");
  auto phone = textField(call.body, "phone");
  auto password = textField(call.body, "password");
  if ((!email || email->empty()) && (!phone || phone->empty()))
    fail(400, "validation_failed", "Cannot create a user without either an email or phone");
  std::optional<std::string> e, p;
  if (email && !email->empty()) e = normaliseEmail(*email);
  if (phone && !phone->empty()) p = normalisePhone(*phone);
  if (password) checkPasswordStrength(*password);
  Json meta = objectField(call.body, "user_metadata");
  // "data" is a fallback for a missing or null user_metadata; an empty user_metadata object still
  // wins over it.
  if (meta.is_null()) meta = objectField(call.body, "data");
  Json app = objectField(call.body, "app_metadata");
  std::optional<long long> ban;
  if (auto b = textField(call.body, "ban_duration")) ban = banSeconds(*b);

  // The request's fields have been parsed and checked by now, so a malformed one ends before it
  // takes a connection from the pool.
  auto lease = call.ctx.pool->acquire();
  pqxx::work tx(*lease);
  std::string id = createUser(tx, e, p, password, flag(call.body, "email_confirm"), flag(call.body, "phone_confirm"),
                              meta.is_null() ? Json::object() : meta, app.is_null() ? Json::object() : app,
                              "email_exists");
  // Runs in the transaction that creates the user, so no other connection sees the account without
  // its ban.
  if (ban) tx.exec_params("update auth.users set banned_until = now() + make_interval(secs => $2::float8) where id = $1::uuid",
                          id, *ban);
  auto user = loadUser(tx, id);
  tx.commit();
  return Response::json(200, user->dump());
}

static Response updateAdminUser(Call& call, const std::string& id) {
  auto lease = call.ctx.pool->acquire();
  pqxx::work tx(*lease);
  // An update that matches no row is no error in SQL, so the 404 has to come from this check. The
  // updates below share one transaction: a field refused late also undoes those written before it.
  if (!loadUser(tx, id)) fail(404, "user_not_found", "User not found");
  // A missing email leaves the column alone. An empty string leaves e unset, which is stored as
  // null and so removes the address; phone works the same way.
  if (auto email = textField(call.body, "email")) {
    std::optional<std::string> e;
    if (!email->empty()) e = normaliseEmail(*email);
    // Leaving out the user's own row lets a client send back the unchanged address without a
    // conflict.
    if (e && !tx.exec_params("select 1 from auth.users where lower(email) = $1 and id <> $2::uuid", *e, id).empty())
      fail(422, "email_exists", "A user with this email address has already been registered");
    tx.exec_params("update auth.users set email = $2 where id = $1::uuid", id, e);
  }
  if (auto phone = textField(call.body, "phone")) {
    std::optional<std::string> p;
    if (!phone->empty()) p = normalisePhone(*phone);
    if (p && !tx.exec_params("select 1 from auth.users where phone = $1 and id <> $2::uuid", *p, id).empty())
      fail(422, "phone_exists", "A user with this phone number has already been registered");
    tx.exec_params("update auth.users set phone = $2 where id = $1::uuid", id, p);
  }
  if (auto password = textField(call.body, "password")) {
    checkPasswordStrength(*password);
    tx.exec_params("update auth.users set encrypted_password = $2 where id = $1::uuid", id, hashPassword(*password));
  }
  // The confirm flags can set a confirmation but not withdraw one: false does nothing, and
  // coalesce keeps the time of the first confirmation.
  if (flag(call.body, "email_confirm"))
    tx.exec_params("update auth.users set email_confirmed_at = coalesce(email_confirmed_at, now()) where id = $1::uuid", id);
  if (flag(call.body, "phone_confirm"))
    tx.exec_params("update auth.users set phone_confirmed_at = coalesce(phone_confirmed_at, now()) where id = $1::uuid", id);
  Json meta = objectField(call.body, "user_metadata");
  // Just the fixed column and placeholder names are joined into the SQL; the client's JSON travels
  // as parameter $2.
  if (!meta.is_null())
    tx.exec_params("update auth.users set raw_user_meta_data = " + mergedMetaSql("raw_user_meta_data", "$2") +
                       " where id = $1::uuid",
                   id, meta.dump());
  Json app = objectField(call.body, "app_metadata");
  if (!app.is_null())
    tx.exec_params("update auth.users set raw_app_meta_data = " + mergedMetaSql("raw_app_meta_data", "$2") +
                       " where id = $1::uuid",
                   id, app.dump());
  if (auto b = textField(call.body, "ban_duration")) {
    auto secs = banSeconds(*b);
    if (secs) {
      tx.exec_params("update auth.users set banned_until = now() + make_interval(secs => $2::float8) where id = $1::uuid", id,
                     *secs);
      // A ban ends the user's sessions at once, not when their access tokens run out.
      tx.exec_params("delete from auth.sessions where user_id = $1::uuid", id);
    } else {
      tx.exec_params("update auth.users set banned_until = null where id = $1::uuid", id);
    }
  }
  tx.exec_params("update auth.users set updated_at = now() where id = $1::uuid", id);
  auto user = loadUser(tx, id);
  tx.commit();
  // Has to follow the commit: until then other connections still read the old session rows.
  forgetOpenSessions();
  return Response::json(200, user->dump());
}

static Response deleteAdminUser(Call& call, const std::string& id) {
  auto lease = call.ctx.pool->acquire();
  pqxx::work tx(*lease);
  if (!loadUser(tx, id)) fail(404, "user_not_found", "User not found");
  if (flag(call.body, "should_soft_delete")) {
    // The row stays for what refers to it; the addresses are freed and every way in is closed.
    tx.exec_params(
        "update auth.users set deleted_at = now(), email = null, phone = null, encrypted_password = null, "
        "email_change = null, phone_change = null, raw_user_meta_data = '{}'::jsonb, updated_at = now() "
        "where id = $1::uuid",
        id);
    // The user row is kept, so no delete on auth.users can cascade; the dependent rows have to be
    // removed table by table.
    tx.exec_params("delete from auth.identities where user_id = $1::uuid", id);
    tx.exec_params("delete from auth.sessions where user_id = $1::uuid", id);
    tx.exec_params("delete from auth.one_time_tokens where user_id = $1::uuid", id);
  } else {
    try {
      tx.exec_params("delete from auth.users where id = $1::uuid", id);
    } catch (const pqxx::foreign_key_violation&) {
      fail(500, "unexpected_failure", "Database error deleting user");
    }
  }
  tx.commit();
  forgetOpenSessions();
  return Response::json(200, "{}");
}

Response handleAdmin(Call& call, const std::string& rest) {
  // Stands before the routing, so the role check covers each branch below, including the error
  // answers.
  requireServiceRole(call);
  const std::string& m = call.req.method;
  if (rest.empty()) {
    if (m == "GET") return listUsers(call);
    if (m == "POST") return createAdminUser(call);
    fail(405, "method_not_allowed", "Method not allowed");
  }
  std::string id = rest.substr(1);
  // The id is later cast with $1::uuid, which PostgreSQL rejects with an error for malformed text.
  // Checking here turns that into the same 404 an unknown user gets.
  if (!isUuid(id)) fail(404, "user_not_found", "User not found");
  if (m == "GET") {
    auto lease = call.ctx.pool->acquire();
    pqxx::work tx(*lease);
    auto user = loadUser(tx, id);
    tx.commit();
    if (!user) fail(404, "user_not_found", "User not found");
    return Response::json(200, user->dump());
  }
  if (m == "PUT") return updateAdminUser(call, id);
  if (m == "DELETE") return deleteAdminUser(call, id);
  fail(405, "method_not_allowed", "Method not allowed");
}

}  // namespace gw::auth
