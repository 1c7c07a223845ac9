// "admin-users": account actions. The member's own ones live here: delete_self and deactivate_self.
#include "backend/gateway/functions/account_support.h"
#include "backend/gateway/sessions.h"
#include "backend/gateway/storage/storage.h"

namespace gw::functions {

namespace {

// The account goes, the work stays: the user row is emptied and closed (rows of the organisation
// still point at it), the profile is marked removed and keeps the name its history shows.
Response deleteSelf(FunctionCall& call) {
  bodyText(call.body, "apple_code");  // checked for type only; the local backend has no Apple link to revoke
  const std::string& uid = call.caller.userId;
  auto lease = call.ctx.pool->acquire();
  pqxx::work tx(*lease);
  auto user = tx.exec_params(
      "update auth.users set deleted_at = now(), email = null, phone = null, encrypted_password = null, "
      "email_change = null, phone_change = null, raw_user_meta_data = '{}'::jsonb, updated_at = now() "
      "where id = $1::uuid and deleted_at is null returning 1",
      uid);
  if (user.empty()) return errorReply(401, "Sign in first");
  tx.exec_params("delete from auth.identities where user_id = $1::uuid", uid);
  tx.exec_params("delete from auth.sessions where user_id = $1::uuid", uid);
  tx.exec_params("delete from auth.one_time_tokens where user_id = $1::uuid", uid);
  actAsService(tx, call.ctx);
  tx.exec_params(
      "update public.profiles set active = false, removed_at = coalesce(removed_at, now()), username = null, "
      "contact_email = null, avatar_url = null where id = $1::uuid",
      uid);
  tx.exec_params("update public.org_memberships set active = false where user_id = $1::uuid", uid);
  auto photos = tx.exec_params(
      "delete from storage.objects where bucket_id = 'avatars' and (storage.foldername(name))[1] = $1 "
      "returning id::text",
      uid);
  tx.commit();
  forgetOpenSessions();
  std::vector<std::string> ids;
  for (const auto& row : photos) ids.emplace_back(row[0].c_str());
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

Response adminUsers(FunctionCall& call) {
  if (auto refused = refuseUnlessMember(call)) return *refused;
  if (!call.body.is_object()) return errorReply(400, "The body must be a JSON object");
  try {
    std::string action = bodyText(call.body, "action").value_or("");
    if (action == "delete_self") return deleteSelf(call);
    if (action == "deactivate_self") return deactivateSelf(call);
    return errorReply(400, "Unknown action");
  } catch (const BadField& bad) {
    return errorReply(400, "\"" + bad.field + "\" must be text");
  }
}

}  // namespace

void registerAdminUsers(Registry& r) { r.add("admin-users", adminUsers); }

}  // namespace gw::functions
