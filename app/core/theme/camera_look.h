#pragma once
// The looks of the photo sheet (app/core/ui/media/add_photo_sheet.h): the camera area, its live
// controls and the flash and flight after a shot.
#include "app/core/theme/app_theme.h"

#include <QColor>

namespace app::CameraLook {

inline QColor cameraGround() { return AppTheme::colors().ink; }
inline QColor cameraText() { return AppTheme::colors().cream; }
inline QColor cameraBadge() { return AppTheme::colors().confirmGreen; }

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

}  // namespace app::CameraLook
