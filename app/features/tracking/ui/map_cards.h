#pragma once
// The live map's panel pieces and the cards both map screens show in their sheets: the white list
// card with person rows, the empty card, the ink switch, the filter pills, and a small text action
// for a title row.
#include "app/core/auth/profile.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/features/tracking/logic/people_filter.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class ChipStrip;
class MapFilterPill;

class MapListCard : public QWidget {
  Q_OBJECT
 public:
  explicit MapListCard(const QList<QWidget*>& rows, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

class MapPersonRow : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QColor colour;
    QString memberId;
    std::optional<Profile> profile;
    QString name;
    QString line;
    bool hidden = false;
    bool selected = false;
    std::optional<QString> trailing;
    std::function<void()> onTap;
    std::function<void()> onEye;
  };
  explicit MapPersonRow(Options options, QWidget* parent = nullptr);
  [[nodiscard]] bool hiddenLook() const { return o_.hidden; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  Options o_;
};

class MapEmptyCard : public QWidget {
  Q_OBJECT
 public:
  MapEmptyCard(LumoGlyph glyph, const QString& title, const QString& body, std::optional<QString> actionLabel,
               std::function<void()> action, const QString& actionKey, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

class InkSwitch : public QWidget {
  Q_OBJECT
 public:
  InkSwitch(bool value, std::function<void(bool)> onChanged, const QString& label, QWidget* parent = nullptr);
  [[nodiscard]] bool value() const { return value_; }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  bool value_;
  std::function<void(bool)> onChanged_;
  QString label_;
};

// All, housekeepers, handymen and managers; spread over one row on a phone when they fit.
class MapFilterPills : public QWidget {
  Q_OBJECT
 public:
  MapFilterPills(MapPeopleFilter filter, std::function<void(MapPeopleFilter)> onChanged, bool desktop,
                 QWidget* parent = nullptr);
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int w) const override;
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void arrange(int width) const;
  [[nodiscard]] QList<int> rowsOf(int width) const;  // each pill's row when the pills wrap
  QList<MapFilterPill*> pills_;
  bool desktop_;
  ChipStrip* strip_ = nullptr;  // on a phone, the one row that scrolls sideways when it must
  QWidget* row_ = nullptr;
};

// A text button for a page's title row.
class MapTextAction : public QWidget {
  Q_OBJECT
 public:
  MapTextAction(const QString& label, const QString& key, std::function<void()> onTap, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QString label_;
  std::function<void()> onTap_;
};

}  // namespace app
