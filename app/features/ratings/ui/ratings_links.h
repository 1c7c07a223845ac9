#pragma once
// A rating opens the rated work: housekeeping's flat, maintenance's job or the task, each a feature
// below; the app's composition puts the makers here when the library loads.

#include <QString>
#include <QWidget>

#include <functional>

namespace pobi {
class ProviderContainer;
}

namespace app {

using RatedWorkScreenMaker = std::function<QWidget*(pobi::ProviderContainer& providers, const QString& id)>;
RatedWorkScreenMaker& ratedFlatScreenMaker();
RatedWorkScreenMaker& ratedJobScreenMaker();
RatedWorkScreenMaker& ratedTaskScreenMaker();

}  // namespace app
