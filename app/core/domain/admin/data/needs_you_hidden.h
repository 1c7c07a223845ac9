#pragma once
// The manager home's hidden needs-you rows, per member and organisation on this device: hidden until
// tomorrow (back sooner when the count grows) or always (until "Show" under the card).

#include "platform/prefs/prefs.h"
#include "platform/state/provider.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <optional>

namespace app {

struct NeedsYouHide {
  int n = 0;
  QString day;  // the day key it was hidden on, or "always"
  bool always = false;
  bool operator==(const NeedsYouHide&) const = default;
};

using NeedsYouHiddenRows = QMap<QString, NeedsYouHide>;

// "needs_you_hidden.<org id>.<member id>".
[[nodiscard]] QString needsYouHiddenKey(const QString& orgId, const QString& memberId);
// The stored text read back; entries of another day are dropped when today is known. Anything
// unreadable gives no rows.
[[nodiscard]] NeedsYouHiddenRows decodeNeedsYouHidden(const QString& text, const std::optional<QString>& todayKey);
[[nodiscard]] QString encodeNeedsYouHidden(const NeedsYouHiddenRows& rows);

// Whether a row with this count stays hidden today.
[[nodiscard]] bool needsYouRowHidden(const NeedsYouHiddenRows& rows, const QString& rowKey, int count,
                                     const QString& todayKey);

// Which of the rows (key and count, in order) the card shows, and what it says about the others:
// how many rows with something waiting are hidden, and whether one of them is hidden always.
struct NeedsYouShown {
  QList<int> shown;  // indices into the rows
  int hiddenCount = 0;
  bool anyHiddenAlways = false;
};
[[nodiscard]] NeedsYouShown applyNeedsYouHidden(const NeedsYouHiddenRows& hidden,
                                                const QList<QPair<QString, int>>& rows, const QString& todayKey);

class NeedsYouHidden : public pobi::Notifier<NeedsYouHiddenRows> {
 public:
  NeedsYouHiddenRows build() override;
  void hide(const QString& rowKey, int n, const QString& dayKey, bool always = false);
  void unhide(const QString& rowKey);
  void unhideAll();

 private:
  void save(NeedsYouHiddenRows rows);
  pobi::Prefs* prefs_ = nullptr;
  std::optional<QString> key_;
};

extern const pobi::NotifierProvider<NeedsYouHidden> needsYouHiddenProvider;

}  // namespace app
