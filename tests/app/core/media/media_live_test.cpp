// Against the local backend: uploads into the buckets, resends, settling of a refused row, a batch
// of twenty, the task tables' rules, and another organisation's objects and rows refused.
#include "app/core/domain/tasks/data/task_attachment.h"
#include "app/core/domain/tasks/data/task_models.h"
#include "app/core/media/batch_upload.h"
#include "app/core/media/media_cache.h"
#include "app/core/media/media_upload.h"
#include "platform/async/clock.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/http_transport.h"
#include "tests/app/core/media/media_test_support.h"
#include "tests/backend/support/backend_support.h"
#include "tests/support/member_client.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using mediatest::picture;
using mediatest::runTask;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Each call builds its own transport, so the admin, worker and stranger clients of one test share
// no transport object. The bound given to it turns a silent gateway into an exception, which
// failureOf can then catch like any other failure.
std::unique_ptr<pobi::BackendClient> signedInBounded(const pobitest::TestMember& member) {
  // A request the gateway never answers fails on its own instead of stalling a test until its bound.
  return pobitest::signedIn(member, std::make_shared<pobi::QNetworkTransport>(nullptr, 30'000));
}

// What storage holds, seen by the database itself.
bool stored(const char* bucket, const QString& path) {
  // Asks the table over SQL instead of through a signed-in client, so an empty result means the
  // object is gone and not merely hidden from the member who asks. Tests use it after a refused or
  // undone upload, where a client's empty answer would prove little.
  auto db = pobitest::superuser();
  pqxx::read_transaction tx(*db);
  return !tx.exec_params("select 1 from storage.objects where bucket_id = $1 and name = $2", bucket,
                         path.toStdString())
              .empty();
}

// Counts objects at any depth below the folder, because % in a LIKE pattern also matches slashes.
// A poster lies beside its main object and would be counted too, so a caller expecting one object
// per photo must upload without posters. The folder goes into the pattern unescaped; the ids used
// here hold no wildcard characters.
int storedUnder(const char* bucket, const QString& folder) {
  auto db = pobitest::superuser();
  pqxx::read_transaction tx(*db);
  return tx.exec_params1("select count(*) from storage.objects where bucket_id = $1 and name like $2", bucket,
                         folder.toStdString() + "/%")[0]
      .as<int>();
}

// The folder of a new maintenance job of the organisation, where its photos go.
QString newJobFolder(const pobitest::TestOrg& org) {
  // The flat comes first because the job row refers to it, and its name carries a random UUID so
  // that repeated calls for one organisation create differently named flats. Each call adds a new
  // flat and a new job.
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  // The std::string copies the id while the query's row still exists; c_str() points into that
  // temporary, so keeping the bare pointer would leave it dangling after this statement.
  const std::string flat = tx.exec_params1("insert into public.flats (org_id, name) "
                                           "values ($1, 'Flat ' || gen_random_uuid()) returning id::text",
                                           org.id)[0]
                               .c_str();
  const std::string job = tx.exec_params1("insert into public.maintenance_jobs (org_id, work_date, flat_id) "
                                          "values ($1, current_date, $2) returning id::text",
                                          org.id, flat)[0]
                              .c_str();
  // Without the commit the transaction rolls back when tx is destroyed, and the storage service,
  // which works on another connection, would not find the job that the returned folder names.
  tx.commit();
  return q(org.id) + "/" + q(job);
}

// Turns a throw into a value, so that a test can compare outcomes or hand the exception on to
// settleFailedUpload. A null pointer means that fn returned normally, which statusOf reads as
// "ok".
std::exception_ptr failureOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// Reduces an outcome to one comparable string by rethrowing the exception and letting its type
// pick the handler. A storage refusal gives its status, such as "403" or "409"; a refused row
// gives its SQLSTATE, such as "42501"; a typed error without a code gives "?"; another standard
// exception gives its message. The typed handlers come first because the first matching handler
// wins.
QString statusOf(std::exception_ptr e) {
  try {
    if (e) std::rethrow_exception(e);
  } catch (const pobi::StorageException& s) {
    return s.statusCode.value_or("?");
  } catch (const pobi::PostgrestException& p) {
    return p.code.value_or("?");
  } catch (const std::exception& other) {
    return QString::fromUtf8(other.what());
  }
  return "ok";
}

// Gives each test a fresh organisation of one admin and two workers, an admin client, and one task
// owned by that organisation. The task's storage folder is "<org id>/<task id>", the shape the
// attachment bucket accepts. Tests that need a second organisation make it themselves.
class MediaLiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The cache is shared by the whole process, so it is emptied before and after a test;
    // otherwise a has() check could be answered by an entry from an earlier test.
    app::MediaCache::resetForTests();
    org = pobitest::makeOrg({"admin", "worker", "worker"});
    admin = signedInBounded(org.admin());
    task = newTask(*admin, "Replace the shower head");
    folder = q(org.id) + "/" + task.id;
  }
  void TearDown() override { app::MediaCache::resetForTests(); }

  // Inserts the task as the given client and parses the row that comes back, so the result shows
  // what the server stored and not what was sent. Keys in extra replace equal keys of the base
  // row, since QJsonObject::insert overwrites; a "title" in extra would win over the argument.
  static app::Task newTask(pobi::BackendClient& client, const QString& title, QJsonObject extra = {}) {
    QJsonObject row{{"title", title}};
    for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
    return app::Task::fromJson(runTask(client.from("tasks").insert(row).select(app::taskColumns()).single()));
  }
  // Uploads as the admin and waits for the result, throwing if the upload fails. The type is
  // declared as image/png whatever the bytes are. A thumb is stored as the poster, and a resend
  // value replaces the generated object path, which also lets a test place an object at an exact
  // path.
  app::UploadedMedia upload(const char* bucket, const QString& into, const QByteArray& bytes, const QString& name,
                            std::optional<QByteArray> thumb = {}, std::optional<QString> resend = {}) {
    return runTask(app::uploadPickedMedia(*admin, {bucket, bytes, name, "image/png", into, thumb, resend}));
  }
  // The row names no uploader, so a test can check that the server fills it in. Only the path
  // varies between calls; a caller that needs another file name overwrites the key afterwards.
  QJsonObject attachmentRow(const QString& path) const {
    return {{"task_id", task.id}, {"storage_path", path}, {"file_name", "a.png"}, {"mime_type", "image/png"},
            {"size_bytes", 3}, {"source", "camera"}};
  }

  // Declared first so that it is constructed before the other members and destroyed after them:
  // the temporary folders are in place before SetUp runs and still stand when TearDown resets the
  // cache.
  mediatest::ScopedFolders folders;
  pobitest::TestOrg org;
  std::unique_ptr<pobi::BackendClient> admin;
  app::Task task;
  QString folder;
};

