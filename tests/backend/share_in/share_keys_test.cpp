// Share keys as the backend mints and revokes them, called through the REST service by the members
// themselves; the rows are read back as the superuser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/backend/support/backend_support.h"

using nlohmann::json;

namespace {

using pobitest::superuserValue;
using pobitest::TestMember;

std::string keysOf(const std::string& userId) {
  return superuserValue("select count(*) from public.share_keys where user_id = $1", {userId});
}

// "<none>" when the member has no key for the device.
std::string hashOf(const std::string& userId, const std::string& device) {
  return superuserValue("select coalesce((select key_hash from public.share_keys where user_id = $1 and device = $2), "
                        "'<none>')", {userId, device});
}

std::string mint(const TestMember& by, const std::string& device) {
  const auto r = by.client().rpc("mint_share_key_v1", {{"p_device", device}});
  EXPECT_EQ(r.status, 200) << r.body;
  return r.status == 200 ? r.json().get<std::string>() : std::string();
}

TEST(ShareKeys, AMemberGetsAKeyPerDeviceThatTheBackendKeepsOnlyAsItsHash) {
  auto org = pobitest::makeOrg({"worker"});
  const TestMember& ann = org.byRole("worker");
  const std::string device = "dev-" + pobitest::uniqueSuffix();

  const std::string first = mint(ann, device);
  EXPECT_EQ(first.size(), 64u);
  EXPECT_EQ(hashOf(ann.id, device), superuserValue("select encode(digest($1, 'sha256'), 'hex')", {first}));
  EXPECT_EQ(superuserValue("select count(*) from public.share_keys where key_hash = $1 or device = $1", {first}), "0")
      << "the key itself is nowhere in the table";

  // Minting again replaces the device's key: the old one no longer matches.
  const std::string second = mint(ann, device);
  EXPECT_NE(second, first);
  EXPECT_EQ(keysOf(ann.id), "1");
  EXPECT_EQ(hashOf(ann.id, device), superuserValue("select encode(digest($1, 'sha256'), 'hex')", {second}));

  // Not even its owner reads the table.
  EXPECT_GE(ann.client().get("share_keys?select=key_hash").status, 400);
}

TEST(ShareKeys, AMintForNoMemberOrAnOddDeviceIsRefusedAndWritesNothing) {
  auto org = pobitest::makeOrg({"worker"});
  const TestMember& ann = org.byRole("worker");
  const std::string tag = pobitest::uniqueSuffix();
  struct Case {
    const char* what;
    pobitest::RestClient by;
    json device;
    int status;
    std::string code;
  };
  const std::vector<Case> cases{
      {"an empty device id", ann.client(), "", 400, "22023"},
      {"no device id", ann.client(), nullptr, 400, "22023"},
      {"a device id past 128 characters", ann.client(), std::string(129, 'a'), 400, "22023"},
      {"a device id with a slash", ann.client(), "dev/1", 400, "22023"},
      {"a device id with a space", ann.client(), "dev 1", 400, "22023"},
      // The grant keeps the anonymous out before the procedure runs; the service role it lets in
      // has no member, which only the procedure's own check refuses.
      {"nobody signed in", pobitest::anonClient(), "anon-" + tag, 401, ""},
      {"the service role, which is no member", pobitest::serviceClient(), "service-" + tag, 403, "42501"},
  };
  for (const Case& c : cases) {
    const auto r = c.by.rpc("mint_share_key_v1", {{"p_device", c.device}});
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    if (!c.code.empty()) EXPECT_EQ(r.errorField(), c.code) << c.what;
  }
  EXPECT_EQ(keysOf(ann.id), "0");
  EXPECT_EQ(superuserValue("select count(*) from public.share_keys where device like '%' || $1", {tag}), "0");
}

TEST(ShareKeys, RevokingRemovesOnlyTheCallersKeyOfThatDevice) {
  auto org = pobitest::makeOrg({"worker", "worker"});
  const TestMember& ann = org.byRole("worker", 0);
  const TestMember& ben = org.byRole("worker", 1);
  const std::string phone = "phone-" + pobitest::uniqueSuffix(), tablet = "tablet-" + pobitest::uniqueSuffix();
  mint(ann, phone);
  mint(ann, tablet);
  const std::string bens = mint(ben, phone);

  // No member behind the call: refused, nothing goes.
  EXPECT_EQ(pobitest::serviceClient().rpc("revoke_share_key_v1", {{"p_device", phone}}).errorField(), "42501");
  EXPECT_GE(pobitest::anonClient().rpc("revoke_share_key_v1", {{"p_device", phone}}).status, 400);
  EXPECT_EQ(keysOf(ann.id), "2");

  const auto r = ann.client().rpc("revoke_share_key_v1", {{"p_device", phone}});
  EXPECT_LT(r.status, 300) << r.body;
  EXPECT_EQ(hashOf(ann.id, phone), "<none>");
  EXPECT_NE(hashOf(ann.id, tablet), "<none>") << "her other device keeps its key";
  EXPECT_EQ(hashOf(ben.id, phone), superuserValue("select encode(digest($1, 'sha256'), 'hex')", {bens}))
      << "another member's key of the same device id stays";

  // Revoking what is not there is no error.
  EXPECT_LT(ann.client().rpc("revoke_share_key_v1", {{"p_device", phone}}).status, 300);
}

}  // namespace
