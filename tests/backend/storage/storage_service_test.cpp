// The storage service over HTTP: uploads, access by the row rules, signed links, listing, removal
// and copies, against a gateway in this process on the shared database.
#include <gtest/gtest.h>

#include "tests/backend/storage/storage_fixture.h"

namespace {

using storagetest::callerHeaders;
using storagetest::uploadObject;
using nlohmann::json;

// The gateway and both organisations are static because gtest builds a new fixture object for each
// test, while these are made once for the suite. Tests therefore share stored objects and the
// gateway's clock: keys need a unique part, counts are compared with an earlier count, and a moved
// clock has to be put back.
class StorageService : public ::testing::Test {
 protected:
  // The buckets come first, so that they and their policy exist before a test uploads into them.
  static void SetUpTestSuite() {
    storagetest::ensureTestBuckets();
    gw_ = new storagetest::TestGateway();
    team_ = new pobitest::TestOrg(pobitest::makeOrg({"admin", "worker"}));
    outsider_ = new pobitest::TestOrg(pobitest::makeOrg({"admin"}));
  }
  static void TearDownTestSuite() {
    delete gw_;
    delete team_;
    delete outsider_;
  }

  // Three points of view on the same object: the owner, a worker of her organisation, and the
  // admin of another one, whose role there must give her nothing here.
  static const pobitest::TestMember& owner() { return team_->admin(); }
  static const pobitest::TestMember& teammate() { return team_->byRole("worker"); }
  static const pobitest::TestMember& stranger() { return outsider_->admin(); }

  // A fresh key in the owner's avatar folder.
  static std::string ownKey(const std::string& name = "photo.png") {
    // The first folder is the member's id, which the write rule compares with the caller. The
    // suffix keeps a key from meeting one left by another test or an earlier run, which would
    // answer 409 instead of 200.
    return owner().id + "/" + pobitest::uniqueSuffix() + "-" + name;
  }
  // The target is the full path with any query, already encoded. An empty token stands for a
  // caller who is not signed in.
  static pobitest::HttpResponse get(const std::string& token, const std::string& target) {
    return gw_->send("GET", target, callerHeaders(token));
  }
  static pobitest::HttpResponse postJson(const std::string& token, const std::string& target, const json& body,
                                         const pobitest::HeaderMap& extra = {}) {
    pobitest::HeaderMap h{{"Content-Type", "application/json"}};
    for (auto& [k, v] : extra) h[k] = v;
    return gw_->send("POST", target, callerHeaders(token, h), body.dump());
  }

