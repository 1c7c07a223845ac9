/*
 * Decides for each message whether a translation can be offered, fetches it on demand and says
 * what to draw. TranslatedTexts keeps one TranslatedText per message id; asking it for a face
 * creates or updates that view. A view first detects the source language, which puts it in the
 * ready or idle phase, and a tap or a shown field then starts translate(), which goes through
 * preparing and back to ready. Phase changes go through set(), which asks for a redraw when the
 * face differs. Work that outlives its view checks mounted_ after each wait.
 */
#include "app/features/chat/ui/conversation/translated_text.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/features/chat/data/translation.h"
#include "platform/async/clock.h"
#include "platform/async/timeout.h"

#include <array>

namespace app {

// The added 1 keeps a line whose value is 0 from dropping out of the product.
size_t TranslatedFace::hash() const {
  return translation ? qHash(*translation) ^ (size_t(line) + 1) * 0x9e3779b97f4a7c15ULL : size_t(line);
}

TranslatedText::TranslatedText(Env env, Fields fields) : env_(std::move(env)), f_(std::move(fields)) {}

void TranslatedText::build() { maybeRun(); }

QString TranslatedText::target() const { return baseCode(env_.target ? env_.target() : QString()); }

TranslatedFace TranslatedText::face() const {
  TranslatedFace out;
  const bool onScreen = shownNow() && translation_.has_value();
  if (onScreen) out.translation = translation_;
  if (!f_.shown && phase_ != Phase::idle) {
    // The order matters: work in progress hides everything else, a translation on screen wins over
    // an earlier failure, and the offer to translate is what remains.
    if (phase_ == Phase::preparing) out.line = TranslatedFace::Line::preparing;
    else if (onScreen) out.line = TranslatedFace::Line::seeOriginal;
    else if (failed_) out.line = TranslatedFace::Line::failed;
    else out.line = TranslatedFace::Line::translate;
  }
  return out;
}

void TranslatedText::update(Fields fields) {
  // The new fields are in place before anything else runs, since maybeRun() and translate() read
  // f_.
  const Fields old = std::exchange(f_, std::move(fields));
  if (old.text != f_.text || old.mine != f_.mine) maybeRun();
  // Only the step to shown starts a translation; repeated updates with the same value don't start
  // it again.
  if (f_.shown == true && old.shown != true && !translation_) [[maybe_unused]] auto going = translate();
}

void TranslatedText::dependenciesChanged() { maybeRun(); }

void TranslatedText::switchChanged(bool on) {
  // Clears the line at once; the translation itself is kept. maybeRun() then detects again, as the
  // switch is part of its key.
  if (!on) set(Phase::idle, false);
  maybeRun();
}

// Runs detection only when one of its inputs has changed. The key for a Spanish text may be
// "Hola|en|true|false"; face() is asked for often, and without this test each call would detect
// again and put a shown translation away.
void TranslatedText::maybeRun() {
  if (!mounted_ || !env_.container) return;
  const bool enabled = env_.container->read(translateMessagesProvider);
  const QString to = target();
  const QString key = QStringList{f_.text, to, enabled ? QStringLiteral("true") : QStringLiteral("false"),
                                  f_.mine ? QStringLiteral("true") : QStringLiteral("false")}
                          .join(QLatin1Char('|'));
  if (runKey_ == key) return;
  runKey_ = key;
  detect(enabled, to);
}

void TranslatedText::detect(bool enabled, const QString& to) {
  // The service is made here, ready for a translation that a known source language would start.
  (void)env_.container->read(translationServiceProvider);
  source_.reset();
  // detectLanguage is itself tested, as it may hold no function. A text already in the target
  // language gets no source: found "es" with target "en" sets source_, found "en" does not.
  if (enabled && !f_.text.trimmed().isEmpty() && detectLanguage)
    if (const auto found = detectLanguage(f_.text); found && baseCode(*found) != to) source_ = baseCode(*found);
  // Without a source language nothing can be translated, and the line stays away.
  set(source_ ? Phase::ready : Phase::idle, false);
}

// Taps during preparation are ignored. After a failure a tap tries again; on a shown translation
// it returns to the original but keeps the result, so the next tap shows it without a request.
void TranslatedText::tap() {
  if (phase_ == Phase::preparing) return;
  if (failed_) {
    tell(true);
    [[maybe_unused]] auto again = translate();
  } else if (shownNow() && translation_) {
    set(Phase::ready, false);
    tell(false);
  } else {
    tell(true);
    [[maybe_unused]] auto going = translate();
  }
}

void TranslatedText::tell(bool shown) const {
  if (f_.onShown) f_.onShown(shown);
}

void TranslatedText::set(Phase phase, std::optional<bool> shown) {
  // Taken before the phase changes, to compare with the face afterwards. An absent `shown` leaves
  // shown_ as it is.
  const TranslatedFace before = face();
  phase_ = phase;
  if (shown) shown_ = *shown;
  if (mounted_ && env_.redraw && !(face() == before)) env_.redraw();
}

namespace {

// Platform refusals and missing models are the device's business, not faults of the app.
bool worthReporting(const std::exception_ptr& e) {
  try {
    // Throwing it again is how the type inside an exception_ptr can be told apart.
    std::rethrow_exception(e);
  } catch (const TranslationPlatformError&) {
    return false;
  } catch (const TranslationNotReady&) {
    return false;
  } catch (...) {
    return true;
  }
}

// The strings and the service are taken by value, so they live in the coroutine while it is
// suspended. If the target's pack is refused, the source's is not asked for.
QCoro::Task<bool> preparePacks(std::shared_ptr<TranslationService> service, QString target, QString source) {
  auto first = service->ensurePack(target);
  if (!co_await std::move(first)) co_return false;
  auto second = service->ensurePack(source);
  co_return co_await std::move(second);
}

}  // namespace

QCoro::Task<void> TranslatedText::translate() {
  if (translation_) {
    set(Phase::ready, true);
    co_return;
  }
  if (!source_ || phase_ == Phase::preparing || !mounted_ || !env_.container) co_return;
  // Keeps the view alive over the waits even if its owner lets go of it; mounted_ then tells
  // whether the result is still wanted.
  const std::shared_ptr<TranslatedText> self = shared_from_this();
  // Target, source, text and id are copied now, because update() may replace the fields while this
  // waits.
  const QString to = target();
  const QString from = *source_;
  const QString text = f_.text;
  const QString id = f_.id;
  const std::shared_ptr<TranslationService> service = env_.container->read(translationServiceProvider);
  const std::shared_ptr<TranslationCache> cache = env_.container->read(translationCacheProvider);
  const std::optional<QString> memberId = env_.container->read(currentUserIdProvider);
  failed_ = false;
  set(Phase::preparing);
  std::exception_ptr failure;
  try {
    bool prepared = false;
    try {
      auto preparing = pobi::withTimeout(preparePacks(service, to, from), kPrepareLimitMs);
      prepared = co_await std::move(preparing);
    } catch (const pobi::TimeoutException&) {
      prepared = false;
    }
    if (!mounted_) co_return;
    if (!prepared) {
      failed_ = true;
      set(Phase::ready, false);
      co_return;
    }
    // One wait fewer than there are attempts, as the last failure is not followed by one: after
    // attempt 1 it waits kWaitsMs[0], a second, then two, then four.
    static constexpr std::array<int, kAttempts - 1> kWaitsMs{1000, 2000, 4000};
    QString translated;
    for (int attempt = 1;; ++attempt) {
      try {
        auto translating = service->translate(text, from, to);
        translated = co_await std::move(translating);
        break;
      } catch (...) {
        // The last failure leaves for the outer handler. Earlier ones fall through to the wait
        // below, which has to stand outside because C++ allows no co_await in a catch block.
        if (attempt == kAttempts) throw;
      }
      auto waiting = pobi::Clock::instance().sleep(kWaitsMs[size_t(attempt - 1)]);
      co_await std::move(waiting);
      if (!mounted_) co_return;
      // The answer is ignored: if the packs are still missing, the next attempt fails and is
      // counted. An exception here ends the retries.
      auto again = preparePacks(service, to, from);
      co_await std::move(again);
      if (!mounted_) co_return;
    }
    if (!mounted_) co_return;
    if (cache) cache->put(id, to, from, translated, memberId);
    translation_ = translated;
    set(Phase::ready, true);
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!mounted_) co_return;
  // At most one report per view, however often the member tries again.
  if (!reported_ && worthReporting(failure)) {
    reported_ = true;
    CrashReporting::report(QStringLiteral("chat translate"), failure);
  }
  failed_ = true;
  set(Phase::ready, false);
}

TranslatedTexts::TranslatedTexts(pobi::ProviderContainer& c, std::function<QString()> target,
                                 std::function<void()> redraw)
    : c_(c), target_(std::move(target)), redraw_(std::move(redraw)) {
  switch_ = c_.listen(translateMessagesProvider, [this](const bool& on) {
    for (const std::shared_ptr<TranslatedText>& v : std::as_const(views_)) v->switchChanged(on);
  });
}

// The listener goes first, so no switch change reaches the views any more. They are then unmounted
// because a running translate() holds its own reference and would otherwise go on to use the
// container and redraw.
TranslatedTexts::~TranslatedTexts() {
  switch_.close();
  for (const std::shared_ptr<TranslatedText>& v : std::as_const(views_)) v->unmount();
}

TranslatedFace TranslatedTexts::face(TranslatedText::Fields fields) {
  auto it = views_.find(fields.id);
  if (it == views_.end()) {
    // Copied before fields is moved into the view, as the id is still needed for the insert.
    const QString id = fields.id;
    auto view = std::make_shared<TranslatedText>(TranslatedText::Env{.container = &c_, .target = target_, .redraw = redraw_},
                                                 std::move(fields));
    it = views_.insert(id, view);
    // Called once the view is in the map. Detection may request a redraw, so redraw_ can run
    // before face() returns.
    view->build();
  } else {
    (*it)->update(std::move(fields));
  }
  return (*it)->face();
}

// An unknown id yields a null pointer and is ignored.
void TranslatedTexts::tap(const QString& id) {
  // Only a drawn line takes taps.
  if (const std::shared_ptr<TranslatedText> v = views_.value(id); v && v->face().line != TranslatedFace::Line::none)
    v->tap();
}

// Views whose target comes out the same find their key unchanged and do nothing.
void TranslatedTexts::languageChanged() {
  for (const std::shared_ptr<TranslatedText>& v : std::as_const(views_)) v->dependenciesChanged();
}

}  // namespace app