TEST_F(MediaLiveTest, UploadsLandInTheirFolderAndResendsFindTheirObject) {
  const QByteArray png = picture(8, 8, "PNG");
  const app::UploadedMedia first = upload(app::bucket::kTaskAttachments, folder, png, "Küche 1.png");
  EXPECT_TRUE(first.path.startsWith(folder + "/"));
  // The umlaut and the space each become one underscore, so "Küche 1.png" ends up as "K_che_1.png"
  // behind a dash that separates it from the generated prefix.
  EXPECT_TRUE(first.path.endsWith("-K_che_1.png"));
  const pobi::StorageFileApi files = admin->storage().from(app::bucket::kTaskAttachments);
  EXPECT_EQ(runTask(files.download(first.path)), png);
  // The cache entry is waited for instead of read at once, since the upload's answer may arrive
  // before the local copy is in place.
  EXPECT_TRUE(mediatest::waitFor([&] { return app::MediaCache::has(first.path); }));

  // A queued photo sent twice lands on the object of the first send, poster included.
  const QString fixed = folder + "/entry-7-clip.mp4";
  const auto sent = upload(app::bucket::kTaskAttachments, folder, "video", "clip.mp4", QByteArray("poster"), fixed);
  const auto again = upload(app::bucket::kTaskAttachments, folder, "video", "clip.mp4", QByteArray("poster"), fixed);
  // Compares the main and the poster path together. If the second send had generated a path of its
  // own, it would differ here and leave a duplicate object in the bucket.
  EXPECT_EQ(sent, again);
  EXPECT_EQ(sent.posterPath, fixed + ".thumb.jpg");
  EXPECT_TRUE(stored(app::bucket::kTaskAttachments, *sent.posterPath));

  // The same name in the same millisecond without a resend path is a failure.
  pobi::FakeClock frozen(1'800'000'000'000);
  {
    // The generated path is "<milliseconds>-<name>". QCoro tasks start when they are called, so
    // both sends read the frozen time here and arrive at the same path before either one is waited
    // for.
    pobi::ScopedClock scoped(frozen);
    QCoro::Task<app::UploadedMedia> a = app::uploadPickedMedia(*admin, {app::bucket::kTaskAttachments, png, "same.png",
                                                                         "image/png", folder});
    QCoro::Task<app::UploadedMedia> b = app::uploadPickedMedia(*admin, {app::bucket::kTaskAttachments, png, "same.png",
                                                                         "image/png", folder});
    // The frozen clock is taken out before the event loop turns, so that waits inside the two
    // sends do not depend on a clock that stands still.
    pobi::Clock::setInstance(nullptr);
    // Either may reach the service first; the other is refused.
    QStringList outcomes{statusOf(failureOf([&] { runTask(std::move(a)); })),
                         statusOf(failureOf([&] { runTask(std::move(b)); }))};
    // Sorting removes the order of arrival from the comparison: whichever send wins, the list
    // reads "409", "ok".
    outcomes.sort();
    EXPECT_EQ(outcomes, (QStringList{"409", "ok"}));
  }
}