  static storagetest::TestGateway* gw_;
  static pobitest::TestOrg* team_;
  static pobitest::TestOrg* outsider_;
};

storagetest::TestGateway* StorageService::gw_ = nullptr;
pobitest::TestOrg* StorageService::team_ = nullptr;
pobitest::TestOrg* StorageService::outsider_ = nullptr;

TEST_F(StorageService, UploadDownloadAndTheDuplicateRule) {
  std::string key = ownKey();
  auto up = uploadObject(*gw_, owner().token, "avatars", key, "first");
  ASSERT_EQ(up.status, 200) << up.body;
  EXPECT_EQ(up.json()["Key"], "avatars/" + key);

  // The path with "authenticated" and the one without must give the same answer, headers included.
  for (const std::string prefix : {"/storage/v1/object/authenticated/avatars/", "/storage/v1/object/avatars/"}) {
    auto down = get(owner().token, prefix + key);
    ASSERT_EQ(down.status, 200) << down.body;
    EXPECT_EQ(down.body, "first");
    EXPECT_EQ(down.header("content-type"), "image/png");
    EXPECT_EQ(down.header("x-content-type-options"), "nosniff");
    EXPECT_EQ(down.header("cache-control"), "max-age=3600");
    // Checks only the start of the header, because the file name after it holds a random suffix.
    EXPECT_EQ(down.header("content-disposition")->rfind("inline; filename=\"", 0), 0u);
  }

  // No overwrite without x-upsert: refused in the service's shape, the first bytes kept.
  auto again = uploadObject(*gw_, owner().token, "avatars", key, "second");
  ASSERT_EQ(again.status, 409);
  EXPECT_EQ(again.json(), (json{{"statusCode", "409"}, {"error", "Duplicate"}, {"message", "The resource already exists"}}));
  EXPECT_EQ(get(owner().token, "/storage/v1/object/authenticated/avatars/" + key).body, "first");

  // The same upload that was just refused passes once the header asks for an overwrite.
  auto upsert = uploadObject(*gw_, owner().token, "avatars", key, "second", "image/png", {{"x-upsert", "true"}});
  ASSERT_EQ(upsert.status, 200) << upsert.body;
  EXPECT_EQ(get(owner().token, "/storage/v1/object/authenticated/avatars/" + key).body, "second");

  // PUT replaces an existing object without x-upsert, and the stored content type changes along
  // with the bytes.
  auto update = gw_->send("PUT", "/storage/v1/object/avatars/" + key,
                          callerHeaders(owner().token, {{"Content-Type", "image/jpeg"}}), "third");
  ASSERT_EQ(update.status, 200) << update.body;
  auto down = get(owner().token, "/storage/v1/object/authenticated/avatars/" + key);
  EXPECT_EQ(down.body, "third");
  EXPECT_EQ(down.header("content-type"), "image/jpeg");
}

// Each refusal has its own status, so a client can tell a wrong type, a body too large, an unknown
// bucket and a missing sign-in apart.
TEST_F(StorageService, RefusesWhatTheBucketDoesNotTake) {
  auto html = uploadObject(*gw_, owner().token, "avatars", ownKey("page.html"), "<script>", "text/html");
  EXPECT_EQ(html.status, 415) << html.body;
  // 5 * 1024 * 1024 + 1 is 5242881 bytes, one more than 5 MiB; a bucket that took larger files
  // would break this check.
  auto big = uploadObject(*gw_, owner().token, "avatars", ownKey(), std::string(5 * 1024 * 1024 + 1, 'x'));
  EXPECT_EQ(big.status, 413) << big.body;
  auto noBucket = uploadObject(*gw_, owner().token, "no-such-bucket", ownKey(), "x");
  EXPECT_EQ(noBucket.status, 404);
  EXPECT_EQ(noBucket.json()["error"], "Bucket not found");
  auto anonymous = uploadObject(*gw_, "", "avatars", ownKey(), "x");
  EXPECT_EQ(anonymous.status, 403) << anonymous.body;
}

TEST_F(StorageService, KeysThatEscapeTheBucketAreRefusedAndNothingIsWritten) {
  // Earlier tests leave their files on the shared gateway, so the check compares counts rather
  // than expecting an empty disk.
  size_t before = storagetest::filesOnDisk(*gw_);
  const std::string id = owner().id;
  const std::string targets[] = {
      "%2E%2E/" + id + "/x.png",          // the bucket's parent
      id + "/%2E%2E/%2E%2E/etc/passwd",   // climbing out of the folder
      "/" + id + "/x.png",                // absolute
      id + "%5Cx.png",                    // backslash
      id + "/x%00.png",                   // NUL
  };
  // uploadObject puts the key into the URL as it stands, so the escapes reach the gateway
  // undecoded: %2E%2E stands for "..", %5C for a backslash and %00 for a NUL. A check made before
  // decoding would miss them.
  for (const auto& t : targets) {
    auto r = uploadObject(*gw_, owner().token, "avatars", t, "x");
    EXPECT_EQ(r.status, 400) << t << ": " << r.body;
    // The body is parsed only for the expected status; another answer may not be JSON, and parsing
    // it would throw and hide the remaining targets.
    if (r.status == 400) {
      EXPECT_EQ(r.json()["error"], "InvalidKey") << t;
    }
  }
  // Here the key comes from the JSON body instead of the URL, so it needs the same check on
  // another route. The source was not uploaded by this test, and the bad destination still gives
  // 400, not 404.
  auto copy = postJson(owner().token, "/storage/v1/object/copy",
                       {{"bucketId", "avatars"}, {"sourceKey", id + "/x.png"}, {"destinationKey", "../x.png"}});
  EXPECT_EQ(copy.status, 400);
  EXPECT_EQ(storagetest::filesOnDisk(*gw_), before);
}

TEST_F(StorageService, MembersWriteOnlyInTheirOwnFolder) {
  std::string key = ownKey();
  ASSERT_EQ(uploadObject(*gw_, owner().token, "avatars", key, "mine").status, 200);

  // The key is new, so the 403 comes from the folder's owner and not from a clash with an existing
  // object.
  auto foreign = uploadObject(*gw_, teammate().token, "avatars", owner().id + "/intruder.png", "x");
  EXPECT_EQ(foreign.status, 403) << foreign.body;
  EXPECT_EQ(foreign.json()["error"], "Unauthorized");
  // Asking for an overwrite does not lift the write rule.
  auto overwrite = uploadObject(*gw_, teammate().token, "avatars", key, "x", "image/png", {{"x-upsert", "true"}});
  EXPECT_EQ(overwrite.status, 403) << overwrite.body;

  // Removing what the caller may not delete is no error: the answer is 200 with an empty list. A
  // client has to read the list to learn what really went.
  auto removed = gw_->send("DELETE", "/storage/v1/object/avatars",
                           callerHeaders(teammate().token, {{"Content-Type", "application/json"}}),
                           json{{"prefixes", {key}}}.dump());
  ASSERT_EQ(removed.status, 200);
  EXPECT_EQ(removed.json(), json::array());
  // The destination is in the teammate's own folder, so it is the source that stops the move. It
  // is reported as 404 although a teammate can read such an object.
  auto moved = postJson(teammate().token, "/storage/v1/object/move",
                        {{"bucketId", "avatars"}, {"sourceKey", key}, {"destinationKey", teammate().id + "/taken.png"}});
  EXPECT_EQ(moved.status, 404);
  // Reading the bytes back as the owner shows that none of the four attempts changed or removed
  // the object.
  EXPECT_EQ(get(owner().token, "/storage/v1/object/authenticated/avatars/" + key).body, "mine");
}

TEST_F(StorageService, TeamReadsAvatarsOtherOrganisationsDoNot) {
  std::string key = ownKey();
  ASSERT_EQ(uploadObject(*gw_, owner().token, "avatars", key, "face").status, 200);
  EXPECT_EQ(get(teammate().token, "/storage/v1/object/authenticated/avatars/" + key).body, "face");

  // The empty string is the caller without a session. Both callers get 404 rather than 403, so the
  // answer does not reveal that the object exists, and neither can obtain a signed link to what
  // they cannot read.
  for (const std::string& token : {stranger().token, std::string()}) {
    auto down = get(token, "/storage/v1/object/authenticated/avatars/" + key);
    EXPECT_EQ(down.status, 404) << down.body;
    auto sign = postJson(token, "/storage/v1/object/sign/avatars/" + key, {{"expiresIn", 60}});
    EXPECT_EQ(sign.status, 404) << sign.body;
  }
  // A private bucket is never served on the public path.
  EXPECT_EQ(gw_->send("GET", "/storage/v1/object/public/avatars/" + key).status, 404);
}

TEST_F(StorageService, PublicBucketServesWithoutAKey) {
  std::string key = owner().id + "/" + pobitest::uniqueSuffix() + ".png";
  ASSERT_EQ(uploadObject(*gw_, owner().token, storagetest::kPublicBucket, key, "open").status, 200);
  // Sent with no caller headers at all; the bucket being public is what lets the read through.
  auto down = gw_->send("GET", std::string("/storage/v1/object/public/") + storagetest::kPublicBucket + "/" + key);
  ASSERT_EQ(down.status, 200) << down.body;
  EXPECT_EQ(down.body, "open");
}

TEST_F(StorageService, SignedLinksWorkUntilTheyExpireAndCannotBeAltered) {
  // The key is used as URL text, so the stored name has a space, and the signed link has to encode
  // it again.
  std::string key = ownKey("a%20b.png");  // "a b.png" once decoded
  std::string other = ownKey();
  ASSERT_EQ(uploadObject(*gw_, owner().token, "avatars", key, "A").status, 200);
  ASSERT_EQ(uploadObject(*gw_, owner().token, "avatars", other, "B").status, 200);

  // The teammate signs, not the owner: being able to read the object is enough to make a link to
  // it.
  auto sign = postJson(teammate().token, "/storage/v1/object/sign/avatars/" + key, {{"expiresIn", 60}});
  ASSERT_EQ(sign.status, 200) << sign.body;
  // The link is relative to /storage/v1, which the caller has to put in front before using it.
  std::string link = sign.json()["signedURL"];
  ASSERT_EQ(link.rfind("/object/sign/avatars/", 0), 0u) << link;
  EXPECT_NE(link.find("a%20b.png?token="), std::string::npos) << link;

  // Works without any key or session.
  auto down = gw_->send("GET", "/storage/v1" + link);
  ASSERT_EQ(down.status, 200) << down.body;
  EXPECT_EQ(down.body, "A");

  // The 6 skips "token=", leaving the bare token.
  std::string token = link.substr(link.find("token=") + 6);
  std::string altered = token;
  // Swaps a character for one that surely differs. It is not the last one, because the final
  // character of unpadded base64url can carry bits that decoding ignores, and changing those might
  // leave the token valid.
  altered[altered.size() - 3] = altered[altered.size() - 3] == 'A' ? 'B' : 'A';
  auto bad = gw_->send("GET", "/storage/v1/object/sign/avatars/" + key + "?token=" + altered);
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.json()["error"], "InvalidJWT");
  // The token is intact here but was made for the first key, so it fails with a different error
  // than a damaged one.
  auto elsewhere = gw_->send("GET", "/storage/v1/object/sign/avatars/" + other + "?token=" + token);
  EXPECT_EQ(elsewhere.status, 400);
  EXPECT_EQ(elsewhere.json()["error"], "InvalidSignature");

