// A bucket's size and type rules hold for objects that arrive by a move, not only by an upload.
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

}  // namespace
