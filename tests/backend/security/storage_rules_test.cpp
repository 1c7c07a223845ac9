// A bucket's size and type rules hold for objects that arrive by a move, not only by an upload; a
// proof photo is touched only by the housekeeper of its place and by managers.
#include <functional>

#include <gtest/gtest.h>

#include "tests/backend/storage/storage_fixture.h"

using nlohmann::json;

namespace {

TEST(StorageRules, MovingIntoAnotherBucketObeysItsTypeRule) {
  storagetest::ensureTestBuckets();
  storagetest::TestGateway gw;
  auto org = pobitest::makeOrg({"admin"});
  const auto& me = org.admin();
  // The loose bucket takes any type in the member's own folder; "avatars" takes images only.
  std::string page = me.id + "/" + pobitest::uniqueSuffix() + "-page.html";
  ASSERT_EQ(storagetest::uploadObject(gw, me.token, storagetest::kCopiesBucket, page, "<script>1</script>", "text/html").status,
            200);
  ASSERT_EQ(storagetest::uploadObject(gw, me.token, "avatars", me.id + "/x.html", "<b>", "text/html").status, 415);

  auto move = [&](const std::string& from, const std::string& key, const std::string& to, const std::string& target) {
    json body = {{"bucketId", from}, {"sourceKey", key}, {"destinationBucket", to}, {"destinationKey", target}};
    return gw.send("POST", "/storage/v1/object/move",
                   storagetest::callerHeaders(me.token, {{"Content-Type", "application/json"}}), body.dump());
  };
  auto refused = move(storagetest::kCopiesBucket, page, "avatars", me.id + "/avatar.png");
  EXPECT_EQ(refused.status, 415) << refused.body;
  auto stayed = gw.send("GET", std::string("/storage/v1/object/authenticated/") + storagetest::kCopiesBucket + "/" + page,
                        storagetest::callerHeaders(me.token));
  EXPECT_EQ(stayed.status, 200);
  EXPECT_EQ(gw.send("GET", "/storage/v1/object/authenticated/avatars/" + me.id + "/avatar.png",
                    storagetest::callerHeaders(me.token))
                .status,
            404);

  // A move within a bucket, or of an image into "avatars", goes through.
  std::string photo = me.id + "/" + pobitest::uniqueSuffix() + "-photo.png";
  ASSERT_EQ(storagetest::uploadObject(gw, me.token, storagetest::kCopiesBucket, photo, "png").status, 200);
  EXPECT_EQ(move(storagetest::kCopiesBucket, page, storagetest::kCopiesBucket, page + ".old").status, 200);
  auto allowed = move(storagetest::kCopiesBucket, photo, "avatars", me.id + "/photo.png");
  EXPECT_EQ(allowed.status, 200) << allowed.body;
}

// Every way into an object of the proofs bucket, tried on a proof of Ivo's place by Ivo, by a
// manager and by Hana, a housekeeper of the same organisation with a place of her own.
TEST(StorageRules, AProofPhotoIsItsHousekeepersAndTheManagers) {
  storagetest::TestGateway gw;
  auto org = pobitest::makeOrg({"manager", "worker", "worker"});
  const auto& manager = org.byRole("manager");
  const auto& hana = org.byRole("worker", 0);
  const auto& ivo = org.byRole("worker", 1);
  auto placeOf = [&](const pobitest::TestMember& who) {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    const std::string round = tx.exec_params1("insert into public.daily_assignments (org_id, work_date, housekeeper_id) "
                                              "values ($1, current_date, $2) returning id::text",
                                              org.id, who.id)[0].c_str();
    const std::string flat =
        tx.exec_params1("insert into public.flats (org_id, name) values ($1, 'Flat of ' || $2) returning id::text", org.id,
                        who.fullName)[0].c_str();
    const std::string place = tx.exec_params1("insert into public.assignment_flats (org_id, assignment_id, flat_id) "
                                              "values ($1, $2, $3) returning id::text",
                                              org.id, round, flat)[0].c_str();
    tx.commit();
    return place;
  };
  const std::string hanasFolder = org.id + "/" + placeOf(hana) + "/";
  const std::string ivosFolder = org.id + "/" + placeOf(ivo) + "/";
  const std::string bucket = "housekeeping-proofs";
  auto fresh = [](const std::string& folder) { return folder + pobitest::uniqueSuffix() + "-kitchen.jpg"; };
  auto call = [&](const pobitest::TestMember& who, const std::string& method, const std::string& target,
                   const json& body, const pobitest::HeaderMap& extra = {}) {
    pobitest::HeaderMap h{{"Content-Type", "application/json"}};
    for (auto& [k, v] : extra) h[k] = v;
    return gw.send(method, target, storagetest::callerHeaders(who.token, h), body.dump());
  };
  auto transfer = [&](const pobitest::TestMember& who, const std::string& how, const std::string& from,
                      const std::string& to) {
    return call(who, "POST", "/storage/v1/object/" + how,
                 {{"bucketId", bucket}, {"sourceKey", from}, {"destinationKey", to}});
  };
  // The folder of the one who acts: where they would take a proof to, or bring one from.
  auto homeOf = [&](const pobitest::TestMember& who) { return &who == &ivo ? ivosFolder : hanasFolder; };

  // Each way acts on `key`, a proof of Ivo's place, and tells whether it got through.
  struct Way {
    const char* what;
    std::function<bool(const pobitest::TestMember&, const std::string& key)> run;
  };
  const std::vector<Way> ways = {
      {"read", [&](auto& who, auto& key) {
         auto r = gw.send("GET", "/storage/v1/object/authenticated/" + bucket + "/" + key,
                          storagetest::callerHeaders(who.token));
         return r.status == 200 && r.body == "by ivo";
       }},
      {"sign", [&](auto& who, auto& key) {
         return call(who, "POST", "/storage/v1/object/sign/" + bucket + "/" + key, {{"expiresIn", 60}}).status == 200;
       }},
      {"sign among others", [&](auto& who, auto& key) {
         auto r = call(who, "POST", "/storage/v1/object/sign/" + bucket, {{"expiresIn", 60}, {"paths", json::array({key})}});
         return r.status == 200 && r.json()[0]["signedURL"].is_string();
       }},
      {"list", [&](auto& who, auto& key) {
         auto r = call(who, "POST", "/storage/v1/object/list/" + bucket, {{"prefix", ivosFolder}});
         return r.status == 200 && r.body.find(key.substr(ivosFolder.size())) != std::string::npos;
       }},
      {"overwrite", [&](auto& who, auto& key) {
         return storagetest::uploadObject(gw, who.token, bucket, key, "forged", "image/jpeg", {{"x-upsert", "true"}})
                    .status == 200;
       }},
      {"replace", [&](auto& who, auto& key) {
         return gw.send("PUT", "/storage/v1/object/" + bucket + "/" + key,
                        storagetest::callerHeaders(who.token, {{"Content-Type", "image/jpeg"}}), "forged")
                    .status == 200;
       }},
      {"move to their own place", [&](auto& who, auto& key) {
         return transfer(who, "move", key, fresh(homeOf(who))).status == 200;
       }},
      {"copy to their own place", [&](auto& who, auto& key) {
         return transfer(who, "copy", key, fresh(homeOf(who))).status == 200;
       }},
      {"delete", [&](auto& who, auto& key) {
         return gw.send("DELETE", "/storage/v1/object/" + bucket + "/" + key, storagetest::callerHeaders(who.token))
                    .status == 200;
       }},
      {"delete among others", [&](auto& who, auto& key) {
         auto r = call(who, "DELETE", "/storage/v1/object/" + bucket, {{"prefixes", json::array({key})}});
         return r.status == 200 && r.json().size() == 1;
       }},
      {"add one beside it", [&](auto& who, auto&) {
         return storagetest::uploadObject(gw, who.token, bucket, fresh(ivosFolder), "more", "image/jpeg").status == 200;
       }},
      {"move one of their own in", [&](auto& who, auto&) {
         const std::string own = fresh(homeOf(who));
         if (storagetest::uploadObject(gw, who.token, bucket, own, "own", "image/jpeg").status != 200) return false;
         return transfer(who, "move", own, fresh(ivosFolder)).status == 200;
       }},
  };

  struct Who {
    const pobitest::TestMember& member;
    bool mayTouch;
  };
  for (const Who& who : {Who{ivo, true}, Who{manager, true}, Who{hana, false}}) {
    for (const Way& way : ways) {
      const std::string key = fresh(ivosFolder);
      ASSERT_EQ(storagetest::uploadObject(gw, ivo.token, bucket, key, "by ivo", "image/jpeg").status, 200);
      EXPECT_EQ(way.run(who.member, key), who.mayTouch) << who.member.fullName << ": " << way.what;
      if (!who.mayTouch) {
        auto kept = gw.send("GET", "/storage/v1/object/authenticated/" + bucket + "/" + key,
                            storagetest::callerHeaders(ivo.token));
        EXPECT_EQ(kept.body, "by ivo") << way.what << " changed Ivo's proof";
      }
    }
  }
}

}  // namespace