  // One second past the 60 the link was signed for.
  gw_->advanceClock(61);
  auto expired = gw_->send("GET", "/storage/v1" + link);
  EXPECT_EQ(expired.status, 400);
  EXPECT_EQ(expired.json()["message"], "jwt expired");
  // Later requests use the same gateway, so the clock goes back. The checks in between are
  // EXPECTs, which do not leave the test on failure and skip this.
  gw_->advanceClock(-61);

  // Signing several paths answers 200 as a whole and reports each path in its own entry, in the
  // order asked: the first has a link and a null error, the missing one the reverse.
  auto many = postJson(owner().token, "/storage/v1/object/sign/avatars",
                       {{"expiresIn", 60}, {"paths", {other, owner().id + "/missing.png"}}});
  ASSERT_EQ(many.status, 200) << many.body;
  auto list = many.json();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(list[0]["error"].is_null());
  EXPECT_EQ(gw_->send("GET", "/storage/v1" + list[0]["signedURL"].get<std::string>()).body, "B");
  EXPECT_TRUE(list[1]["signedURL"].is_null());
  EXPECT_FALSE(list[1]["error"].is_null());
}

TEST_F(StorageService, ListShowsOneLevelAndRemoveTakesFilesAway) {
  std::string folder = owner().id + "/list-" + pobitest::uniqueSuffix();
  for (const std::string name : {"b.png", "a.png", "deeper/c.png"})
    ASSERT_EQ(uploadObject(*gw_, owner().token, "avatars", folder + "/" + name, name).status, 200);

  // Turns a listing into plain names. A folder has no row of its own and so comes with a null id;
  // it is marked with a trailing "/" to tell it from a file.
  auto names = [&](const json& body) {
    auto r = postJson(owner().token, "/storage/v1/object/list/avatars", body);
    EXPECT_EQ(r.status, 200) << r.body;
    std::vector<std::string> out;
    for (auto& e : r.json()) out.push_back(e["name"].get<std::string>() + (e["id"].is_null() ? "/" : ""));
    return out;
  };
  // The uploads went in as b, a, deeper/c, so this order shows sorting by name without being
  // asked. "deeper/c.png" appears only as its folder.
  EXPECT_EQ(names({{"prefix", folder}}), (std::vector<std::string>{"a.png", "b.png", "deeper/"}));
  // Of a.png, b.png and deeper/, skipping one and taking one leaves b.png. The slash at the end of
  // the prefix makes no difference.
  EXPECT_EQ(names({{"prefix", folder + "/"}, {"limit", 1}, {"offset", 1}}), (std::vector<std::string>{"b.png"}));
  EXPECT_EQ(names({{"prefix", folder}, {"sortBy", {{"column", "name"}, {"order", "desc"}}}}),
            (std::vector<std::string>{"deeper/", "b.png", "a.png"}));
  // Another organisation sees nothing there.
  auto foreign = postJson(stranger().token, "/storage/v1/object/list/avatars", {{"prefix", folder}});
  EXPECT_EQ(foreign.json(), json::array());

  // Counted after the three uploads, so the difference below is the removal alone.
  size_t before = storagetest::filesOnDisk(*gw_);
  // Three keys are sent and one of them does not exist. It is left out of the answer without
  // failing the request, hence two entries and two files fewer.
  auto removed = gw_->send("DELETE", "/storage/v1/object/avatars",
                           callerHeaders(owner().token, {{"Content-Type", "application/json"}}),
                           json{{"prefixes", {folder + "/a.png", folder + "/deeper/c.png", folder + "/none.png"}}}.dump());
  ASSERT_EQ(removed.status, 200) << removed.body;
  EXPECT_EQ(removed.json().size(), 2u);
  // The count is read right after the answer, so the files must be gone from disk by the time the
  // service replies, not in some later sweep.
  EXPECT_EQ(storagetest::filesOnDisk(*gw_), before - 2);
  // The folder "deeper" vanishes with its last object, since a folder is no more than a shared
  // start of keys.
  EXPECT_EQ(names({{"prefix", folder}}), (std::vector<std::string>{"b.png"}));
}

