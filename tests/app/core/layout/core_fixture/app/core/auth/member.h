#pragma once
// Two services of the known tie reading each other: no fault.
#include "app/core/time/zone.h"
