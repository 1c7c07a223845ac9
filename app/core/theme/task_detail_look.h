#pragma once
// The looks of a task's own screens: the detail's cards and rows, its action bar and the editor's
// tiles. One table, beside the lists' (task_look.h); the photo sheet has its own (camera_look.h).
#include "app/core/theme/app_theme.h"

#include <QColor>

namespace app::TaskDetailLook {

inline QColor goodTone() { return AppTheme::colors().confirmGreen; }
inline QColor dangerTone() { return AppTheme::colors().danger; }
inline QColor plainTone() { return AppTheme::colors().ink; }
inline QColor noteGround() { return AppTheme::colors().warmWell; }
inline QColor cameraGround() { return AppTheme::colors().ink; }
inline QColor stampGround() { return QColor(0, 0, 0, 115); }
inline QColor cameraBadge() { return AppTheme::colors().confirmGreen; }
inline QColor uploadBadge() { return AppTheme::colors().amber; }
// The grounds of the editor's round buttons: the step entry's add disc, a pending tile's remove disc.
inline QColor stepAddGround() { return AppTheme::colors().ink; }
inline QColor pendingRemoveGround() { return QColor(0, 0, 0, 150); }

inline constexpr int kSide = 16;
inline constexpr int kSectionGap = 14;
inline constexpr int kLabelGap = 8;
inline constexpr double kCardRadius = 18;
inline constexpr int kCardPadding = 14;
inline constexpr int kRowHeight = 48;
inline constexpr double kTitleText = 22;
inline constexpr double kLabelText = 12;
inline constexpr double kLabelSpacing = 1.4;
inline constexpr double kRowText = 15;
inline constexpr double kSmallText = 13;
inline constexpr double kPersonAvatar = 15;
inline constexpr double kUpdateAvatar = 14;
inline constexpr double kCheckBox = 22;
inline constexpr double kCheckRadius = 6;
inline constexpr double kTimelineDot = 10;
inline constexpr int kBarSide = 20;
inline constexpr int kBarAbove = 10;
inline constexpr int kBarHeight = 52;
inline constexpr int kBarGap = 10;
inline constexpr int kBarReserve = 82;
inline constexpr int kColumnFoot = 24;
inline constexpr double kDisabledOpacity = 0.45;
inline constexpr double kSendDisc = 40;

inline constexpr double kTile = 84;
inline constexpr double kTileRadius = 12;
inline constexpr int kTileGap = 8;
inline constexpr double kBadge = 22;
inline constexpr double kPendingTile = 64;
inline constexpr double kPendingRemove = 24;

// The editor's step rows (the handle at the start edge) and the gap between choice cards.
inline constexpr int kStepRow = 52;
inline constexpr int kStepRowPad = 4;
inline constexpr int kChoiceGap = 10;

}  // namespace app::TaskDetailLook
