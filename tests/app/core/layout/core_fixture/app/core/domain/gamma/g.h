#pragma once
// A record that names a widget.
#include <QString>

class QWidget;
