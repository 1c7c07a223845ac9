#pragma once
// The country of a phone number: a sheet with a search field, the suggested countries and all
// countries, each row with its round flag, its name in the interface language and its dialling code.
// It answers the tapped country's region code.

#include "app/core/ui/pickers/country_list.h"

#include <QCoroTask>
#include <QHash>
#include <QWidget>

#include <optional>
#include <vector>

namespace app {

class GlassSearchField;
class PressFeedback;

// The tapped row's region code ("GB"), or none when the sheet is closed otherwise.
QCoro::Task<std::optional<QString>> showCountrySheet(QWidget* context, std::optional<QString> chosen,
                                                     QStringList suggested);

class CountrySheet : public QWidget {
  Q_OBJECT
 public:
  CountrySheet(std::optional<QString> chosen, QStringList suggested, QWidget* parent = nullptr);
  [[nodiscard]] bool searching() const;
  // The region codes listed now under "All countries" (or as the result of a search), in order.
  [[nodiscard]] QStringList listed() const { return listed_; }
  [[nodiscard]] GlassSearchField* search() const { return search_; }
  [[nodiscard]] QString builtFor() const { return language_; }

 protected:
  void showEvent(QShowEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  class Card;
  void buildLists();
  void refresh();
  std::optional<QString> chosen_;
  QStringList suggestedCodes_;
  QString language_;
  std::vector<CountryEntry> all_;
  GlassSearchField* search_;
  QWidget* suggestedBlock_;
  Card* suggested_;
  Card* result_;
  QWidget* noMatch_;
  QStringList listed_;
};

}  // namespace app
