#pragma once
// One message of an assistant conversation: the member's question as a dark bubble on the end side,
// the assistant's answer as an open column with its head, the formatted answer (or a day report's
// card), a pulsing status line while it arrives and, once arrived, the data it was built from.

#include "app/core/ui/glyphs/lumo_icon.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;
class QGraphicsOpacityEffect;

namespace app {

class AnswerText;
class AppLocalizations;
class StyledText;

// Children placed in lines that wrap, `spacing` apart both ways, each line centred across.
class AssistantWrapRow : public QWidget {
  Q_OBJECT
 public:
  explicit AssistantWrapRow(int spacing, QWidget* parent = nullptr);
  void add(QWidget* child);
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  int place(int width, bool apply) const;
  QList<QWidget*> children_;
  int spacing_;
};

class AssistantStatusLine : public QWidget {
  Q_OBJECT
 public:
  explicit AssistantStatusLine(const QString& text, QWidget* parent = nullptr);
  void setText(const QString& text);

 private:
  StyledText* text_;
  QGraphicsOpacityEffect* fade_;
  QVariantAnimation* pulse_ = nullptr;
};

class MessageBubble : public QWidget {
  Q_OBJECT
 public:
  struct Content {
    QString text;
    bool mine = false;
    QStringList sources;
    bool streaming = false;
    std::optional<QString> status;
    bool operator==(const Content&) const = default;
  };
  explicit MessageBubble(Content content, QWidget* parent = nullptr);
  void setContent(Content content);
  [[nodiscard]] const Content& content() const { return content_; }
  void setOnLongPress(std::function<void()> onLongPress) { onLongPress_ = std::move(onLongPress); }

  // A source key's short label; keys that share a label share a chip. Unknown keys read as themselves.
  [[nodiscard]] static QString sourceLabel(const AppLocalizations& t, const QString& key);
  [[nodiscard]] static LumoGlyph sourceGlyph(const QString& key);
  // The distinct labels in order of first appearance, each with the glyph of the first key met for it.
  [[nodiscard]] static QList<std::pair<QString, LumoGlyph>> sourceChips(const AppLocalizations& t,
                                                                       const QStringList& sources);

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  void rebuild();
  Content content_;
  std::function<void()> onLongPress_;
};

// Up to three follow-up questions under the first answer of a conversation.
class TryNextChips : public QWidget {
  Q_OBJECT
 public:
  TryNextChips(const QStringList& suggestions, std::function<void(const QString&)> onPick, QWidget* parent = nullptr);
};

}  // namespace app
