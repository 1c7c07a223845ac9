#pragma once
// The team highlights open the table of months on the ratings feature's performance screen, which
// stands above pride; the app's composition puts the maker here when the library loads.

#include <QWidget>

#include <functional>

namespace pobi {
class ProviderContainer;
}

namespace app {

using PerformanceMonthsMaker = std::function<QWidget*(pobi::ProviderContainer& container)>;
PerformanceMonthsMaker& performanceMonthsMaker();

}  // namespace app
