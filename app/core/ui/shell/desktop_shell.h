#pragma once
// The desktop frame of the two shells: a sidebar along the start edge (a rail of icons below 1280)
// and, beside it, the selected destination, each destination on a navigator of its own.

#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/shell/page_title.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QScrollArea;
class QVariantAnimation;

namespace pobi {
class Navigator;
class Prefs;
}  // namespace pobi

namespace app {

struct ShellDestination {
  QString id;
  PageTitle title;  // its page's title, when the shell draws the page's bar
  std::function<QWidget*()> screen;
  bool ownsChrome = false;
  bool keepAlive = false;
};

struct SidebarRow {
  QString id;
  LumoGlyph glyph = LumoGlyph::home;
  QString label;
  int badge = 0;
  std::function<void()> onTap;  // a row with its own action never looks selected
};

struct SidebarGroup {
  QString id;
  QString label;
  std::vector<SidebarRow> rows;
  [[nodiscard]] int count() const {
    int n = 0;
    for (const SidebarRow& r : rows) n += r.badge;
    return n;
  }
};

class SidebarTile;

class PobiSidebar : public QWidget {
  Q_OBJECT
 public:
  PobiSidebar(std::vector<SidebarRow> rows, std::vector<SidebarGroup> groups, QString selected,
              std::function<void(QString)> onSelect, QWidget* header, QWidget* footer, bool rail, pobi::Prefs* prefs,
              QWidget* parent = nullptr);
  [[nodiscard]] static QString prefKey(const QString& groupId) { return QStringLiteral("sidebar.open.") + groupId; }
  void setSelected(const QString& id);
  // New badge counts for the same rows and groups; headings of closed groups show their sum.
  void setCounts(const std::vector<SidebarRow>& rows, const std::vector<SidebarGroup>& groups);
  void setRail(bool rail);
  [[nodiscard]] bool rail() const { return rail_; }
  [[nodiscard]] bool isOpen(const QString& groupId) const { return open_.contains(groupId); }
  void toggle(const QString& groupId);
  // Every tile's widget, for tests: row ids, and "group-" + group id for headings.
  [[nodiscard]] SidebarTile* tile(const QString& tileId) const;

 private:
  void build();
  void openGroupsOfSelected();
  std::vector<SidebarRow> rows_;
  std::vector<SidebarGroup> groups_;
  QString selected_;
  std::function<void(QString)> onSelect_;
  QWidget* header_;
  QWidget* footer_;
  bool rail_;
  pobi::Prefs* prefs_;
  QSet<QString> open_;
  QWidget* list_ = nullptr;
  QHash<QString, SidebarTile*> tiles_;
  QHash<QString, QWidget*> bodies_;
};

// One sidebar row or group heading.
class SidebarTile : public QWidget {
  Q_OBJECT
 public:
  struct Setup {
    QString id;
    LumoGlyph glyph;
    QString label;
    std::function<void()> onTap;
    int count = 0;
    QString countKey;
    bool selected = false;
    bool isGroup = false;
    bool open = false;
    bool rail = false;
  };
  explicit SidebarTile(Setup setup, QWidget* parent = nullptr);
  ~SidebarTile() override;
  void setSelected(bool selected);
  void setOpen(bool open);
  void setCount(int count);
  [[nodiscard]] const Setup& setup() const { return setup_; }
  [[nodiscard]] bool hovered() const { return hover_; }
  [[nodiscard]] double chevronTurn() const { return turn_; }
  void setHover(bool hover);

 protected:
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  friend class SidebarTileFace;
  Setup setup_;
  bool hover_ = false;
  double turn_ = 0;
  QWidget* face_;
  QWidget* marker_;
  QPointer<QWidget> tag_;
  QVariantAnimation* chevron_ = nullptr;
};

class DesktopShell : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSidebarWidth = 260;
  static constexpr int kRailWidth = 72;
  static constexpr int kFadeMs = 250;

  DesktopShell(std::vector<SidebarRow> rows, std::vector<SidebarGroup> groups,
               std::vector<ShellDestination> destinations, QString selected, std::function<void(QString)> onSelect,
               QWidget* header = nullptr, QWidget* footer = nullptr, pobi::Prefs* prefs = nullptr,
               QWidget* parent = nullptr);

  // The shell owner's answer to onSelect.
  void setSelected(const QString& id);
  [[nodiscard]] QString current() const { return current_; }
  [[nodiscard]] PobiSidebar* sidebar() const { return sidebar_; }
  [[nodiscard]] pobi::Navigator* navigatorOf(const QString& id) const;
  [[nodiscard]] QWidget* contentOf(const QString& id) const;
  [[nodiscard]] bool visited(const QString& id) const { return contents_.contains(id); }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void select(const QString& id);
  void sync(bool fade);
  std::vector<ShellDestination> destinations_;
  QString selected_;
  QString current_;
  std::function<void(QString)> onSelect_;
  PobiSidebar* sidebar_;
  QWidget* sidebarBox_;
  QWidget* stage_;
  QHash<QString, QWidget*> contents_;
  QHash<QString, pobi::Navigator*> navigators_;
};

}  // namespace app