TEST_F(MediaLiveTest, AFailedPosterLeavesNoMainObjectBehind) {
  pobi::FakeClock frozen(1'800'000'000'001);
  // The path the upload will generate for clip.mp4 under the frozen clock, written out by hand:
  // 1800000000001, a dash, the name. It has to match exactly, or the blocking object would stand
  // at the wrong poster path and the upload would succeed.
  const QString main = folder + "/1800000000001-clip.mp4";
  // Something already stands where the poster must go.
  upload(app::bucket::kTaskAttachments, folder, "x", "x", std::nullopt, main + ".thumb.jpg");
  std::exception_ptr failure;
  {
    pobi::ScopedClock scoped(frozen);
    QCoro::Task<app::UploadedMedia> sending = app::uploadPickedMedia(
        *admin, {app::bucket::kTaskAttachments, "video", "clip.mp4", "video/mp4", folder, QByteArray("poster")});
    pobi::Clock::setInstance(nullptr);
    failure = failureOf([&] { runTask(std::move(sending)); });
  }
  EXPECT_EQ(statusOf(failure), "409");
  // The 409 belongs to the poster, yet the main object must be absent as well: a failed upload
  // returns no path, so a main object left behind could not be found by its caller.
  EXPECT_FALSE(stored(app::bucket::kTaskAttachments, main));
}

TEST_F(MediaLiveTest, ARefusedRowTakesItsObjectsAndALostAnswerFindsItsRow) {
  const auto media = upload(app::bucket::kTaskAttachments, folder, "abc", "a.png", QByteArray("poster"));
  // Removes both objects of the first upload through the same client that stored them. It is
  // passed as a callback, so settleFailedUpload decides whether it runs at all.
  const auto removal = [&]() { return app::removeMediaObjects(app::bucket::kTaskAttachments, *admin, media.path,
                                                               media.posterPath); };
  // Queries as named locals: g++ 12 mishandles temporaries inside co_await expressions.
  const auto rowFor = [&](const QString& path) -> QCoro::Task<bool> {
    // This lambda is a coroutine: it reaches admin through the lambda object and path through a
    // reference, so both must outlive the task. They do here, because rowFor, media and kept are
    // locals of the test and runTask finishes the task before they go.
    pobi::PostgrestQuery query = admin->from("task_attachments");
    query.select("id").eq("storage_path", path);
    // maybeSingle answers an empty optional when no row matches, so a missing row counts as "not
    // recorded" and is not an error.
    QCoro::Task<std::optional<QJsonObject>> asking = query.maybeSingle();
    const std::optional<QJsonObject> found = co_await std::move(asking);
    co_return found.has_value();
  };
  const auto rowCheck = [&]() { return rowFor(media.path); };

  // A row naming another task's folder is refused for good: the objects go.
  const std::exception_ptr refused = failureOf([&] {
    runTask(admin->from("task_attachments").insert(attachmentRow(q(org.id) + "/elsewhere/x.png")).select().single());
  });
  // 42501 is PostgreSQL's insufficient_privilege. It is a definite answer from the database,
  // unlike a broken connection, so settling may give up on the row and delete the objects.
  EXPECT_EQ(statusOf(refused), "42501");
  EXPECT_EQ(runTask(app::settleFailedUpload(refused, rowCheck, removal)), app::UploadFate::dropped);
  EXPECT_FALSE(stored(app::bucket::kTaskAttachments, media.path));
  EXPECT_FALSE(stored(app::bucket::kTaskAttachments, *media.posterPath));

  // The insert reached the backend but its answer was lost: the row is found and kept.
  const auto kept = upload(app::bucket::kTaskAttachments, folder, "abc", "b.png");
  const QJsonObject row = runTask(admin->from("task_attachments").insert(attachmentRow(kept.path)).select().single());
  // The exception is made by hand after the insert has succeeded, which reproduces a lost answer
  // without breaking a real connection. A transport failure does not say whether the row was
  // written, so the verdict depends on what keptCheck finds.
  const auto lost = std::make_exception_ptr(pobi::TransportException("SocketException: Connection reset by peer"));
  const auto keptCheck = [&]() { return rowFor(kept.path); };
  EXPECT_EQ(runTask(app::settleFailedUpload(lost, keptCheck, removal)), app::UploadFate::recorded);
  EXPECT_TRUE(stored(app::bucket::kTaskAttachments, kept.path));
  const auto attachment = app::TaskAttachment::fromJson(row);
  // attachmentRow sent no uploader; the value read back comes from the server and names the
  // signed-in admin.
  EXPECT_EQ(attachment.uploadedBy, q(org.admin().id));
  EXPECT_EQ(attachment.source, app::TaskAttachmentSource::camera);
}

