#pragma once
// The theme may name widgets.
#include <QWidget>
