#pragma once
// A visit opens the screen of its work: a cleaned flat housekeeping's screen of it (housekeeping stands
// above this feature), a job maintenance's. The app's composition puts the makers here when the library
// loads.

#include <QString>
#include <QWidget>

#include <functional>

namespace pobi {
class ProviderContainer;
}

namespace app {

using PlaceVisitScreenMaker = std::function<QWidget*(pobi::ProviderContainer& providers, const QString& visitId)>;
// A cleaned flat's visit, by its assignment's id.
PlaceVisitScreenMaker& flatVisitScreenMaker();
// A maintenance job's visit, by the job's id.
PlaceVisitScreenMaker& jobVisitScreenMaker();

}  // namespace app
