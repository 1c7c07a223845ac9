/*
 * Prepares buckets and a row policy directly in the database as the superuser, then lets tests
 * upload through a gateway and count what landed in its data directory. Counting reads the disk
 * itself, so a test can check a response against the real files.
 */
#include "tests/backend/storage/storage_fixture.h"

#include <mutex>

namespace storagetest {

void ensureTestBuckets() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    // call_once covers one process; this lock makes other test processes wait until the commit,
    // since the policy's check and its creation are two steps that could otherwise collide.
    tx.exec("select pg_advisory_xact_lock(90900901)");
    tx.exec(R"SQL(
insert into storage.buckets (id, name, public) values
  ('storage-test-copies', 'storage-test-copies', false), ('storage-test-public', 'storage-test-public', true)
on conflict (id) do nothing;
do $$ begin
  if not exists (select 1 from pg_policies where schemaname = 'storage' and policyname = 'storage_test_own_folder') then
    create policy storage_test_own_folder on storage.objects for all to authenticated
      using (bucket_id in ('storage-test-copies', 'storage-test-public') and (storage.foldername(name))[1] = auth.uid()::text)
      with check (bucket_id in ('storage-test-copies', 'storage-test-public')
                  and (storage.foldername(name))[1] = auth.uid()::text);
  end if;
end $$;
)SQL");
    tx.commit();
  });
}

pobitest::HttpResponse uploadObject(TestGateway& gw, const std::string& token, const std::string& bucket,
                                    const std::string& key, const std::string& bytes, const std::string& contentType,
                                    const pobitest::HeaderMap& extra) {
  pobitest::HeaderMap h{{"Content-Type", contentType}, {"Cache-Control", "max-age=3600"}};
  // Extra headers go in last, so they replace the defaults on an equal name.
  for (auto& [k, v] : extra) h[k] = v;
  return gw.send("POST", "/storage/v1/object/" + bucket + "/" + key, callerHeaders(token, h), bytes);
}

size_t filesOnDisk(const TestGateway& gw) {
  auto dir = gw.dataDir() / "storage" / "objects";
  // A missing directory counts as zero files; directory_iterator would throw on it.
  if (!std::filesystem::exists(dir)) return 0;
  size_t n = 0;
  for (auto& e : std::filesystem::directory_iterator(dir)) n += e.is_regular_file() ? 1 : 0;
  return n;
}

}  // namespace storagetest
