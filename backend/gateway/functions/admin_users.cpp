// "admin-users": account actions. The member's own ones (delete_self, deactivate_self), an
// admin's on other members of their organisation (set_active, delete), the office's on the
// sign-in of an account it made (set_username, reset_password) and an admin's bringing in members
// of their other organisations (list_attachable, attach).
#include "backend/gateway/auth/auth_support.h"
#include "backend/gateway/functions/account_support.h"
#include "backend/gateway/rest.h"
#include "backend/gateway/sessions.h"
#include "backend/gateway/storage/storage.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace gw::functions {

namespace {

struct BadFlag {
  std::string field;
};

// The account goes, the work stays: the user row is emptied and closed (rows of the organisation
// still point at it), the profile is marked removed and keeps the name its history shows. Answers
// false when there is no such account (any more).
bool deleteAccount(pqxx::work& tx, const Context& ctx, const std::string& uid, std::vector<std::string>& photoIds) {
  auto user = tx.exec_params(
      "update auth.users set deleted_at = now(), email = null, phone = null, encrypted_password = null, "
      "email_change = null, phone_change = null, raw_user_meta_data = '{}'::jsonb, updated_at = now() "
      "where id = $1::uuid and deleted_at is null returning 1",
      uid);
  if (user.empty()) return false;
  tx.exec_params("delete from auth.identities where user_id = $1::uuid", uid);
  tx.exec_params("delete from auth.sessions where user_id = $1::uuid", uid);
  tx.exec_params("delete from auth.one_time_tokens where user_id = $1::uuid", uid);
  actAsService(tx, ctx);
  tx.exec_params(
      "update public.profiles set active = false, removed_at = coalesce(removed_at, now()), username = null, "
      "contact_email = null, avatar_url = null where id = $1::uuid",
      uid);
  // Ended, not paused: no office brings a closed account back.
  tx.exec_params(
      "update public.org_memberships set active = false, ended_at = coalesce(ended_at, now()) where user_id = $1::uuid",
      uid);
  auto photos = tx.exec_params(
      "delete from storage.objects where bucket_id = 'avatars' and (storage.foldername(name))[1] = $1 "
      "returning id::text",
      uid);
  for (const auto& row : photos) photoIds.emplace_back(row[0].c_str());
  return true;
}

Response deleteSelf(FunctionCall& call) {
  bodyText(call.body, "apple_code");  // checked for type only; the local backend has no Apple link to revoke
  auto lease = call.ctx.pool->acquire();
  pqxx::work tx(*lease);
  std::vector<std::string> ids;
  if (!deleteAccount(tx, call.ctx, call.caller.userId, ids)) return errorReply(401, "Sign in first");
  // Her worked history stays with her employers, a shift she was on ended now; her plans still to
  // come go, everywhere.
  tx.exec_params("select pobi_meta.end_running_shifts($1::uuid)", call.caller.userId);
  tx.exec_params("select pobi_meta.forget_coming_plans($1::uuid)", call.caller.userId);
  tx.commit();
  forgetOpenSessions();
  storage::removeObjectFiles(call.ctx, ids);
  return jsonReply(200, {{"ok", true}});
}

// The organisation the caller works in when they are an active admin of it, else empty.
std::string adminOrgOf(pqxx::work& tx, const std::string& caller) {
  auto r = tx.exec_params(
      "select p.org_id::text from public.profiles p join public.org_memberships m "
      "on m.org_id = p.org_id and m.user_id = p.id and m.active and m.role = 'admin' "
      "where p.id = $1::uuid and p.active and p.removed_at is null",
      caller);
  return r.empty() ? std::string() : std::string(r[0][0].c_str());
}

// The member named by "user_id", checked to be another of the caller's organisation's people: active
// in it, or paused in it. Someone removed from it, or whose account closed, is no longer the office's.
struct Target {
  std::string org;
  std::string user;
};
std::variant<Target, Response> targetOf(pqxx::work& tx, FunctionCall& call) {
  // The app's tables are read as the service; who may act is checked here, not by row rules.
  actAsService(tx, call.ctx);
  const std::string org = adminOrgOf(tx, call.caller.userId);
  if (org.empty()) return errorReply(403, "Only an admin can do that.");
  const std::string user = bodyText(call.body, "user_id").value_or("");
  auto found = tx.exec_params(
      "select 1 from public.org_memberships where org_id = $1::uuid and user_id::text = $2 "
      "and pobi_meta.person_of(org_id, user_id)",
      org, user);
  if (found.empty()) return errorReply(404, "That person is not in this organisation.");
  if (user == call.caller.userId) return errorReply(403, "You can't do that to your own account here.");
  return Target{org, user};
}

// An owner's access is taken away only by another owner, the creator's never; the database keeps the rule.
std::optional<Response> refuseUnlessMayUnseat(pqxx::work& tx, const FunctionCall& call, const Target& t) {
  auto r = tx.exec_params("select pobi_meta.may_unseat($1::uuid, $2::uuid, $3::uuid)", t.org, call.caller.userId,
                          t.user);
  if (r[0][0].as<bool>()) return std::nullopt;
  return errorReply(403, "Only an owner can change an owner's access, and never the creator's.");
}

// Paused or back: out of schedules and the organisation's data while inactive; history stays.
Response setActive(FunctionCall& call) {
  auto it = call.body.find("active");
  if (it == call.body.end() || !it->is_boolean()) return errorReply(400, "\"active\" must be true or false");
  const bool active = it->get<bool>();
  auto lease = call.ctx.pool->acquire();
  pqxx::work tx(*lease);
  auto target = targetOf(tx, call);
  if (auto* refused = std::get_if<Response>(&target)) return *refused;
  const Target& t = std::get<Target>(target);
  if (!active)
    if (auto refused = refuseUnlessMayUnseat(tx, call, t)) return *refused;
  tx.exec_params("update public.org_memberships set active = $3 where org_id = $1::uuid and user_id = $2::uuid", t.org,
                 t.user, active);
  tx.exec_params("update public.profiles set active = $3 where id = $2::uuid and org_id = $1::uuid", t.org, t.user,
                 active);
  tx.commit();
  return jsonReply(200, {{"ok", true}, {"active", active}});
}

// Removes a member for good: only one who works in no other organisation, whose account then has
// nothing else to keep it. Her login goes, and with it her shifts, hours and pay here; the rest of
// the organisation's records keep her name.
Response deleteMember(FunctionCall& call) {
  auto lease = call.ctx.pool->acquire();
  pqxx::work tx(*lease);
  auto target = targetOf(tx, call);
  if (auto* refused = std::get_if<Response>(&target)) return *refused;
  const Target& t = std::get<Target>(target);
  if (auto refused = refuseUnlessMayUnseat(tx, call, t)) return *refused;
  // Paused elsewhere, she is still that office's to bring back.
  auto elsewhere = tx.exec_params("select pobi_meta.kept_elsewhere($2::uuid, $1::uuid)", t.user, t.org);
  if (elsewhere[0][0].as<bool>())
    return errorReply(409, "They work in other organisations too. Remove them from this one instead.");
  // Back to the gateway's own login, which closes accounts.
  tx.exec("reset role");
  std::vector<std::string> ids;
  if (!deleteAccount(tx, call.ctx, t.user, ids)) return errorReply(404, "That person is not in this organisation.");
  tx.exec_params("select pobi_meta.forget_member_work($1::uuid, $2::uuid)", t.org, t.user);
  tx.commit();
  forgetOpenSessions();
  storage::removeObjectFiles(call.ctx, ids);
  return jsonReply(200, {{"ok", true}});
}

// Paused, not gone: out of schedules and signed out everywhere; an admin can bring them back.
Response deactivateSelf(FunctionCall& call) {
  const std::string& uid = call.caller.userId;
  auto lease = call.ctx.pool->acquire();
  pqxx::work tx(*lease);
  auto user = tx.exec_params("select 1 from auth.users where id = $1::uuid and deleted_at is null for update", uid);
  if (user.empty()) return errorReply(401, "Sign in first");
  tx.exec_params("delete from auth.sessions where user_id = $1::uuid", uid);
  actAsService(tx, call.ctx);
  tx.exec_params("update public.profiles set active = false where id = $1::uuid", uid);
  tx.exec_params("update public.org_memberships set active = false where user_id = $1::uuid", uid);
  tx.commit();
  forgetOpenSessions();
  return jsonReply(200, {{"ok", true}});
}

// A refusal raised by the sign-in procedures, with the status its code stands for and its message
// without the database's context.
Response refusalOf(const pqxx::sql_error& e) {
  const PgMessage m = splitPgMessage(e.what());
  const std::string code = e.sqlstate().empty() ? m.code : e.sqlstate();
  if (code == "42501") return errorReply(403, m.message);
  if (code == "P0002") return errorReply(404, m.message);
  if (code == "22P02") return errorReply(404, "That person is not in this organisation.");  // not an id
  if (code == "22023") return errorReply(400, m.message);
  if (code == "23505") return errorReply(409, m.message);
  throw;
}

Response setUsername(FunctionCall& call) {
  const std::string user = bodyText(call.body, "user_id").value_or("");
  const std::string name = bodyText(call.body, "username").value_or("");
  auto lease = call.ctx.pool->acquire();
  pqxx::work tx(*lease);
  actAsService(tx, call.ctx);
  try {
    auto r = tx.exec_params("select pobi_meta.admin_set_username($1::uuid, $2::uuid, $3)", call.caller.userId, user,
                            name);
    const std::string stored = r[0][0].c_str();
    tx.commit();
    return jsonReply(200, {{"ok", true}, {"username", stored}});
  } catch (const pqxx::sql_error& e) {
    return refusalOf(e);
  }
}

// The password is hashed here and never reaches the database or a log in the clear. The rights
// are asked before the (costly) hash and again, in the same transaction, by the write.
Response resetPassword(FunctionCall& call) {
  const std::string user = bodyText(call.body, "user_id").value_or("");
  const std::optional<std::string> password = bodyText(call.body, "password");
  auto lease = call.ctx.pool->acquire();
  pqxx::work tx(*lease);
  actAsService(tx, call.ctx);
  try {
    tx.exec_params("select pobi_meta.sign_in_target($1::uuid, $2::uuid)", call.caller.userId, user);
    size_t chars = 0;
    for (unsigned char c : password.value_or(""))
      if ((c & 0xC0) != 0x80) ++chars;
    if (chars < 6) return errorReply(400, "Password should be at least 6 characters.");
    tx.exec_params("select pobi_meta.admin_set_password($1::uuid, $2::uuid, $3)", call.caller.userId, user,
                   auth::hashPassword(*password));
    tx.commit();
  } catch (const pqxx::sql_error& e) {
    return refusalOf(e);
  }
  forgetOpenSessions();
  return jsonReply(200, {{"ok", true}});
}

// Members of the caller's other organisations who are not (any more) in the one they run.
Response listAttachable(FunctionCall& call) {
  auto lease = call.ctx.pool->acquire();
  pqxx::work tx(*lease);
  actAsService(tx, call.ctx);
  try {
    auto rows = tx.exec_params("select id::text, username, full_name from pobi_meta.attachable_people($1::uuid)",
                               call.caller.userId);
    nlohmann::json people = nlohmann::json::array();
    for (const auto& row : rows)
      people.push_back({{"id", row[0].c_str()},
                        {"username", row[1].is_null() ? nlohmann::json() : nlohmann::json(row[1].c_str())},
                        {"full_name", row[2].is_null() ? nlohmann::json() : nlohmann::json(row[2].c_str())}});
    tx.commit();
    return jsonReply(200, {{"people", people}});
  } catch (const pqxx::sql_error& e) {
    return refusalOf(e);
  }
}

std::optional<bool> bodyFlag(const nlohmann::json& body, const char* name) {
  auto it = body.find(name);
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_boolean()) throw BadFlag{name};
  return it->get<bool>();
}

