#pragma once
// A service that draws: the kit and a Qt widget.
#include "app/core/ui/feedback/toast.h"
#include <QLabel>
