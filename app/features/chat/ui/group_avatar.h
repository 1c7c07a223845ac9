#pragma once
// The round picture of a group chat: its photo when it has one, else "#" for the team channel and
// the people glyph for the others, on a dark disc.
#include "app/core/domain/chat/data/chat_models.h"

#include <QByteArray>
#include <QPixmap>
#include <QWidget>

#include <optional>

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class GroupAvatar : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    ChannelKind kind = ChannelKind::custom;
    std::optional<QString> photoPath;
    double radius = 26;
    std::optional<QByteArray> localBytes;
    pobi::ProviderContainer* container = nullptr;  // needed only for a stored photo
  };
  explicit GroupAvatar(Options options, QWidget* parent = nullptr);
  [[nodiscard]] bool showsPhoto() const { return !image_.isNull(); }
  // Decoded no wider than three times the disc's diameter.
  [[nodiscard]] static int decodeWidth(double radius) { return int(std::lround(6 * radius)); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void follow();
  Options o_;
  QPixmap image_;
  pobi::WatchScope* watch_ = nullptr;
  std::optional<QString> loadedLink_;
};

// What a list of chats to choose from shows before a chat's name: a group's own picture, or none
// for a direct chat, where the person's initials stand.
[[nodiscard]] QWidget* groupFaceOf(const ChannelSummary& chat, double radius, pobi::ProviderContainer* container);

}  // namespace app
