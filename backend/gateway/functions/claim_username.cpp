// "claim-username": a member creates a username (claim), changes it (rename) or sets their own name
// (set_name). A username account signs in with the username at the synthetic domain, so a claim
// writes that address into the account and the username into the member's profile.
#include <regex>

#include "backend/gateway/functions/account_support.h"

namespace gw::functions {

namespace {

using nlohmann::json;

// Trims ASCII whitespace and lowers A to Z, so "  Ann.Lee " gives "ann.lee". Empty or all-blank
// text gives an empty string, which wellFormedUsername then refuses; other bytes pass through
// unchanged and are left to that check as well.
std::string normalisedUsername(const std::string& text) {
  size_t a = text.find_first_not_of(" \t\r\n\f\v");
  if (a == std::string::npos) return {};
  size_t b = text.find_last_not_of(" \t\r\n\f\v");
  std::string out = text.substr(a, b - a + 1);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The set has no '@', so a name cannot bring a separator of its own into the address built from
// it, and no capitals, so name plus suffix can be compared with the lowered email. The pattern is
// compiled once, on the first call.
bool wellFormedUsername(const std::string& name) {
  static const std::regex pattern("^[a-z0-9._-]{3,32}$");
  return std::regex_match(name, pattern);
}

// Control characters become blanks, runs of blanks one space, ends trimmed; 1 to 60 UTF-16 units.
std::optional<std::string> cleanFullName(const std::string& raw) {
  std::string spaced;
  for (char ch : raw) {
    unsigned char c = static_cast<unsigned char>(ch);
    // Bytes of multi-byte UTF-8 characters are 0x80 or higher, so this test never splits one.
    spaced.push_back(c < 0x20 || c == 0x7F ? ' ' : ch);
  }
  std::string out;
  bool blank = false;
  for (char ch : spaced) {
    if (ch == ' ') {
      blank = true;
      continue;
    }
    // A blank is held back until a visible character follows, which is why leading and trailing
    // ones are never written: " Ann \t Lee " gives "Ann Lee".
    if (blank && !out.empty()) out.push_back(' ');
    blank = false;
    out.push_back(ch);
  }
  size_t units = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    // "Zoë" is four bytes but counts 3; a character whose lead byte is 0xF0 counts 2.
    units += c >= 0xF0 ? 2 : 1;        // outside the basic plane: a surrogate pair
  }
  if (units < 1 || units > 60) return std::nullopt;
  return out;
}

// Serves both actions in one transaction: lock the account, check its state, then the name, then
// write account and profile. State errors outrank "invalid", because a missing username is only an
// empty name until wellFormedUsername sees it. Each early return drops tx uncommitted, which rolls
// it back.
Response claimOrRename(FunctionCall& call, bool rename) {
  auto raw = bodyText(call.body, "username");
  std::string name = normalisedUsername(raw.value_or(""));
  auto lease = call.ctx.pool->acquire();
  // Declared after the lease, so it is destroyed first and the transaction has ended before the
  // connection is released.
  pqxx::work tx(*lease);
  // "for update" holds the account row until the transaction ends, so two requests from one member
  // run one after the other and the second sees the first one's email.
  auto user = tx.exec_params(
      "select lower(coalesce(email, '')), public.username_domain() from auth.users "
      "where id = $1::uuid and deleted_at is null for update",
      call.caller.userId);
  if (user.empty()) return errorReply(401, "Sign in first");
  std::string email = user[0][0].c_str();
  std::string suffix = "@" + std::string(user[0][1].c_str());
  // The email must be longer than the suffix, so a bare "@domain" does not count as having a
  // username.
  bool hasUsername = email.size() > suffix.size() && email.compare(email.size() - suffix.size(), suffix.size(), suffix) == 0;

  if (!rename && hasUsername) return errorReply(400, "has_username");
  // The update below overwrites email, so without this check a claim would replace an address the
  // member already signs in with.
  if (!rename && !email.empty()) return errorReply(400, "has_email");
  if (rename && !hasUsername) return errorReply(400, "no_username");
  if (!wellFormedUsername(name)) return errorReply(400, "invalid");
  // Renaming to the current name succeeds without writing anything.
  if (rename && email == name + suffix) return jsonReply(200, {{"username", name}});

  // Nothing is committed unless both the account and the profile take the name.
  auto taken = tx.exec_params("select 1 from auth.users where lower(email) = $1 and id <> $2::uuid", name + suffix,
                              call.caller.userId);
  if (!taken.empty()) return errorReply(409, "taken");
  try {
    // coalesce keeps an earlier confirmation time, and the jsonb || replaces just the username
    // key, leaving other metadata as it was.
    tx.exec_params(
        "update auth.users set email = $2, email_confirmed_at = coalesce(email_confirmed_at, now()), "
        "raw_user_meta_data = raw_user_meta_data || jsonb_build_object('username', $3::text), updated_at = now() "
        "where id = $1::uuid",
        call.caller.userId, name + suffix, name);
    actAsService(tx, call.ctx);
    if (!tx.exec_params("select 1 from public.profiles where username = $1 and id <> $2::uuid", name, call.caller.userId)
             .empty())
      return errorReply(409, "taken");
    tx.exec_params("update public.profiles set username = $2 where id = $1::uuid", call.caller.userId, name);
    tx.commit();
  } catch (const pqxx::unique_violation&) {
    // Someone claimed it between the check and the write.
    return errorReply(409, "taken");
  }
  return jsonReply(200, {{"username", name}});
}

// Needs no prior select: the update itself finds the account, and no returned row means it is
// absent or deleted, so nothing is committed. The name is validated before a connection is taken.
Response setName(FunctionCall& call) {
  auto raw = bodyText(call.body, "full_name");
  auto name = raw ? cleanFullName(*raw) : std::nullopt;
  if (!name) return errorReply(400, "invalid_name");
  auto lease = call.ctx.pool->acquire();
  pqxx::work tx(*lease);
  auto user = tx.exec_params(
      "update auth.users set raw_user_meta_data = raw_user_meta_data || jsonb_build_object('full_name', $2::text), "
      "updated_at = now() where id = $1::uuid and deleted_at is null returning 1",
      call.caller.userId, *name);
  if (user.empty()) return errorReply(401, "Sign in first");
  actAsService(tx, call.ctx);
  tx.exec_params("update public.profiles set full_name = $2 where id = $1::uuid", call.caller.userId, *name);
  tx.commit();
  return jsonReply(200, {{"full_name", *name}});
}

// A body without "action" is treated as a claim. A BadField thrown on the way is caught here and,
// for the two name fields, answered with the same codes as a badly formed value.
Response claimUsername(FunctionCall& call) {
  if (auto refused = refuseUnlessMember(call)) return *refused;
  if (!call.body.is_object()) return errorReply(400, "The body must be a JSON object");
  try {
    std::string action = bodyText(call.body, "action").value_or("claim");
    if (action == "claim") return claimOrRename(call, false);
    if (action == "rename") return claimOrRename(call, true);
    if (action == "set_name") return setName(call);
    return errorReply(400, "Unknown action");
  } catch (const BadField& bad) {
    if (bad.field == "username") return errorReply(400, "invalid");
    if (bad.field == "full_name") return errorReply(400, "invalid_name");
    return errorReply(400, "\"" + bad.field + "\" must be text");
  }
}

}  // namespace

void registerClaimUsername(Registry& r) { r.add("claim-username", claimUsername); }

}  // namespace gw::functions
