/*
 * Sends both kinds of pick through one wrapper, so callers meet the same failure types whichever
 * they use.
 */
#include "app/core/platform/file_pick.h"

#include "platform/channels/channels.h"

namespace app {

namespace {

// Platform failures and a missing native side pass unchanged; anything else becomes "pick_failed".
template <typename T>
QCoro::Task<T> oneShape(QCoro::Task<T> pick) {
  std::optional<QString> other;
  // Handlers are tried in order, so the two types that pass unchanged must stand before the
  // general ones, which would recode them.
  try {
    co_return co_await std::move(pick);
  } catch (const pobi::PlatformFailure&) {
    throw;
  } catch (const pobi::MissingPlugin&) {
    throw;
  } catch (const std::exception& e) {
    // The general handlers only note the text; the single throw after them serves both.
    other = QString::fromUtf8(e.what());
  } catch (...) {
    other = QStringLiteral("unknown failure");
  }
  throw pobi::PlatformFailure(QStringLiteral("pick_failed"), *other);
}

}  // namespace

QCoro::Task<std::optional<pobi::PickedFile>> pickOneFile(pobi::FilePicker::Kind kind, QStringList allowedExtensions) {
  co_return co_await oneShape(pobi::Device::instance().filePicker().pickOne(kind, std::move(allowedExtensions)));
}

QCoro::Task<QList<pobi::PickedFile>> pickManyFiles(pobi::FilePicker::Kind kind) {
  co_return co_await oneShape(pobi::Device::instance().filePicker().pickMany(kind));
}

}  // namespace app
