#pragma once
// A piece of message text (a text's words, a caption, a poll's question or one of its options) that
// can show its translation into the reader's interface language, with a small line under it that
// switches between the translation and the original. The bubbles are painted rows, so the view is
// its state and a face: the row takes the face when it is built and draws it; a change of the face
// asks the conversation to build the rows again.
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class TranslationCache;
class TranslationService;

// What the row draws of one TranslatedText.
struct TranslatedFace {
  // The line under the text: none, or one of its four labels.
  enum class Line { none, preparing, seeOriginal, failed, translate };
  std::optional<QString> translation;  // on screen in place of the original
  Line line = Line::none;
  bool operator==(const TranslatedFace&) const = default;
  [[nodiscard]] size_t hash() const;
};

class TranslatedText : public std::enable_shared_from_this<TranslatedText> {
 public:
  enum class Phase { idle, preparing, ready };
  struct Fields {
    QString id;    // the message id; a poll option's is the message id, ":" and the option id
    QString text;  // what is translated
    bool mine = false;
    std::optional<bool> shown;  // set: the parent decides, and no line is drawn
    std::function<void(bool)> onShown;
  };
  struct Env {
    pobi::ProviderContainer* container = nullptr;
    std::function<QString()> target;  // the interface language's code
    std::function<void()> redraw;     // the face changed
  };
  // The source language of a text. The desktop has no such step: it finds none, so no translation
  // ever starts here.
  static inline std::function<std::optional<QString>(const QString& text)> detectLanguage =
      [](const QString&) -> std::optional<QString> { return std::nullopt; };
  // The waits between attempts, and the limit on preparing the language models.
  static constexpr int kAttempts = 4;
  static constexpr int kPrepareLimitMs = 95'000;

  TranslatedText(Env env, Fields fields);
  // The first build.
  void build();
  // The parent's new fields.
  void update(Fields fields);
  // The interface language may have changed.
  void dependenciesChanged();
  // The member's switch for translating messages.
  void switchChanged(bool on);
  void tap();
  // Gone from the conversation: nothing that is still running shows or reports anything.
  void unmount() { mounted_ = false; }

  [[nodiscard]] TranslatedFace face() const;
  [[nodiscard]] Phase phase() const { return phase_; }
  [[nodiscard]] const Fields& fields() const { return f_; }

 private:
  [[nodiscard]] bool shownNow() const { return f_.shown.value_or(shown_); }
  [[nodiscard]] QString target() const;
  void maybeRun();
  void detect(bool enabled, const QString& target);
  QCoro::Task<void> translate();
  void set(Phase phase, std::optional<bool> shown = std::nullopt);
  void tell(bool shown) const;

  Env env_;
  Fields f_;
  bool mounted_ = true;
  Phase phase_ = Phase::idle;
  bool shown_ = false;
  bool failed_ = false;
  std::optional<QString> translation_;
  std::optional<QString> source_;
  bool reported_ = false;
  std::optional<QString> runKey_;
};

// The conversation's TranslatedTexts by id, made on first ask and kept while the screen lives. It
// follows the switch for all of them.
class TranslatedTexts {
 public:
  TranslatedTexts(pobi::ProviderContainer& c, std::function<QString()> target, std::function<void()> redraw);
  ~TranslatedTexts();
  TranslatedTexts(const TranslatedTexts&) = delete;
  TranslatedTexts& operator=(const TranslatedTexts&) = delete;

  // The face of the view named by `fields.id`, after it took these fields.
  [[nodiscard]] TranslatedFace face(TranslatedText::Fields fields);
  // A tap on the view's line; nothing for an unknown id.
  void tap(const QString& id);
  void languageChanged();
  [[nodiscard]] std::shared_ptr<TranslatedText> find(const QString& id) const { return views_.value(id); }

 private:
  pobi::ProviderContainer& c_;
  std::function<QString()> target_;
  std::function<void()> redraw_;
  QHash<QString, std::shared_ptr<TranslatedText>> views_;
  pobi::Subscription switch_;
};

}  // namespace app
