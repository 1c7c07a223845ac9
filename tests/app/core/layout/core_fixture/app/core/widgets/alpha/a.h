#pragma once
#include "app/core/widgets/beta/b.h"
#include <QWidget>
