#pragma once
#include "app/core/widgets/alpha/a.h"
