// A bucket's size and type rules hold for objects that arrive by a move, not only by an upload; a
// proof photo is touched only by the housekeeper of its place and by managers, a task file only by
// those who see its task, a job photo only by the job's handyman and the office; a found item's photo
// and a chat file are read by all who may see them and changed only by whom their row or upload names.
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

struct Who {
  const pobitest::TestMember& member;
  bool mayTouch;     // reads the object and adds beside it
  std::string home;  // a folder of their own in the bucket: where they take an object to, or bring one from
  bool mayChange;    // replaces, moves and removes it
  Who(const pobitest::TestMember& m, bool touch, std::string h) : Who(m, touch, std::move(h), touch) {}
  Who(const pobitest::TestMember& m, bool touch, std::string h, bool change)
      : member(m), mayTouch(touch), home(std::move(h)), mayChange(change) {}
};

// Every way into an object of `bucket`, each tried by every one of `whos` on a fresh object that Ivo
// put into `folder` (and `attach` tied to a row, when given); one who may not touch it leaves it as
// it was.
void tryEveryWay(storagetest::TestGateway& gw, const std::string& bucket, const std::string& folder,
                 const pobitest::TestMember& ivo, const std::vector<Who>& whos,
                 const std::function<void(const std::string& key)>& attach = {}) {
  auto fresh = [](const std::string& in) { return in + pobitest::uniqueSuffix() + "-kitchen.jpg"; };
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

  // Each way acts on `key`, an object of Ivo's folder, and tells whether it got through.
  struct Way {
    const char* what;
    std::function<bool(const Who&, const std::string& key)> run;
    bool changes = false;
  };
  const std::vector<Way> ways = {
      {"read", [&](auto& who, auto& key) {
         auto r = gw.send("GET", "/storage/v1/object/authenticated/" + bucket + "/" + key,
                          storagetest::callerHeaders(who.member.token));
         return r.status == 200 && r.body == "by ivo";
       }},
      {"sign", [&](auto& who, auto& key) {
         return call(who.member, "POST", "/storage/v1/object/sign/" + bucket + "/" + key, {{"expiresIn", 60}}).status ==
                200;
       }},
      {"sign among others", [&](auto& who, auto& key) {
         auto r = call(who.member, "POST", "/storage/v1/object/sign/" + bucket,
                       {{"expiresIn", 60}, {"paths", json::array({key})}});
         return r.status == 200 && r.json()[0]["signedURL"].is_string();
       }},
      {"list", [&](auto& who, auto& key) {
         auto r = call(who.member, "POST", "/storage/v1/object/list/" + bucket, {{"prefix", folder}});
         return r.status == 200 && r.body.find(key.substr(folder.size())) != std::string::npos;
       }},
      {"overwrite", [&](auto& who, auto& key) {
         return storagetest::uploadObject(gw, who.member.token, bucket, key, "forged", "image/jpeg",
                                          {{"x-upsert", "true"}})
                    .status == 200;
       }, true},
      {"replace", [&](auto& who, auto& key) {
         return gw.send("PUT", "/storage/v1/object/" + bucket + "/" + key,
                        storagetest::callerHeaders(who.member.token, {{"Content-Type", "image/jpeg"}}), "forged")
                    .status == 200;
       }, true},
      {"move to their own folder", [&](auto& who, auto& key) {
         return transfer(who.member, "move", key, fresh(who.home)).status == 200;
       }, true},
      {"copy to their own folder", [&](auto& who, auto& key) {
         return transfer(who.member, "copy", key, fresh(who.home)).status == 200;
       }},
      {"delete", [&](auto& who, auto& key) {
         return gw.send("DELETE", "/storage/v1/object/" + bucket + "/" + key,
                        storagetest::callerHeaders(who.member.token))
                    .status == 200;
       }, true},
      {"delete among others", [&](auto& who, auto& key) {
         auto r = call(who.member, "DELETE", "/storage/v1/object/" + bucket, {{"prefixes", json::array({key})}});
         return r.status == 200 && r.json().size() == 1;
       }, true},
      {"add one beside it", [&](auto& who, auto&) {
         return storagetest::uploadObject(gw, who.member.token, bucket, fresh(folder), "more", "image/jpeg").status ==
                200;
       }},
      {"move one of their own in", [&](auto& who, auto&) {
         const std::string own = fresh(who.home);
         if (storagetest::uploadObject(gw, who.member.token, bucket, own, "own", "image/jpeg").status != 200) return false;
         return transfer(who.member, "move", own, fresh(folder)).status == 200;
       }},
  };

  for (const Who& who : whos) {
    for (const Way& way : ways) {
      const std::string key = fresh(folder);
      ASSERT_EQ(storagetest::uploadObject(gw, ivo.token, bucket, key, "by ivo", "image/jpeg").status, 200);
      if (attach) attach(key);
      const bool may = way.changes ? who.mayChange : who.mayTouch;
      EXPECT_EQ(way.run(who, key), may) << bucket << ", " << who.member.fullName << ": " << way.what;
      if (!may) {
        auto kept = gw.send("GET", "/storage/v1/object/authenticated/" + bucket + "/" + key,
                            storagetest::callerHeaders(ivo.token));
        EXPECT_EQ(kept.body, "by ivo") << bucket << ": " << way.what << " changed Ivo's object";
      }
    }
  }
}

