#include "backend/gateway/storage/object_store.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace gw::storage {

namespace {

namespace fs = std::filesystem;

std::runtime_error systemFailure(const std::string& what, const fs::path& path) {
  return std::runtime_error(what + " " + path.string() + ": " + std::strerror(errno));
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closing can report a write that failed late (a full disk over a network file system).
  bool close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

void writeAll(int fd, const char* data, size_t size, const fs::path& path) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw systemFailure("could not write", path);
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// Objects in one folder named by id; new bytes are written in full to a private file beside them,
// flushed to disk, and renamed over the name, which replaces a file in one step on every POSIX file
// system. Gateways that share the folder therefore never serve a part, whoever wrote it.
class FolderStore : public ObjectStore {
 public:
  explicit FolderStore(fs::path root) : root_(std::move(root)) {
    fs::create_directories(root_ / "objects");
    fs::create_directories(root_ / "incoming");
  }

  std::unique_ptr<Staged> stage(const std::string& bytes) override {
    auto staged = std::make_unique<FolderStaged>(*this);
    Fd fd(::open(staged->path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0640));
    if (fd.get() < 0) throw systemFailure("could not create", staged->path);
    writeAll(fd.get(), bytes.data(), bytes.size(), staged->path);
    if (::fsync(fd.get()) != 0 || !fd.close()) throw systemFailure("could not write", staged->path);
    return staged;
  }

  std::unique_ptr<Staged> stageCopyOf(const std::string& id) override {
    auto bytes = read(id);
    if (!bytes) throw std::runtime_error("no object " + id + " to copy");
    return stage(*bytes);
  }

  std::optional<std::string> read(const std::string& id) override {
    const fs::path path = objectPath(id);
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
      if (errno == ENOENT) return std::nullopt;
      throw systemFailure("could not open", path);
    }
    std::string out;
    char buffer[1 << 16];
    while (true) {
      ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        throw systemFailure("could not read", path);
      }
      out.append(buffer, static_cast<size_t>(n));
    }
    return out;
  }

  bool remove(const std::string& id) override {
    std::error_code ec;
    return fs::remove(objectPath(id), ec);
  }

 private:
  struct FolderStaged : Staged {
    explicit FolderStaged(FolderStore& s) : store(s), path(s.root_ / "incoming" / (randomName() + ".part")) {}
    ~FolderStaged() override {
      std::error_code ec;
      if (!placed) fs::remove(path, ec);
    }
    void placeAs(const std::string& id) override {
      const fs::path target = store.objectPath(id);
      if (::rename(path.c_str(), target.c_str()) != 0) throw systemFailure("could not place", target);
      placed = true;
      // The new name survives a crash of the machine too, as the row that points at it does.
      Fd dir(::open((store.root_ / "objects").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (dir.get() >= 0) ::fsync(dir.get());
    }
    FolderStore& store;
    fs::path path;
    bool placed = false;
  };

  static std::string randomName() {
    unsigned char raw[16];
    RAND_bytes(raw, sizeof raw);
    static const char* hex = "0123456789abcdef";
    std::string name;
    for (unsigned char c : raw) {
      name.push_back(hex[c >> 4]);
      name.push_back(hex[c & 15]);
    }
    return name;
  }

  fs::path objectPath(const std::string& id) const { return root_ / "objects" / id; }

  fs::path root_;
};

}  // namespace

std::unique_ptr<ObjectStore> objectStoreFor(const Config& config) {
  if (config.dataDir.empty()) throw std::invalid_argument("storage has no data folder");
  return std::make_unique<FolderStore>(fs::path(config.dataDir) / "storage");
}

}  // namespace gw::storage
