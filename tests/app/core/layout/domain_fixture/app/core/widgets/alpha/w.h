#pragma once
// Above the domain: may read it.
#include "app/core/domain/alpha/data/a.h"
#include <QWidget>
