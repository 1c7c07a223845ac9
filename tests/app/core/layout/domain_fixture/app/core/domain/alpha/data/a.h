#pragma once
// A record that reaches a view, a widget and another area that reaches back.
#include "app/core/ui/forms/row.h"
#include <QLabel>
#include "app/core/domain/beta/b.h"