TEST_F(MediaLiveTest, WorkMovesCopyObjectsAcrossBuckets) {
  const QString jobFolder = newJobFolder(org);
  const auto photo = upload(app::bucket::kMaintenancePhotos, jobFolder, "job photo", "leak.jpg", QByteArray("poster"));
  // The copy gets a newly generated path under the target folder, so the test checks the prefix
  // and then the bytes and does not predict the whole name.
  const QString copied = runTask(app::copyMediaObject(*admin, "leak.jpg", app::bucket::kMaintenancePhotos, photo.path,
                                                      "image/jpeg", app::bucket::kTaskAttachments, folder));
  EXPECT_TRUE(copied.startsWith(folder + "/"));
  const pobi::StorageFileApi tasks = admin->storage().from(app::bucket::kTaskAttachments);
  EXPECT_EQ(runTask(tasks.download(copied)), QByteArray("job photo"));
  EXPECT_TRUE(stored(app::bucket::kMaintenancePhotos, photo.path)) << "a copy leaves its source";

  // A poster that cannot be copied is reported and the move goes on without it.
  std::exception_ptr reported;
  // The source path was never uploaded, so the copy throws. copyPreviewOrNone hands that exception
  // to its second callback and returns an empty optional, which lets the caller continue without a
  // poster.
  const auto preview = runTask(app::copyPreviewOrNone(
      [&]() { return app::copyMediaObject(*admin, "leak.jpg.thumb.jpg", app::bucket::kMaintenancePhotos,
                                          jobFolder + "/missing.jpg", "image/jpeg", app::bucket::kTaskAttachments,
                                          folder); },
      [&](std::exception_ptr e) { reported = e; }));
  EXPECT_FALSE(preview.has_value());
  EXPECT_TRUE(reported);
}