TEST_F(StorageService, CopiesBetweenBucketsAndMoves) {
  std::string key = ownKey();
  ASSERT_EQ(uploadObject(*gw_, owner().token, "avatars", key, "original").status, 200);
  std::string target = owner().id + "/copy-" + pobitest::uniqueSuffix() + ".png";
  // destinationBucket makes this a copy across buckets; the move further down leaves it out and
  // stays in the same bucket.
  json body = {{"bucketId", "avatars"}, {"sourceKey", key}, {"destinationKey", target},
               {"destinationBucket", storagetest::kCopiesBucket}};
  auto copy = postJson(owner().token, "/storage/v1/object/copy", body);
  ASSERT_EQ(copy.status, 200) << copy.body;
  EXPECT_EQ(copy.json()["Key"], std::string(storagetest::kCopiesBucket) + "/" + target);
  auto down = get(owner().token, std::string("/storage/v1/object/authenticated/") + storagetest::kCopiesBucket + "/" + target);
  EXPECT_EQ(down.body, "original");
  // The content type given at the upload travels with the copy.
  EXPECT_EQ(down.header("content-type"), "image/png");

  // Repeating the same copy meets the object just made: like a plain upload, it does not
  // overwrite.
  EXPECT_EQ(postJson(owner().token, "/storage/v1/object/copy", body).status, 409);
  // The teammate may read the source but not write into the owner's folder of the other bucket.
  body["destinationKey"] = owner().id + "/teammate-" + pobitest::uniqueSuffix() + ".png";
  // The destination is a fresh key, so the refusal cannot be the 409 of an existing object.
  EXPECT_EQ(postJson(teammate().token, "/storage/v1/object/copy", body).status, 403);

  std::string moved = owner().id + "/moved-" + pobitest::uniqueSuffix() + ".png";
  auto move = postJson(owner().token, "/storage/v1/object/move",
                       {{"bucketId", "avatars"}, {"sourceKey", key}, {"destinationKey", moved}});
  ASSERT_EQ(move.status, 200) << move.body;
  // A move leaves nothing at the old key, and the bytes are found at the new one. The earlier copy
  // did not consume the source, or this move would have had nothing to take.
  EXPECT_EQ(get(owner().token, "/storage/v1/object/authenticated/avatars/" + key).status, 404);
  EXPECT_EQ(get(owner().token, "/storage/v1/object/authenticated/avatars/" + moved).body, "original");
}

}  // namespace
