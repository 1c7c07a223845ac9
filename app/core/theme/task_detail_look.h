#pragma once
// The looks of a task's own screens: the detail's cards and rows, its action bar, the editor's tiles
// and the photo sheet's camera area. One table, beside the lists' (task_look.h).
#include "app/core/theme/app_theme.h"

#include <QColor>

namespace app::TaskDetailLook {

inline QColor goodTone() { return AppTheme::colors().confirmGreen; }
inline QColor dangerTone() { return AppTheme::colors().danger; }
inline QColor plainTone() { return AppTheme::colors().ink; }
inline QColor noteGround() { return AppTheme::colors().warmWell; }
inline QColor cameraGround() { return AppTheme::colors().ink; }
inline QColor cameraText() { return AppTheme::colors().cream; }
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

inline constexpr double kCameraShare = 0.52;
inline constexpr double kCameraMin = 260;
inline constexpr double kCameraMax = 560;
inline constexpr double kCameraRadius = 26;
inline constexpr double kCameraGlyph = 32;
// The live camera's controls: the shutter, the tray of what was taken, the flip disc, the counter
// and the retake pill, and the flash and flight after a shot.
inline QColor cameraFlash() { return QColor(255, 255, 255); }
inline QColor cameraVeil() { return QColor(0, 0, 0, 138); }  // 54 %
inline QColor cameraDisc() { return QColor(0, 0, 0, 110); }
inline QColor cameraRecord() { return AppTheme::colors().accent; }
inline constexpr double kShutter = 78;
inline constexpr double kShutterRing = 4;
inline constexpr double kShutterFace = 5;        // the face's inset inside the ring
inline constexpr double kShutterStopFace = 20;   // the same while recording: a small square
inline constexpr double kShutterStopRadius = 6;
inline constexpr double kShutterPressed = 0.92;
inline constexpr double kShutterDisabledOpacity = 0.45;
inline constexpr int kShutterBottom = 22;
inline constexpr double kTakenTray = 56;
inline constexpr double kTakenTrayRadius = 10;
inline constexpr int kTrayStart = 16;
inline constexpr int kTrayBottom = 22;
inline constexpr double kTrayBadge = 20;
inline constexpr int kTrayDecodeWidth = 168;
inline constexpr int kLandDecodeWidth = 540;
inline constexpr double kFlipDisc = 40;
inline constexpr int kFlipInset = 14;
inline constexpr int kCounterInset = 8;
inline constexpr int kRetakeTop = 8;
inline constexpr int kCameraPillHeight = 32;
inline constexpr int kFlashMs = 120;
inline constexpr int kLandMs = 150;
inline constexpr int kRecordLimitSeconds = 60;

// The editor's step rows (the handle at the start edge) and the gap between choice cards.
inline constexpr int kStepRow = 52;
inline constexpr int kStepRowPad = 4;
inline constexpr int kChoiceGap = 10;

}  // namespace app::TaskDetailLook
