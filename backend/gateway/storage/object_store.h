#pragma once
// Where the bytes of stored objects live, apart from their rows. An object is named by its row's id
// and nothing else, so any store that can write, read and remove a named blob will do: a folder
// (the default, which several gateways may share), or later an S3-compatible bucket.
#include <memory>
#include <optional>
#include <string>

#include "backend/gateway/context.h"

namespace gw::storage {

class ObjectStore {
 public:
  // Bytes written where no reader looks; placed under an id, or dropped with the handle.
  class Staged {
   public:
    virtual ~Staged() = default;
    // Makes the bytes the object `id` in one step: a reader sees the old object or the new one,
    // never a part. Throws when that could not be done.
    virtual void placeAs(const std::string& id) = 0;
  };

  virtual ~ObjectStore() = default;
  virtual std::unique_ptr<Staged> stage(const std::string& bytes) = 0;
  // A copy of an existing object, staged; throws when there is no such object.
  virtual std::unique_ptr<Staged> stageCopyOf(const std::string& id) = 0;
  // The whole object, or none when there is no such object.
  virtual std::optional<std::string> read(const std::string& id) = 0;
  // Answers whether there was such an object; nothing happens when there was none.
  virtual bool remove(const std::string& id) = 0;
};

// The store of these settings: the folder "storage" under the data folder. Throws without one.
std::unique_ptr<ObjectStore> objectStoreFor(const Config& config);

}  // namespace gw::storage
