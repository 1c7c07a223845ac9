#pragma once
// People as round avatars: the stored photo when there is one, else a disc with the initials; the
// avatar of a member, which opens the person's profile for managers; the avatar-and-name header.
#include "app/core/auth/profile.h"
#include "app/core/theme/app_type.h"

#include <QCoroTask>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace pobi {
class ProviderContainer;
class Subscription;
}

namespace app {

class InitialsAvatar : public QWidget {
  Q_OBJECT
 public:
  InitialsAvatar(std::optional<QString> name, double radius, std::optional<QColor> fill = {},
                 std::optional<QColor> ink = {}, QWidget* parent = nullptr);

  // "?" for no name; the first letters of the first and last words, upper-cased, whole graphemes.
  [[nodiscard]] static QString initialsOf(const std::optional<QString>& name);
  // The ink when given; gold on the default near-black disc; else a colour that reads on the fill.
  [[nodiscard]] static QColor inkFor(std::optional<QColor> ink, std::optional<QColor> fill);
  // The initials' text style for an avatar of `size` (its radius).
  [[nodiscard]] static TextStyle labelStyle(double size, std::optional<QColor> ink, std::optional<QColor> fill);
  // Paints the disc and the initials into `box`.
  static void paintDisc(QPainter& p, const QRectF& box, const std::optional<QString>& name,
                        std::optional<QColor> fill, std::optional<QColor> ink);

  void setName(std::optional<QString> name);
  [[nodiscard]] QString initials() const { return initialsOf(name_); }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::optional<QString> name_;
  double radius_;
  std::optional<QColor> fill_, ink_;
};

// Whether the signed-in member may open other people's profiles (admins and managers, once the
// people feature has registered the way to do it), and opening one.
using PersonProfileOpener = std::function<QCoro::Task<void>(QWidget*, pobi::ProviderContainer&, QString)>;
void setPersonProfileOpener(PersonProfileOpener opener);
[[nodiscard]] bool canOpenPersonProfile(pobi::ProviderContainer& container);
QCoro::Task<void> openPersonProfile(QWidget* context, pobi::ProviderContainer& container, QString memberId);

// A tap on a member anywhere below the people feature (a sender, a mention, a contact card): the
// profile for the office, the peek for workers, once the people feature has registered the way.
void setPersonOpener(PersonProfileOpener opener);
QCoro::Task<void> openPersonTapped(QWidget* context, pobi::ProviderContainer& container, QString memberId);

class PersonAvatar : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    std::optional<QColor> fill;
    std::optional<QColor> ink;
    std::function<void()> onTap;
    std::optional<Profile> profile;
    std::optional<QString> name;
    double radius = 20;
    bool openProfile = false;
    pobi::ProviderContainer* container = nullptr;  // found above the view when not given
  };
  explicit PersonAvatar(Options options, QWidget* parent = nullptr);
  ~PersonAvatar() override;

  [[nodiscard]] bool showsPhoto() const { return !photo_.isNull(); }
  [[nodiscard]] bool tappable() const { return tappable_; }
  [[nodiscard]] QString initials() const;
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  class Disc;
  void paintFace(QPainter& p) const;
  void repaintFace();
  void attach();
  void linkChanged(const std::optional<QString>& link);
  QCoro::Task<void> load(std::optional<QString> link);

  Options o_;
  Disc* disc_ = nullptr;
  QPixmap photo_;
  bool attached_ = false;
  bool tappable_ = false;
  std::unique_ptr<pobi::Subscription> linkSub_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A row of a person's avatar (radius, fill and ink given) and their name on one line; a tap opens
// the person's profile when the viewer may.
class PersonHeader : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    std::optional<Profile> profile;
    QString name;
    double avatarRadius = 19;
    std::function<TextStyle()> style;
    std::optional<QColor> fill;
    std::optional<QColor> ink;
    pobi::ProviderContainer* container = nullptr;
  };
  explicit PersonHeader(Options options, QWidget* parent = nullptr);
  [[nodiscard]] bool tappable() const { return tappable_; }

 private:
  bool tappable_ = false;
};

}  // namespace app
