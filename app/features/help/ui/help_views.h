#pragma once
// The help centre's pages: the centre (search, start-here cards, categories, contact and legal),
// a category's articles by group, and an article with its body, related articles and contact panel;
// with the small views they share.
#include "app/features/help/data/help_body.h"
#include "app/features/help/data/help_index.h"

#include <QCoroTask>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class GlassSearchField;

// The support address the contact panel writes to.
[[nodiscard]] QString helpSupportAddress();
// "mailto:" the support address, with the subject and body given, each encoded as a URI component.
[[nodiscard]] QUrl helpMailUrl(const std::optional<QString>& subject, const std::optional<QString>& body);

// One text of runs: plain, highlighted (semi-bold, accent) and label chips; wraps to its width.
class HelpRunText : public QWidget {
  Q_OBJECT
 public:
  enum class Kind { plain, highlight, label };
  struct Run {
    QString text;
    Kind kind = Kind::plain;
  };
  HelpRunText(QList<Run> runs, double size, int weight, QColor color, double height = 1.45, QWidget* parent = nullptr);
  [[nodiscard]] QString plainText() const;
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return {40, heightForWidth(width() > 0 ? width() : 300)}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QList<Run> runs_;
  double size_, height_;
  int weight_;
  QColor color_;
};

// A parsed body: steps and paragraphs, then every tip.
class HelpBlocksView : public QWidget {
  Q_OBJECT
 public:
  HelpBlocksView(const QList<HelpBlock>& blocks, const QString& tipLabel, QWidget* parent = nullptr);
};

class HelpStillNeedPanel : public QWidget {
  Q_OBJECT
 public:
  HelpStillNeedPanel(std::optional<QString> subject, std::optional<QString> body, QWidget* parent = nullptr);
  // Opens a new mail to support; when nothing takes it, the address is shown in a toast.
  static QCoro::Task<void> contact(QWidget* context, std::optional<QString> subject = {}, std::optional<QString> body = {});
  // Hands the mail link to the system; replaceable in tests.
  static std::function<QCoro::Task<bool>(QUrl)>& openMail();

 protected:
  void paintEvent(QPaintEvent*) override;
};

class HelpCentreScreen : public QWidget {
  Q_OBJECT
 public:
  explicit HelpCentreScreen(pobi::ProviderContainer& providers, QWidget* parent = nullptr);
  [[nodiscard]] GlassSearchField* search() const { return search_; }
  void setQuery(const QString& query);

 private:
  void render();
  pobi::ProviderContainer& providers_;
  pobi::WatchScope* watch_ = nullptr;
  GlassSearchField* search_;
  QVBoxLayout* page_;
  QWidget* body_ = nullptr;
  QString query_;
};

class HelpCategoryScreen : public QWidget {
  Q_OBJECT
 public:
  HelpCategoryScreen(pobi::ProviderContainer& providers, QString categoryId, QWidget* parent = nullptr);

 private:
  void render();
  pobi::ProviderContainer& providers_;
  QString categoryId_;
  pobi::WatchScope* watch_ = nullptr;
  QWidget* body_ = nullptr;
};

class HelpArticleScreen : public QWidget {
  Q_OBJECT
 public:
  HelpArticleScreen(pobi::ProviderContainer& providers, QString articleId, QWidget* parent = nullptr);

 private:
  void render();
  pobi::ProviderContainer& providers_;
  QString articleId_;
  pobi::WatchScope* watch_ = nullptr;
  QWidget* body_ = nullptr;
};

QCoro::Task<void> openHelpArticle(QWidget* context, pobi::ProviderContainer& providers, QString articleId);
QCoro::Task<void> openHelpCategory(QWidget* context, pobi::ProviderContainer& providers, HelpCategory category);

}  // namespace app