Response attach(FunctionCall& call) {
  const std::string user = bodyText(call.body, "user_id").value_or("");
  const std::string role = bodyText(call.body, "role").value_or("");
  const bool housekeeper = bodyFlag(call.body, "is_housekeeper").value_or(false);
  const bool handyman = bodyFlag(call.body, "is_handyman").value_or(false);
  auto lease = call.ctx.pool->acquire();
  pqxx::work tx(*lease);
  actAsService(tx, call.ctx);
  try {
    tx.exec_params("select pobi_meta.attach_member($1::uuid, $2::uuid, $3, $4, $5)", call.caller.userId, user, role,
                   housekeeper, handyman);
    tx.commit();
    return jsonReply(200, {{"ok", true}});
  } catch (const pqxx::sql_error& e) {
    return refusalOf(e);
  }
}

Response adminUsers(FunctionCall& call) {
  if (auto refused = refuseUnlessMember(call)) return *refused;
  if (!call.body.is_object()) return errorReply(400, "The body must be a JSON object");
  try {
    std::string action = bodyText(call.body, "action").value_or("");
    if (action == "delete_self") return deleteSelf(call);
    if (action == "deactivate_self") return deactivateSelf(call);
    if (action == "set_active") return setActive(call);
    if (action == "delete") return deleteMember(call);
    if (action == "set_username") return setUsername(call);
    if (action == "reset_password") return resetPassword(call);
    if (action == "list_attachable") return listAttachable(call);
    if (action == "attach") return attach(call);
    return errorReply(400, "Unknown action");
  } catch (const BadField& bad) {
    return errorReply(400, "\"" + bad.field + "\" must be text");
  } catch (const BadFlag& bad) {
    return errorReply(400, "\"" + bad.field + "\" must be true or false");
  }
}

}  // namespace

void registerAdminUsers(Registry& r) { r.add("admin-users", adminUsers); }

}  // namespace gw::functions
