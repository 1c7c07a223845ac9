#pragma once
// The looks of a flat's work: the progress and occupancy pills, the checklist line discs, the
// lead card's bar and the finish tray. One table, so every housekeeping view paints the same roles.
#include "app/core/theme/app_theme.h"

#include <QColor>

namespace app::FlatWorkLook {

// Pill roles: background, foreground.
inline QColor dangerBack() { return QColor(0xF7, 0xE4, 0xE2); }
inline QColor dangerFore() { return QColor(0x9B, 0x1C, 0x1C); }
inline QColor progressBack() { return QColor(0xF7, 0xEE, 0xDC); }
inline QColor progressFore() { return QColor(0x8A, 0x5A, 0x00); }
// Done is the palette's one green, the same as a done task's and a confirmed day's.
inline QColor doneBack() { return AppTheme::colors().confirmWell; }
inline QColor doneFore() { return AppTheme::colors().confirmGreen; }
inline QColor neutralBack() { return QColor(0xF1, 0xEB, 0xE1); }
inline QColor neutralFore() { return QColor(0x70, 0x70, 0x6A); }

// The line discs.
inline QColor discInk() { return QColor(15, 14, 12); }
inline QColor discRed() { return QColor(166, 58, 40); }
inline QColor discOnGlyph() { return QColor(250, 246, 236); }
inline QColor discOffGlyph() { return QColor(154, 149, 138); }
inline QColor discBorder() { return QColor(226, 221, 209); }
inline QColor discBorderPending() { return QColor(217, 210, 195); }
inline QColor issueGround() { return QColor(255, 251, 250); }
inline QColor noteAmber() { return QColor(169, 120, 58); }
inline QColor segmentEmpty() { return QColor(237, 231, 218); }
inline QColor pageGround() { return QColor(250, 248, 243); }
inline QColor sectionGrey() { return QColor(150, 147, 138); }
inline QColor trailingGrey() { return QColor(112, 112, 106); }
inline QColor chipFinished() { return QColor(239, 234, 224); }
inline QColor chipRunning() { return QColor(245, 236, 221); }
inline QColor chipIdle() { return QColor(245, 243, 236); }
inline QColor chipRunningText() { return QColor(122, 86, 38); }
inline QColor chipIdleText() { return QColor(61, 61, 55); }
inline QColor addTileGround() { return QColor(251, 247, 239); }
inline QColor addTileDash() { return QColor(205, 191, 159); }

// The manager's boards: a work row's status colour by its progress, the flagged disc, the dashed
// outlines, and the summary bar on its dark card.
inline QColor boardFinished() { return QColor(138, 135, 126); }
inline QColor boardNotStarted() { return QColor(207, 201, 188); }
inline QColor boardMutedName() { return QColor(94, 94, 87); }
inline QColor boardDoneDisc() { return QColor(233, 229, 218); }
inline QColor boardDash() { return QColor(189, 179, 160); }
inline QColor boardReadyBar() { return QColor(201, 149, 79); }
inline QColor boardRestBar() { return QColor(42, 39, 35); }

inline constexpr double kDiscWorker = 48;
inline constexpr double kDiscViewer = 44;
inline constexpr double kDiscGlyph = 18;
inline constexpr double kDiscStroke = 2.2;
inline constexpr double kIssueStripe = 3;
inline constexpr double kCardRadius = 16;
inline constexpr double kTileRadius = 12;
inline constexpr double kBarHeight = 6;
inline constexpr double kSegmentHeight = 6;
inline constexpr double kProofTile = 104;
inline constexpr double kLineTile = 72;
inline constexpr double kFinishButton = 56;
inline constexpr double kTrayFade = 22;
inline constexpr double kTrayReserve = 140;
inline constexpr double kCardPill = 58;
inline constexpr double kLockedFoot = 52;
inline constexpr double kComposerSend = 40;
inline constexpr double kAddPill = 36;
inline constexpr int kListGap = 12;
// The "BRING" block: its chips and the gaps around them.
inline constexpr double kBringChipHeight = 32;
inline constexpr double kBringChipRadius = 10;
inline constexpr double kBringChipGap = 6;
inline constexpr double kBringChipPadding = 11;
inline constexpr double kBringTop = 14;
inline constexpr double kBringGlyph = 15;
inline constexpr int kLeadTickMs = 60'000;

}  // namespace app::FlatWorkLook