std::string insertReturningId(const std::string& sql, const std::vector<std::string>& args) {
  return pobitest::committedValue(sql, args);
}

// A proof of Ivo's place, tried by Ivo, by a manager and by Hana, a housekeeper of the same
// organisation with a place of her own.
TEST(StorageRules, AProofPhotoIsItsHousekeepersAndTheManagers) {
  storagetest::TestGateway gw;
  auto org = pobitest::makeOrg({"manager", "worker", "worker"});
  const auto& manager = org.byRole("manager");
  const auto& hana = org.byRole("worker", 0);
  const auto& ivo = org.byRole("worker", 1);
  auto placeOf = [&](const pobitest::TestMember& who) {
    const std::string round =
        insertReturningId("insert into public.daily_assignments (org_id, work_date, housekeeper_id) "
                          "values ($1, current_date, $2) returning id::text",
                          {org.id, who.id});
    const std::string flat = insertReturningId(
        "insert into public.flats (org_id, name) values ($1, 'Flat of ' || $2) returning id::text", {org.id, who.fullName});
    return insertReturningId("insert into public.assignment_flats (org_id, assignment_id, flat_id) "
                             "values ($1, $2, $3) returning id::text",
                             {org.id, round, flat});
  };
  const std::string hanasFolder = org.id + "/" + placeOf(hana) + "/";
  const std::string ivosFolder = org.id + "/" + placeOf(ivo) + "/";
  tryEveryWay(gw, "housekeeping-proofs", ivosFolder, ivo,
              {Who{ivo, true, ivosFolder}, Who{manager, true, hanasFolder}, Who{hana, false, hanasFolder}});
}

// A task's files go with the task: its assignee Ivo, its watcher Wanda and the manager reach them;
// Hana, who has a task of her own in the same organisation but not this one, does not.
TEST(StorageRules, ATaskFileIsForThoseWhoSeeTheTask) {
  storagetest::TestGateway gw;
  auto org = pobitest::makeOrg({"manager", "worker", "worker", "worker"});
  const auto& manager = org.byRole("manager");
  const auto& hana = org.byRole("worker", 0);
  const auto& ivo = org.byRole("worker", 1);
  const auto& wanda = org.byRole("worker", 2);
  auto taskOf = [&](const pobitest::TestMember& who) {
    const std::string task = insertReturningId("insert into public.tasks (org_id, title, created_by) "
                                               "values ($1, 'Fix the tap', $2) returning id::text",
                                               {org.id, manager.id});
    pobitest::asSuperuser("insert into public.task_assignees (task_id, profile_id, org_id) values ($1, $2, $3)",
                          {task, who.id, org.id});
    return task;
  };
  const std::string ivosTask = taskOf(ivo);
  const std::string ivosFolder = org.id + "/" + ivosTask + "/";
  const std::string hanasFolder = org.id + "/" + taskOf(hana) + "/";
  const std::string wandasFolder = org.id + "/" + taskOf(wanda) + "/";
  pobitest::asSuperuser("insert into public.task_watchers (task_id, user_id, org_id) values ($1, $2, $3)",
                        {ivosTask, wanda.id, org.id});
  tryEveryWay(gw, "task-attachments", ivosFolder, ivo,
              {Who{ivo, true, ivosFolder}, Who{wanda, true, wandasFolder}, Who{manager, true, hanasFolder},
               Who{hana, false, hanasFolder}});

  // Not even the office adds a file under a task that does not exist.
  const std::string nowhere = org.id + "/" + pobitest::superuserValue("select gen_random_uuid()::text") + "/note.txt";
  EXPECT_EQ(storagetest::uploadObject(gw, manager.token, "task-attachments", nowhere, "x", "text/plain").status, 403);
}

