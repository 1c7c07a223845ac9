// "guide-extract": reads the text of a guide's document (PDF, Word or Excel) once an admin has
// uploaded it, keeps it for the assistant's search and marks the file ready or unreadable. The file
// is looked up as the caller, so only an admin of its organisation can have it read.
#include <optional>
#include <string>

#include <pqxx/pqxx>

#include "backend/gateway/functions/account_support.h"
#include "backend/gateway/functions/document_text.h"
#include "backend/gateway/functions/functions.h"
#include "backend/gateway/storage/object_store.h"

namespace gw::functions {

namespace {

using nlohmann::json;

struct Found {
  std::string org, mime, objectId;
};

Response extract(FunctionCall& call) {
  if (auto refused = refuseUnlessMember(call)) return *refused;
  std::optional<std::string> fileId;
  try {
    fileId = bodyText(call.body, "file_id");
  } catch (const BadField&) {
    return errorReply(400, "bad_request");
  }
  if (!fileId || fileId->size() != 36) return errorReply(400, "bad_request");

  Found found;
  {
    auto lease = call.ctx.pool->acquire();
    pqxx::work tx(*lease);
    tx.exec_params(
        "select set_config('role', 'authenticated', true), set_config('request.jwt.claims', $1, true), "
        "set_config('request.jwt.claim.sub', $2, true), set_config('request.jwt.claim.role', 'authenticated', true), "
        "set_config('statement_timeout', $3, true)",
        json{{"sub", call.caller.userId}, {"role", "authenticated"}}.dump(), call.caller.userId,
        std::to_string(call.ctx.config.statementTimeoutMs));
    // Row rules first: the file must be one the caller sees; then only its organisation's admins.
    auto rows = tx.exec_params(
        "select f.org_id::text, f.mime, public.is_org_admin(f.org_id), "
        "(select o.id::text from storage.objects o where o.bucket_id = 'guide' and o.name = f.storage_path) "
        "from public.guide_files f where f.id::text = $1",
        *fileId);
    if (rows.empty()) return errorReply(404, "not_found");
    if (!rows[0][2].as<bool>(false)) return errorReply(403, "role");
    found = {rows[0][0].c_str(), rows[0][1].c_str(), rows[0][3].is_null() ? "" : rows[0][3].c_str()};
    tx.commit();
  }

  std::optional<std::string> text;
  if (!found.objectId.empty()) {
    try {
      const auto bytes = storage::objectStoreFor(call.ctx.config)->read(found.objectId);
      if (bytes) text = documentText(found.mime, *bytes);
    } catch (const UnreadableDocument&) {
    } catch (const std::bad_alloc&) {
    }
  }
  // A scan without a text layer reads as nothing: the assistant could not use it either.
  const bool ready = text && !text->empty();

  auto lease = call.ctx.pool->acquire();
  pqxx::work tx(*lease);
  actAsService(tx, call.ctx);
  if (ready) {
    tx.exec_params(
        "insert into public.guide_file_texts (file_id, org_id, content) values ($1::uuid, $2::uuid, $3) "
        "on conflict (file_id) do update set content = excluded.content, read_at = now()",
        *fileId, found.org, *text);
  } else {
    tx.exec_params("delete from public.guide_file_texts where file_id = $1::uuid", *fileId);
  }
  tx.exec_params("update public.guide_files set status = $2 where id = $1::uuid", *fileId,
                 std::string(ready ? "ready" : "unreadable"));
  tx.commit();
  return jsonReply(200, {{"status", ready ? "ready" : "unreadable"}});
}

}  // namespace

void registerGuideExtract(Registry& r) { r.add("guide-extract", extract); }

}  // namespace gw::functions
