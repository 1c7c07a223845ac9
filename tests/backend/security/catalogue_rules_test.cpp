// Rules every migration must keep, read from the database catalogue: what the API roles can reach
// is under row security, nothing lends its owner's rights by accident, and nothing is open to all.
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

namespace {

TEST(CatalogueRules, ExposedObjectsStayUnderRowSecurity) {
  struct Rule {
    const char* what;
    const char* offenders;  // one text column: the objects that break the rule
  } rules[] = {
      {"tables the API roles can reach have row security",
       "select n.nspname || '.' || c.relname from pg_class c join pg_namespace n on n.oid = c.relnamespace "
       "where n.nspname in ('public', 'storage') and c.relkind in ('r', 'p') and not c.relrowsecurity "
       "and (has_table_privilege('anon', c.oid, 'select,insert,update,delete') "
       "  or has_table_privilege('authenticated', c.oid, 'select,insert,update,delete'))"},
      // A view runs with its owner's rights unless it says otherwise, which skips the row rules.
      {"readable views run as the caller, materialised views are not readable",
       "select c.relname from pg_class c join pg_namespace n on n.oid = c.relnamespace "
       "where n.nspname = 'public' and c.relkind in ('v', 'm') "
       "and (has_table_privilege('anon', c.oid, 'select') or has_table_privilege('authenticated', c.oid, 'select')) "
       "and (c.relkind = 'm' or not exists (select 1 from unnest(c.reloptions) o "
       "  where o ~* '^security_invoker=(true|on|yes|1)$'))"},
      // Pay and other guarded columns are hidden by the gateway per table; a view reading them
      // needs guards of its own.
      {"views read guarded columns only under a guard of their own",
       "select u.view_name || '.' || u.column_name || ' (from ' || u.table_name || ')' "
       "from information_schema.view_column_usage u join pobi_meta.column_guards g "
       "  on g.table_name = u.table_name and g.column_name = u.column_name "
       "where u.view_schema = 'public' and u.table_schema = 'public' and not exists ("
       "  select 1 from pobi_meta.column_guards v where v.table_name = u.view_name and v.column_name = u.column_name)"},
      {"functions with their owner's rights fix their search path",
       "select n.nspname || '.' || p.proname from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
       "where p.prosecdef and n.nspname in ('public', 'storage', 'auth', 'pobi_meta') "
       "and not exists (select 1 from unnest(coalesce(p.proconfig, '{}')) s where s like 'search_path=%')"},
      {"no table or sequence is granted to everyone",
       "select n.nspname || '.' || c.relname from pg_class c join pg_namespace n on n.oid = c.relnamespace "
       "cross join lateral aclexplode(c.relacl) a "
       "where n.nspname in ('public', 'storage', 'auth', 'pobi_meta') and a.grantee = 0"},
      // A function is callable by everyone unless revoked, definer rights or not.
      {"no function is executable by everyone",
       "select n.nspname || '.' || p.proname || '(' || pg_get_function_identity_arguments(p.oid) || ')' "
       "from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
       "cross join lateral aclexplode(coalesce(p.proacl, acldefault('f', p.proowner))) a "
       "where n.nspname in ('public', 'storage', 'auth', 'pobi_meta') and a.grantee = 0 and a.privilege_type = 'EXECUTE'"},
      {"the API roles create nothing in the exposed schemas",
       "select r || ' in ' || s from unnest(array['anon', 'authenticated']) r, unnest(array['public', 'storage']) s "
       "where has_schema_privilege(r, s, 'create')"},
  };
  auto db = pobitest::superuser();
  pqxx::read_transaction tx(*db);
  for (const auto& rule : rules) {
    std::string found;
    for (const auto& row : tx.exec(rule.offenders)) found += std::string(found.empty() ? "" : ", ") + row[0].c_str();
    EXPECT_EQ(found, "") << rule.what;
  }
}

TEST(CatalogueRules, InternalFunctionsAreNotCallableOverTheApi) {
  auto org = pobitest::makeOrg({"admin"});
  auto member = org.admin().client();
  EXPECT_EQ(member.rpc("new_support_code", nlohmann::json::object()).status, 403);
  EXPECT_EQ(pobitest::anonClient().rpc("new_support_code", nlohmann::json::object()).status, 401);
  // What the app does call stays callable.
  EXPECT_EQ(pobitest::anonClient().rpc("username_available", {{"p_username", "nobody-" + pobitest::uniqueSuffix()}}).status,
            200);
}

}  // namespace
