#pragma once
// Test buckets beside "avatars" (a private one and a public one, both writable only in the
// member's own folder) and small calls of the storage service.
#include <string>

#include "tests/backend/storage/test_gateway.h"

namespace storagetest {

inline constexpr const char* kCopiesBucket = "storage-test-copies";
inline constexpr const char* kPublicBucket = "storage-test-public";

// Creates the test buckets and their rules once per database.
void ensureTestBuckets();

pobitest::HttpResponse uploadObject(TestGateway& gw, const std::string& token, const std::string& bucket,
                                    const std::string& key, const std::string& bytes,
                                    const std::string& contentType = "image/png", const pobitest::HeaderMap& extra = {});

// Number of object files on the gateway's disk.
size_t filesOnDisk(const TestGateway& gw);

}  // namespace storagetest
