#pragma once
// "Approved by Ana · 14:05": who did something and when, in the viewer's own zone, with the zone's
// short name when that zone's clock differs from the organisation's.
#include "app/core/auth/profile.h"
#include "app/core/ui/glyphs/lumo_icon.h"

#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QWidget>

#include <optional>

namespace pobi {
class ProviderContainer;
}

namespace app {

class AppLocalizations;
class StyledText;

class SignatureFormat {
 public:
  SignatureFormat() = delete;
  // "HH:mm" on the viewer's today (unless alwaysDate), else "d MMM, HH:mm"; then the short zone name
  // when the organisation's clock shows another time. `now` defaults to the process clock.
  [[nodiscard]] static QString stamp(const QDateTime& at, const QString& zone, bool alwaysDate = false,
                                     std::optional<QDateTime> now = std::nullopt);
  // None when there is neither a name nor an instant.
  [[nodiscard]] static std::optional<QString> line(const std::optional<QDateTime>& at, const AppLocalizations& texts,
                                                   const std::optional<QString>& name, const QString& verb,
                                                   const QString& zone, std::optional<QDateTime> now = std::nullopt);
};

// The member's `Profile::name`, or none for no id or an id not in the map.
[[nodiscard]] std::optional<QString> signerName(const QHash<QString, Profile>& profiles,
                                                const std::optional<QString>& memberId);

class SignatureLine : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString verb;
    std::optional<QString> name;
    std::optional<QDateTime> at;
    std::optional<LumoGlyph> glyph;
    QIcon icon;
    pobi::ProviderContainer* container = nullptr;  // the viewer's profile; found above when not given
  };
  explicit SignatureLine(Options options, QWidget* parent = nullptr);
  // The line shown, or none when there is none.
  [[nodiscard]] std::optional<QString> text() const;

 protected:
  void showEvent(QShowEvent*) override;

 private:
  void refresh();
  Options o_;
  StyledText* text_;
  QWidget* mark_ = nullptr;
};

}  // namespace app
