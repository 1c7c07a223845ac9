/*
 * Keeps a log of records on disk, one checksummed line each, with a single background thread
 * writing for all journals. append() and rewrite() number an operation and queue it; the writer
 * handles a batch, syncs it, publishes how far it got under its lock and posts the outcome to the
 * owning journal. After a failed write the journal is broken and its operations are skipped until
 * failed() resets it, rereads the file and emits lost(). Where both locks are needed, a core's
 * `busy` is taken before the writer's `m`.
 */
#include "platform/prefs/journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace pobi {

namespace {

std::array<quint32, 256> makeCrcTable() {
  std::array<quint32, 256> table{};
  for (quint32 i = 0; i < 256; ++i) {
    quint32 c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

quint32 crc32Of(const char* data, qsizetype size) {
  static const std::array<quint32, 256> table = makeCrcTable();
  quint32 c = 0xFFFFFFFFu;
  for (qsizetype i = 0; i < size; ++i) c = table[(c ^ quint8(data[i])) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::atomic<bool> gFailWrites{false};

bool writeAll(int fd, const QByteArray& bytes) {
  if (gFailWrites.load()) return false;
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    // write() may take only part of the bytes, so the loop goes on from where it stopped; a call
    // interrupted by a signal is repeated.
    const ssize_t n = ::write(fd, data, size_t(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    left -= n;
  }
  return true;
}

// A rename or a new file is only kept across a power loss once its folder is synced too.
bool syncFolderOf(const QString& path) {
  const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
  if (dir < 0) return false;
  const bool ok = ::fsync(dir) == 0;
  ::close(dir);
  return ok;
}

enum class OpKind { append, rewrite, close };

// One queued step. `seq` orders it within its journal; `epoch` is the journal's reset count when
// it was queued, which lets the writer skip steps from before a reset. The shared core stays alive
// as long as a step refers to it.
struct Op {
  std::shared_ptr<Journal::Core> core;
  quint64 seq = 0;
  quint64 epoch = 0;
  OpKind kind = OpKind::append;
  QByteArray record;
  std::function<QByteArray()> snapshot;
};

}  // namespace

struct Journal::Core {
  QString path;
  // Held by the writer while it works on this journal's operations, and by a reset after a loss.
  std::mutex busy;
  // Under the writer's queue lock:
  Journal* owner = nullptr;
  quint64 epoch = 0;
  bool broken = false;
  quint64 done = 0;      // every operation up to here was handled (landed, lost or skipped)
  quint64 landed = 0;    // on the disk up to here
  quint64 failures = 0;  // losses the writer met
  // The writer's own (or a reset's, holding `busy`):
  int fd = -1;
  qint64 size = -1;  // the synced length of the file; -1: not known yet
};

// The one writer thread of every journal.
class JournalWriter {
 public:
  static JournalWriter& instance() {
    static JournalWriter writer;
    return writer;
  }

  std::mutex m;
  std::condition_variable doneCv;

  void push(Op op) {
    {
      std::lock_guard<std::mutex> lock(m);
      queue_.push_back(std::move(op));
      // Started with the first operation; checking under the lock keeps two pushes from starting
      // two threads.
      if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
    }
    work_.notify_one();
  }

  // Drops the queued operations of `core`; the caller holds `m`.
  void dropQueued(const Journal::Core* core) {
    std::erase_if(queue_, [core](const Op& op) { return op.core.get() == core; });
  }

  ~JournalWriter() {
    {
      std::lock_guard<std::mutex> lock(m);
      stop_ = true;
    }
    work_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

 private:
  JournalWriter() = default;

  void loop() {
    for (;;) {
      std::deque<Op> batch;
      {
        std::unique_lock<std::mutex> lock(m);
        work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        // Empty here only when stopping, so whatever was still queued gets written before the
        // thread ends.
        if (queue_.empty()) return;
        batch.swap(queue_);
      }
      // Each journal's operations in their order, one journal after another.
      while (!batch.empty()) {
        const std::shared_ptr<Journal::Core> core = batch.front().core;
        std::vector<Op> ops;
        // With A1, B1, A2 queued, A1 and A2 are handled together and B1 after them, so appends to
        // one journal can share a sync.
        for (auto it = batch.begin(); it != batch.end();) {
          if (it->core == core) {
            ops.push_back(std::move(*it));
            it = batch.erase(it);
          } else {
            ++it;
          }
        }
        handle(core, ops);
      }
    }
  }

  static bool ensureOpen(Journal::Core& core) {
    if (core.fd >= 0) return true;
    QDir().mkpath(QFileInfo(core.path).absolutePath());
    const bool existed = QFileInfo::exists(core.path);
    core.fd = ::open(QFile::encodeName(core.path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (core.fd < 0) return false;
    // What the file holds when opened counts as synced; a failed append cuts back to this length.
    core.size = ::lseek(core.fd, 0, SEEK_END);
    return existed || syncFolderOf(core.path);
  }

  static void closeFile(Journal::Core& core) {
    if (core.fd >= 0) ::close(core.fd);
    core.fd = -1;
    core.size = -1;
  }

  // Writes the gathered lines and syncs them; on a failure the file goes back to its synced length.
  static bool land(Journal::Core& core, QByteArray& lines) {
    if (lines.isEmpty()) return true;
    bool ok = ensureOpen(core) && writeAll(core.fd, lines) && ::fdatasync(core.fd) == 0;
    if (ok) {
      core.size += lines.size();
    } else if (core.fd >= 0 && core.size >= 0) {
      if (::ftruncate(core.fd, core.size) != 0 || ::fdatasync(core.fd) != 0) closeFile(core);
    }
    lines.clear();
    return ok;
  }

  // Runs one journal's operations in order, gathering neighbouring appends into one write. Take
  // append 4, append 5, rewrite 6, append 7: 4 and 5 are synced first, then 6 replaces the file,
  // then 7 lands. If 6 fails, 7 is skipped, `landed` stays at 5 and `done` still becomes 7, so
  // nobody waits for ever. `busy` is held throughout, which keeps a reset from rereading a
  // half-written file.
  void handle(const std::shared_ptr<Journal::Core>& core, std::vector<Op>& ops) {
    std::lock_guard<std::mutex> busy(core->busy);
    quint64 epoch = 0;
    bool broken = false;
    {
      std::lock_guard<std::mutex> lock(m);
      epoch = core->epoch;
      broken = core->broken;
    }
    QByteArray lines;
    quint64 pending = 0;  // the last number in `lines`
    quint64 landed = 0;
    quint64 last = 0;
    bool failed = false;
    bool closing = false;
    for (Op& op : ops) {
      last = op.seq;
      if (op.kind == OpKind::close) {
        closing = true;
        continue;
      }
      if (broken || failed || op.epoch != epoch) continue;
      if (op.kind == OpKind::append) {
        lines += Journal::frame(op.record);
        pending = op.seq;
        continue;
      }
      if (!land(*core, lines)) {
        failed = true;
        continue;
      }
      if (pending) landed = pending;
      pending = 0;
      // The rewrite puts another file under this name; a descriptor left open would go on
      // appending to the old one.
      closeFile(*core);
      // Called on the writer thread, without `m` held. An empty result means the journal is to
      // have no file, and a file already missing counts as success.
      const QByteArray snapshot = op.snapshot ? op.snapshot() : QByteArray();
      const bool ok = gFailWrites.load() ? false
                      : snapshot.isEmpty()
                          ? (!QFileInfo::exists(core->path) || (QFile::remove(core->path) && syncFolderOf(core->path)))
                          : Journal::writeWhole(core->path, {snapshot});
      if (ok)
        landed = op.seq;
      else
        failed = true;
    }
    if (!failed && !broken) {
      if (land(*core, lines)) {
        if (pending) landed = pending;
      } else {
        failed = true;
      }
    }
    if (closing) closeFile(*core);

    std::lock_guard<std::mutex> lock(m);
    if (failed) {
      core->broken = true;
      ++core->failures;
    }
    if (landed > core->landed) core->landed = landed;
    if (last > core->done) core->done = last;
    // The destructor clears `owner` under the same lock, so no event is posted to a journal that
    // is gone. After a loss only failed() is posted; it picks up the landed number itself.
    if (Journal* owner = core->owner) {
      if (failed)
        QMetaObject::invokeMethod(owner, [owner] { owner->failed(); }, Qt::QueuedConnection);
      else if (landed)
        QMetaObject::invokeMethod(owner, [owner, landed] { owner->landed(landed); }, Qt::QueuedConnection);
    }
    doneCv.notify_all();
  }

  std::condition_variable work_;
  std::deque<Op> queue_;
  std::thread thread_;
  bool stop_ = false;
};

struct Journal::Waiter {
  quint64 target = 0;
  QPromise<bool> promise;
};

Journal::Journal(const QString& path, QObject* parent) : QObject(parent), path_(path), core_(std::make_shared<Core>()) {
  core_->path = path;
  core_->owner = this;
  qint64 good = 0;
  records_ = read(path_, &good);
  QFile file(path_);
  // What a kill tore off is cut before anything is appended behind it.
  if (file.exists() && file.size() > good) file.resize(good);
}

Journal::~Journal() {
  JournalWriter& writer = JournalWriter::instance();
  // The close takes a number of its own, so waiting for it also waits for everything queued before
  // it.
  const quint64 closing = ++queued_;
  std::unique_lock<std::mutex> lock(writer.m);
  core_->owner = nullptr;
  lock.unlock();
  // push() takes the lock itself, hence the unlock above. The epoch of 0 does not matter: the
  // writer recognises a close before it compares epochs.
  writer.push(Op{core_, closing, 0, OpKind::close, {}, {}});
  lock.lock();
  writer.doneCv.wait(lock, [&] { return core_->done >= closing; });
  lock.unlock();
  for (const std::shared_ptr<Waiter>& w : waiters_) {
    w->promise.addResult(core_->landed >= w->target);
    w->promise.finish();
  }
}

quint64 Journal::append(QByteArray record) {
  const quint64 seq = ++queued_;
  JournalWriter& writer = JournalWriter::instance();
  quint64 epoch = 0;
  {
    std::lock_guard<std::mutex> lock(writer.m);
    epoch = core_->epoch;
  }
  writer.push(Op{core_, seq, epoch, OpKind::append, std::move(record), {}});
  return seq;
}

// Replaces the whole file with the one record `snapshot` returns. It is called later, on the
// writer thread, so what it captures must still be alive and readable from there.
quint64 Journal::rewrite(std::function<QByteArray()> snapshot) {
  const quint64 seq = ++queued_;
  JournalWriter& writer = JournalWriter::instance();
  quint64 epoch = 0;
  {
    std::lock_guard<std::mutex> lock(writer.m);
    epoch = core_->epoch;
  }
  writer.push(Op{core_, seq, epoch, OpKind::rewrite, {}, std::move(snapshot)});
  return seq;
}

// The future covers what is queued up to now, not later operations. It is true at once when all of
// that is already durable, and false if a loss comes first.
QFuture<bool> Journal::onDisk() {
  auto waiter = std::make_shared<Waiter>();
  waiter->target = queued_;
  waiter->promise.start();
  QFuture<bool> future = waiter->promise.future();
  if (durable_ >= waiter->target) {
    waiter->promise.addResult(true);
    waiter->promise.finish();
  } else {
    waiters_.append(waiter);
  }
  return future;
}

// Blocks until everything queued so far is handled or a loss is met. The loss is dealt with right
// here, so lost() is emitted before this returns false.
bool Journal::waitOnDisk() {
  const quint64 target = queued_;
  JournalWriter& writer = JournalWriter::instance();
  bool lostOne = false;
  quint64 landedUpTo = 0;
  {
    std::unique_lock<std::mutex> lock(writer.m);
    writer.doneCv.wait(lock, [&] { return core_->done >= target || core_->broken; });
    lostOne = core_->broken;
    landedUpTo = core_->landed;
  }
  if (lostOne) {
    failed();
    return false;
  }
  landed(landedUpTo);
  return landedUpTo >= target;
}

void Journal::landed(quint64 upTo) {
  if (upTo > durable_) durable_ = upTo;
  settle();
}

// Starts afresh after a loss. Taking `busy` waits for the writer to leave this journal; queued
// operations are dropped, and the raised epoch disowns those already taken into a batch. `done`
// moves up to the last number given out, since dropped operations will never report. The records
// are then reread, so listeners to lost() see what the disk really holds.
void Journal::failed() {
  JournalWriter& writer = JournalWriter::instance();
  {
    std::lock_guard<std::mutex> busy(core_->busy);
    {
      std::lock_guard<std::mutex> lock(writer.m);
      // Already handled (a blocking wait met the loss before its event came).
      if (!core_->broken) return;
      writer.dropQueued(core_.get());
      ++core_->epoch;
      core_->broken = false;
      if (core_->landed > durable_) durable_ = core_->landed;
      if (queued_ > core_->done) core_->done = queued_;
    }
    if (core_->fd >= 0) ::close(core_->fd);
    core_->fd = -1;
    core_->size = -1;
    records_ = read(path_);
  }
  // Every waiter left now waits for something that will not land.
  const QList<std::shared_ptr<Waiter>> waiting = std::exchange(waiters_, {});
  for (const std::shared_ptr<Waiter>& w : waiting) {
    w->promise.addResult(durable_ >= w->target);
    w->promise.finish();
  }
  emit lost();
}

void Journal::settle() {
  for (qsizetype i = 0; i < waiters_.size();) {
    if (durable_ >= waiters_[i]->target) {
      // Taken out of the list before it is finished, because a continuation may run inside
      // finish() and add another waiter.
      const std::shared_ptr<Waiter> w = waiters_.takeAt(i);
      w->promise.addResult(true);
      w->promise.finish();
    } else {
      ++i;
    }
  }
}

// Stops at the first line that is torn or fails its checksum and ignores all that follows, even
// sound lines. `good` receives the length of the sound part, which the constructor uses to cut the
// rest. The shortest valid line before its newline is 9 bytes: eight hex digits and a space, for
// an empty record.
QList<QByteArray> Journal::read(const QString& path, qint64* good) {
  QList<QByteArray> out;
  if (good) *good = 0;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return out;
  const QByteArray bytes = file.readAll();
  qsizetype at = 0;
  while (at < bytes.size()) {
    const qsizetype end = bytes.indexOf('\n', at);
    if (end < 0 || end - at < 9 || bytes[at + 8] != ' ') break;
    bool number = false;
    const quint32 crc = QByteArray::fromRawData(bytes.constData() + at, 8).toUInt(&number, 16);
    if (!number || crc != crc32Of(bytes.constData() + at + 9, end - at - 9)) break;
    out.append(bytes.mid(at + 9, end - at - 9));
    at = end + 1;
  }
  if (good) *good = at;
  return out;
}

// Writes and syncs a neighbouring ".part" file before renaming it over the old one, so a crash
// leaves either the old content or the new, never a mixture.
bool Journal::writeWhole(const QString& path, const QList<QByteArray>& records) {
  if (gFailWrites.load()) return false;
  QDir().mkpath(QFileInfo(path).absolutePath());
  const QString part = path + QStringLiteral(".part");
  const int fd = ::open(QFile::encodeName(part).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  QByteArray lines;
  for (const QByteArray& record : records) lines += frame(record);
  const bool written = writeAll(fd, lines) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written || ::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
    QFile::remove(part);
    return false;
  }
  return syncFolderOf(path);
}

// The record "123456789" becomes "cbf43926 123456789" and a newline, 10 bytes more than the
// record. A record must not contain a newline itself: read() would end the line there and the
// checksum would fail.
QByteArray Journal::frame(const QByteArray& record) {
  QByteArray line = QByteArray::number(crc32Of(record.constData(), record.size()), 16).rightJustified(8, '0');
  line.reserve(record.size() + 10);
  line += ' ';
  line += record;
  line += '\n';
  return line;
}

void Journal::failWritesForTests(bool fail) { gFailWrites.store(fail); }

QString journals::folderOf(const Prefs& prefs, const QString& name) {
  return QFileInfo(prefs.filePath()).absolutePath() + QLatin1Char('/') + name;
}

// Hex keeps characters such as a slash out of the file name: "a/b" gives "612f62.log".
QString journals::fileOf(const QString& key) { return QString::fromLatin1(key.toUtf8().toHex()) + QStringLiteral(".log"); }

}  // namespace pobi