// A job's photos go with the job: its handyman Ivo and the manager reach them; Hana, the handyman
// of another job, does not. Photos land only under a job of the organisation.
TEST(StorageRules, AJobPhotoIsItsHandymansAndTheOffices) {
  storagetest::TestGateway gw;
  auto org = pobitest::makeOrg({"manager", "worker", "worker"});
  const auto& manager = org.byRole("manager");
  const auto& hana = org.byRole("worker", 0);
  const auto& ivo = org.byRole("worker", 1);
  auto jobOf = [&](const pobitest::TestMember& who) {
    const std::string flat = insertReturningId(
        "insert into public.flats (org_id, name) values ($1, 'Flat of ' || $2) returning id::text", {org.id, who.fullName});
    return insertReturningId("insert into public.maintenance_jobs (org_id, work_date, handyman_id, flat_id) "
                             "values ($1, current_date, $2, $3) returning id::text",
                             {org.id, who.id, flat});
  };
  const std::string ivosFolder = org.id + "/" + jobOf(ivo) + "/";
  const std::string hanasFolder = org.id + "/" + jobOf(hana) + "/";
  tryEveryWay(gw, "maintenance-photos", ivosFolder, ivo,
              {Who{ivo, true, ivosFolder}, Who{manager, true, hanasFolder}, Who{hana, false, hanasFolder}});

  const std::string task = insertReturningId(
      "insert into public.tasks (org_id, title, created_by) values ($1, 'A task', $2) returning id::text",
      {org.id, manager.id});
  for (const std::string& folder : {pobitest::superuserValue("select gen_random_uuid()::text"), task, std::string("photos")}) {
    EXPECT_EQ(storagetest::uploadObject(gw, manager.token, "maintenance-photos", org.id + "/" + folder + "/x.jpg", "x",
                                        "image/jpeg")
                  .status,
              403)
        << folder;
  }
}

// A found item's photo is read and added to by the whole organisation; it is replaced, moved and
// removed by the office and by Ivo, who logged the item, while it waits. Hana, another worker, and
// Ivo once the item is collected, leave it as it was; a photo no item names yet is its uploader's.
TEST(StorageRules, AFoundItemsPhotoIsChangedByTheOfficeAndItsWaitingLogger) {
  storagetest::TestGateway gw;
  auto org = pobitest::makeOrg({"manager", "worker", "worker"});
  const auto& manager = org.byRole("manager");
  const auto& hana = org.byRole("worker", 0);
  const auto& ivo = org.byRole("worker", 1);
  const std::string folder = org.id + "/";
  const std::string flat =
      insertReturningId("insert into public.flats (org_id, name) values ($1, 'Flat 4') returning id::text", {org.id});
  const std::string item = insertReturningId(
      "insert into public.lost_found_items (id, org_id, created_by, name, found_flat_id, found_on, left_kind, left_link) "
      "values (gen_random_uuid(), $1, $2, 'Black phone', $3, current_date, 'link', 'https://maps.example/a') "
      "returning id::text",
      {org.id, ivo.id, flat});
  auto photoOfTheItem = [&](const std::string& key) {
    pobitest::asSuperuser("update public.lost_found_items set photo_path = $2, photo_thumb_path = $2 || '.thumb.jpg' "
                          "where id = $1",
                          {item, key});
  };
  tryEveryWay(gw, "lost-found", folder, ivo,
              {Who{ivo, true, folder, true}, Who{manager, true, folder, true}, Who{hana, true, folder, false}},
              photoOfTheItem);

  pobitest::asSuperuser("update public.lost_found_items set collected_at = now() where id = $1", {item});
  tryEveryWay(gw, "lost-found", folder, ivo, {Who{ivo, true, folder, false}, Who{manager, true, folder, true}},
              photoOfTheItem);

  tryEveryWay(gw, "lost-found", folder, ivo, {Who{ivo, true, folder, true}, Who{hana, true, folder, false}});
}

