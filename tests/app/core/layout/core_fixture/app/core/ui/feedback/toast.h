#pragma once
// The kit reaching back into the service that includes it.
#include "app/core/net/offline_bar.h"
#include <QWidget>
