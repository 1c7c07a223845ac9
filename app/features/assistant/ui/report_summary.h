#pragma once
// A finished answer written in the day report outline ("# title", then "## section" lines with their
// items) is shown as a card instead of plain formatted text.

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace app {

struct ReportSection {
  QString title;
  QStringList items;
  bool operator==(const ReportSection&) const = default;
};

struct ReportSummary {
  std::optional<QString> title;
  QList<ReportSection> sections;  // at least two
  bool operator==(const ReportSummary&) const = default;
};

// None unless the text opens with "# " and holds at least two "## " sections.
[[nodiscard]] std::optional<ReportSummary> parseReport(const QString& text);

class ReportSummaryCard : public QWidget {
  Q_OBJECT
 public:
  explicit ReportSummaryCard(const ReportSummary& summary, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
};

}  // namespace app