TEST_F(MediaLiveTest, ABatchOfTwentyLandsThreeAtATime) {
  pobi::ProviderContainer container;
  int inFlight = 0, most = 0;
  QStringList started, failed;
  app::UploadBatch batch;
  // The task id and the kind together name the list of pending uploads, so the provider must be
  // read with this same target to see the batch.
  batch.target = app::uploadTarget(task.id, "attachment");
  // The photo is taken by value because the coroutine suspends twice; its name and bytes then live
  // in the coroutine's own frame. The counters are plain integers, raised before the first
  // suspension and lowered after the last, so inFlight covers both the upload and its row.
  batch.upload = [&](app::PickedPhoto photo) -> QCoro::Task<void> {
    started << photo.name;
    ++inFlight;
    most = std::max(most, inFlight);
    std::exception_ptr failure;
    try {
      app::MediaUpload what{app::bucket::kTaskAttachments, photo.bytes, photo.name, *photo.mimeType, folder};
      QCoro::Task<app::UploadedMedia> sending = app::uploadPickedMedia(*admin, std::move(what));
      const app::UploadedMedia media = co_await std::move(sending);
      QJsonObject row = attachmentRow(media.path);
      row.insert("file_name", photo.name);
      pobi::PostgrestQuery insert = admin->from("task_attachments");
      insert.insert(row);
      QCoro::Task<pobi::PostgrestResponse> writing = insert.execute();
      co_await std::move(writing);
    } catch (...) {
      // The failure is stored and rethrown further down, so that inFlight drops on both paths.
      // Without that, one failed photo would keep its slot in the count and the message of a
      // timed-out wait would mislead.
      failure = std::current_exception();
    }
    --inFlight;
    if (failure) {
      failed << photo.name + ": " + statusOf(failure);
      // Rethrown so that uploadAll learns of the failure too; noting it in the list alone would
      // make the photo look sent.
      std::rethrow_exception(failure);
    }
  };
  int refreshed = 0;
  batch.refresh = [&] { ++refreshed; };
  QList<app::PickedPhoto> photos;
  // Widths run from 16 to 35, so the twenty pictures differ in their bytes as well as in their
  // names.
  for (int i = 0; i < 20; ++i)
    photos.append({QString("proof-%1.png").arg(i), picture(16 + i, 16, "PNG"), QString("image/png"), {}, false, {}});

  app::uploadAll(container, batch, photos);
  // Nothing can land before the event loop turns: exactly three are on their way, the rest wait.
  EXPECT_EQ(inFlight, 3);
  EXPECT_EQ(started, (QStringList{"proof-0.png", "proof-1.png", "proof-2.png"}));
  // All twenty are listed as pending from the start: the three being sent and the seventeen still
  // waiting.
  EXPECT_EQ(container.read(app::pendingUploadsProvider(batch.target)).size(), 20);
  // uploadAll returns while the batch is still running, and its callbacks refer to locals of this
  // test, so the test has to wait here. The checks that follow show that the refresh came after
  // the last photo: nothing pending, twenty started, twenty objects, twenty rows.
  ASSERT_TRUE(mediatest::waitFor([&] { return refreshed == 1; }, 60'000))
      << inFlight << " still in flight, " << started.size() << " started";
  EXPECT_TRUE(failed.isEmpty()) << failed.join("; ").toStdString();
  EXPECT_TRUE(container.read(app::pendingUploadsProvider(batch.target)).isEmpty());
  // Equality checks both directions: a fourth upload at once would raise the maximum, and a batch
  // sent one by one would not reach three.
  EXPECT_EQ(most, 3);
  EXPECT_EQ(started.size(), 20);
  EXPECT_EQ(QSet<QString>(started.begin(), started.end()).size(), 20) << "each photo went up once";
  EXPECT_EQ(storedUnder(app::bucket::kTaskAttachments, folder), 20);
  EXPECT_EQ(runTask(admin->from("task_attachments").select("id").eq("task_id", task.id).rows()).size(), 20);
}

TEST_F(MediaLiveTest, AnotherOrganisationsObjectsAreRefused) {
  const auto mine = upload(app::bucket::kTaskAttachments, folder, "secret", "s.png");
  upload(app::bucket::kLostFound, q(org.id), "found", "f.png");
  const auto other = pobitest::makeOrg({"admin"});
  auto stranger = signedInBounded(other.admin());
  const pobi::StorageFileApi theirs = stranger->storage().from(app::bucket::kTaskAttachments);

  // Any failure will do for reading, since the exact status is not the point; the write below must
  // be a 403.
  EXPECT_NE(statusOf(failureOf([&] { runTask(theirs.download(mine.path)); })), "ok");
  EXPECT_NE(statusOf(failureOf([&] { runTask(theirs.createSignedUrl(mine.path, 60)); })), "ok");
  EXPECT_EQ(statusOf(failureOf([&] { runTask(theirs.upload(folder + "/planted.png", "x")); })), "403");
  // Deleting a foreign object does not throw; it answers with an empty list of removed objects.
  // That alone could be mistaken for success, so the next check asks the database whether the
  // object is still there.
  EXPECT_TRUE(runTask(theirs.remove({mine.path})).isEmpty());
  EXPECT_TRUE(stored(app::bucket::kTaskAttachments, mine.path));
  EXPECT_TRUE(runTask(theirs.list(folder)).isEmpty());
  EXPECT_TRUE(runTask(stranger->storage().from(app::bucket::kLostFound).list(q(org.id))).isEmpty());

  // Nor may anyone write outside the folder shapes of a bucket, into another team's task folder, or
  // put a job photo anywhere but under a job.
  const app::Task theirTask = newTask(*stranger, "Their task");
  struct Case {
    const char* bucket;
    QString path;
  };
  // Tried as the admin, whose own correct uploads succeed, so the path is what gets refused. The
  // cases cover a task of another organisation, a folder that names no task, a missing or surplus
  // folder level, a task folder used for job photos, another organisation's guide, and a path
  // without an organisation.
  const Case refused[] = {
      {app::bucket::kTaskAttachments, q(org.id) + "/" + theirTask.id + "/x.png"},
      {app::bucket::kTaskAttachments, q(org.id) + "/not-a-task/x.png"},
      {app::bucket::kHousekeepingProofs, q(org.id) + "/x.png"},
      {app::bucket::kHousekeepingProofs, q(org.id) + "/af/deeper/x.png"},
      {app::bucket::kLostFound, q(org.id) + "/sub/x.png"},
      {app::bucket::kMaintenancePhotos, q(org.id) + "/x/x.png"},
      {app::bucket::kMaintenancePhotos, folder + "/x.png"},
      {app::bucket::kGuide, q(other.id) + "/org/x.png"},
      {app::bucket::kGuide, q(org.id) + "/x/x.png"},  // neither the organisation's guide nor a flat's
      {app::bucket::kChatAttachments, "x.png"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.bucket + std::string(" ") + c.path.toStdString());
    const pobi::StorageFileApi files = admin->storage().from(c.bucket);
    // The body and content type equal those of the accepted uploads below, which leaves bucket and
    // path as the difference between a 403 and an "ok".
    EXPECT_EQ(statusOf(failureOf([&] { runTask(files.upload(c.path, "x", {.contentType = "image/png"})); })), "403");
  }
  const pobi::StorageFileApi photos = admin->storage().from(app::bucket::kMaintenancePhotos);
  EXPECT_EQ(statusOf(failureOf([&] {
              runTask(photos.upload(newJobFolder(org) + "/ok.png", "x", {.contentType = "image/png"}));
            })),
            "ok");
  // A chat's files go into a chat of the uploader's: the team channel here.
  const QString teamChat = q(pobitest::superuserValue(
      "select id from public.chat_channels where org_id = $1 and kind = 'general'", {org.id}));
  for (const char* bucket : {app::bucket::kHousekeepingProofs, app::bucket::kChatAttachments, app::bucket::kGuide}) {
    SCOPED_TRACE(bucket);
    const pobi::StorageFileApi files = admin->storage().from(bucket);
    // string_view compares the characters and not the pointers. The three buckets want different
    // inner folders: a chat's id for chat files, "org" for the guide, and for proofs a single
    // level whose name may be as arbitrary as "x".
    const QString inside = std::string_view(bucket) == app::bucket::kChatAttachments ? teamChat
                           : std::string_view(bucket) == app::bucket::kGuide         ? QStringLiteral("org")
                                                                                     : QStringLiteral("x");
    EXPECT_EQ(statusOf(failureOf([&] {
                runTask(files.upload(q(org.id) + "/" + inside + "/ok.png", "x", {.contentType = "image/png"}));
              })),
              "ok");
  }
  // Not into another folder of the organisation: that is no chat of theirs.
  EXPECT_EQ(statusOf(failureOf([&] {
              runTask(admin->storage().from(app::bucket::kChatAttachments).upload(q(org.id) + "/x/ok.png", "x",
                                                                                  {.contentType = "image/png"}));
            })),
            "403");
}

TEST_F(MediaLiveTest, TaskRowsFollowTheirOrganisationAndTheirPeople) {
  // The server decides the organisation and the creator, whatever the request says.
  const auto other = pobitest::makeOrg({"admin"});
  // All three extra values point at the other organisation or its admin. The returned row must
  // show the caller's organisation and identity, and no completion, because the task is not done.
  const app::Task forced = newTask(*admin, "Forced", {{"org_id", q(other.id)}, {"created_by", q(other.admin().id)},
                                                      {"completed_by", q(other.admin().id)}});
  EXPECT_EQ(forced.orgId, q(org.id));
  EXPECT_EQ(forced.createdBy, q(org.admin().id));
  EXPECT_FALSE(forced.completedBy.has_value());

  auto db = pobitest::superuser();
  {
    // Written over SQL so that the setup does not depend on the rules under test. The commit must
    // come before the members ask, since their requests run on other connections.
    pqxx::work tx(*db);
    tx.exec_params("insert into public.task_assignees (task_id, profile_id, org_id) values ($1, $2, $3)",
                   task.id.toStdString(), org.byRole("worker", 0).id, org.id);
    // Step b is inserted first but has sort order 2, so finding step a at index 0 later shows that
    // subtasks follow sort_order and not the order of insertion.
    tx.exec_params("insert into public.tasks (org_id, title, created_by, parent_task_id, sort_order) "
                   "values ($1, 'step b', $2, $3, 2), ($1, 'step a', $2, $3, 1)",
                   org.id, org.admin().id, task.id.toStdString());
    tx.commit();
  }
  auto assigned = signedInBounded(org.byRole("worker", 0));
  auto bystander = signedInBounded(org.byRole("worker", 1));
  auto stranger = signedInBounded(other.admin());

  // The empty QVariant stands for SQL null: the filter keeps tasks without a parent, so the two
  // steps appear nested in their task and not as rows of their own.
  const QJsonArray seen = runTask(assigned->from("tasks").select(app::taskColumns()).is("parent_task_id", QVariant()).rows());
  ASSERT_EQ(seen.size(), 1);
  const app::Task mine = app::Task::fromJson(seen.at(0).toObject());
  EXPECT_EQ(mine.assigneeIds(), QStringList{q(org.byRole("worker", 0).id)});
  ASSERT_EQ(mine.subtasks.size(), 2);
  EXPECT_EQ(mine.subtasks[0].title, "step a");
  EXPECT_TRUE(runTask(bystander->from("tasks").select("id").rows()).isEmpty());
  EXPECT_TRUE(runTask(stranger->from("tasks").select("id").eq("id", task.id).rows()).isEmpty());
  EXPECT_TRUE(runTask(stranger->from("task_attachments").select("id").rows()).isEmpty());

  // A worker may start their task and nothing more; a manager's approval records who and when.
  const auto update = [&](pobi::BackendClient& c, QJsonObject values) {
    // A refused update shows itself in two ways. A member who cannot see the row matches nothing
    // and gets an empty list without an error; one who can see it but may not make that change
    // gets 42501.
    return runTask(c.from("tasks").update(values).eq("id", task.id).select("id,status,completed_by,title").rows());
  };
  EXPECT_EQ(update(*assigned, {{"status", "in_progress"}}).size(), 1);
  EXPECT_EQ(statusOf(failureOf([&] { update(*assigned, {{"status", "done"}}); })), "42501");
  EXPECT_EQ(statusOf(failureOf([&] { update(*assigned, {{"title", "mine now"}}); })), "42501");
  EXPECT_TRUE(update(*bystander, {{"status", "in_progress"}}).isEmpty());
  EXPECT_TRUE(update(*stranger, {{"status", "done"}}).isEmpty());
  // The request names the other organisation's admin as completer, and the stored value must still
  // be the admin who made the call.
  const QJsonArray done = update(*admin, {{"status", "done"}, {"completed_by", q(other.admin().id)}});
  ASSERT_EQ(done.size(), 1);
  EXPECT_EQ(done.at(0)["completed_by"].toString(), q(org.admin().id));

  // Comments carry their author; a stranger cannot add to a task they cannot see.
  const QJsonObject comment = runTask(assigned->from("task_updates")
                                          .insert(QJsonObject{{"task_id", task.id}, {"body", "On it"},
                                                              {"author_id", q(org.admin().id)}})
                                          .select()
                                          .single());
  // The worker sent the admin's id as author; the row that comes back carries the worker's own.
  EXPECT_EQ(app::TaskUpdate::fromJson(comment).authorId, q(org.byRole("worker", 0).id));
  EXPECT_NE(statusOf(failureOf([&] {
              runTask(stranger->from("task_updates").insert(QJsonObject{{"task_id", task.id}, {"body", "hi"}}).execute());
            })),
            "ok");
}

}  // namespace
