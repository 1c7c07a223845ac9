#pragma once
// The sheet of every reaction emoji: the quick reactions, the member's recent ones and the whole
// catalogue by group, searched by name. It answers the picked emoji; the screen remembers and sends.
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class AppLocalizations;
class GlassSearchField;

struct EmojiSection {
  QString id;  // "default", "recent" or the group's name
  QString label;
  QStringList emojis;
  bool operator==(const EmojiSection&) const = default;
};

// The sections in their order, empty ones left out; recent entries that may not be a reaction are dropped.
[[nodiscard]] QList<EmojiSection> emojiSheetSections(const AppLocalizations& t, const QStringList& recent);

// None when the sheet closes without a pick.
QCoro::Task<std::optional<QString>> showEmojiSheet(QWidget* context, std::optional<QString> current, QStringList recent);

// The painted grid: section labels and rows of seven 44-point circles; only what is exposed is drawn.
class EmojiGrid : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kColumns = 7;
  static constexpr int kRowHeight = 44;
  struct Cell {
    QString emoji;  // empty: a filler at the end of a row
    QRect rect;
    bool highlighted = false;
  };
  explicit EmojiGrid(std::optional<QString> current, QWidget* parent = nullptr);
  // Labelled sections, or unlabelled hits when `labels` is false.
  void setSections(const QList<EmojiSection>& sections, bool labels);
  std::function<void(const QString&)> onPick;
  [[nodiscard]] const QList<Cell>& cells() const { return cells_; }
  // The ids of the labelled sections shown, in order.
  [[nodiscard]] const QStringList& labelIds() const { return labelIds_; }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override { return {360, heightForWidth(360)}; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  struct Label {
    QString id;
    QString text;
    int top = 0;
    int height = 0;
  };
  void layOut();
  [[nodiscard]] int labelHeight() const;
  [[nodiscard]] int cellAt(const QPoint& pos) const;
  std::optional<QString> current_;
  QList<EmojiSection> sections_;
  bool labels_ = true;
  QList<Cell> cells_;
  QList<Label> labelRows_;
  QStringList labelIds_;
  int pressed_ = -1;
  int height_ = 0;
};

class EmojiSheet : public QWidget {
  Q_OBJECT
 public:
  EmojiSheet(std::optional<QString> current, QStringList recent, QWidget* parent = nullptr);
  [[nodiscard]] EmojiGrid* grid() const { return grid_; }
  [[nodiscard]] GlassSearchField* search() const { return search_; }
  [[nodiscard]] bool showsEmpty() const;
  void setQuery(const QString& query);
  // The first pick closes the sheet with it; later ones do nothing.
  void pick(const QString& emoji);

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void refresh();
  void fitToArea();
  QStringList recent_;
  QString query_;
  bool picked_ = false;
  QList<EmojiSection> sections_;
  QString sectionsFor_;
  GlassSearchField* search_ = nullptr;
  EmojiGrid* grid_ = nullptr;
  QWidget* list_ = nullptr;
  QWidget* empty_ = nullptr;
};

}  // namespace app