// A found item names only a photo its writer uploaded, so no worker takes over a colleague's upload
// by naming it; the office names any. Only a photo that changes is asked about.
TEST(StorageRules, AFoundItemNamesOnlyAPhotoItsWriterUploaded) {
  storagetest::TestGateway gw;
  auto org = pobitest::makeOrg({"manager", "worker", "worker"});
  const auto& manager = org.byRole("manager");
  const auto& hana = org.byRole("worker", 0);
  const auto& ivo = org.byRole("worker", 1);
  const std::string flat =
      insertReturningId("insert into public.flats (org_id, name) values ($1, 'Flat 4') returning id::text", {org.id});
  auto upload = [&](const pobitest::TestMember& who) {
    const std::string key = org.id + "/" + pobitest::uniqueSuffix() + "-found.jpg";
    EXPECT_EQ(storagetest::uploadObject(gw, who.token, "lost-found", key, "by " + who.fullName, "image/jpeg").status, 200);
    return key;
  };
  const std::string hanas = upload(hana), ivos = upload(ivo), ivosThumb = upload(ivo);
  const std::string nobodys = org.id + "/" + pobitest::uniqueSuffix() + "-never.jpg";
  const std::string job = insertReturningId(
      "insert into public.maintenance_jobs (org_id, work_date, handyman_id, flat_id) values ($1, current_date, $2, $3) "
      "returning id::text",
      {org.id, ivo.id, flat});
  const std::string ivosJobPhoto = org.id + "/" + job + "/" + pobitest::uniqueSuffix() + "-boiler.jpg";
  ASSERT_EQ(storagetest::uploadObject(gw, ivo.token, "maintenance-photos", ivosJobPhoto, "boiler", "image/jpeg").status,
            200);
  auto item = [&](const std::string& id, const json& photo) {
    json row = {{"id", id}, {"org_id", org.id}, {"category", "electronics"}, {"name", "Black phone"},
                {"found_flat_id", flat}, {"found_on", "2026-03-01"}, {"left_kind", "link"},
                {"left_link", "https://maps.example/a"}};
    row.update(photo);
    return row;
  };
  auto photoOf = [](const std::string& id) {
    return pobitest::superuserValue(
        "select coalesce((select coalesce(photo_path, '-') || ' ' || coalesce(photo_thumb_path, '-') "
        "from public.lost_found_items where id = $1), '<none>')",
        {id});
  };

  struct Case {
    const char* what;
    const pobitest::TestMember* by;
    json photo;
    int status;
  };
  for (const Case& c : std::vector<Case>{
           {"a worker naming a colleague's photo", &ivo, {{"photo_path", hanas}}, 403},
           {"a worker naming it as the thumbnail", &ivo, {{"photo_path", ivos}, {"photo_thumb_path", hanas}}, 403},
           {"a worker naming a photo nobody uploaded", &ivo, {{"photo_path", nobodys}}, 403},
           {"a worker naming their photo of another bucket", &ivo, {{"photo_path", ivosJobPhoto}}, 403},
           {"a worker naming their own photos", &ivo, {{"photo_path", ivos}, {"photo_thumb_path", ivosThumb}}, 201},
           {"the office naming a worker's photo", &manager, {{"photo_path", hanas}}, 201},
       }) {
    const std::string id = pobitest::newId();
    auto r = c.by->client().post("lost_found_items", item(id, c.photo));
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    if (c.status == 403) {
      EXPECT_EQ(r.errorField("code"), "42501") << c.what;
      EXPECT_EQ(photoOf(id), "<none>") << c.what << " wrote the item";
    }
  }

  // An item of Ivo's moved onto Hana's photo is refused; one whose photo the office replaced still
  // takes his other edits.
  const std::string his = pobitest::newId();
  ASSERT_EQ(ivo.client().post("lost_found_items", item(his, {{"photo_path", ivos}})).status, 201);
  EXPECT_EQ(ivo.client().patch("lost_found_items?id=eq." + his, {{"photo_path", hanas}}).errorField("code"), "42501");
  EXPECT_EQ(photoOf(his), ivos + " -");
  ASSERT_LT(manager.client().patch("lost_found_items?id=eq." + his, {{"photo_path", hanas}}).status, 300);
  EXPECT_LT(ivo.client().patch("lost_found_items?id=eq." + his, {{"name", "Black phone, cracked"}, {"photo_path", hanas}})
                .status,
            300);
  EXPECT_EQ(pobitest::superuserValue("select name from public.lost_found_items where id = $1", {his}),
            "Black phone, cracked");
}

// A chat file is the chat's to read and add to; only the member who uploaded it replaces, moves or
// removes it, so nobody swaps the photo behind another member's message.
TEST(StorageRules, AChatFileIsChangedOnlyByItsUploader) {
  storagetest::TestGateway gw;
  auto org = pobitest::makeOrg({"admin", "worker", "worker"});
  const auto& admin = org.admin();
  const auto& hana = org.byRole("worker", 0);
  const auto& ivo = org.byRole("worker", 1);
  const std::string crew = pobitest::superuserValue("select gen_random_uuid()::text");
  auto made = admin.client().rpc("create_channel_v1",
                                 {{"p_id", crew}, {"p_name", "Crew"}, {"p_members", json::array({hana.id, ivo.id})}});
  ASSERT_EQ(made.status, 200) << made.body;
  const std::string folder = org.id + "/" + crew + "/";
  tryEveryWay(gw, "chat-attachments", folder, ivo,
              {Who{ivo, true, folder, true}, Who{hana, true, folder, false}, Who{admin, true, folder, false}});
}

}  // namespace
