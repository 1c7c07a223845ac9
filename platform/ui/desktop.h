#pragma once

class QWidget;

namespace pobi {

// Phone-size or desktop-size layout, decided from the window width.
// Holder of static functions only.
class Desktop {
public:
    Desktop() = delete;

    static constexpr double kBreakpoint = 1024.0;
    static constexpr double kRailBreakpoint = 1280.0;

    // Pure width rules, for callers that already know the width.
    [[nodiscard]] static bool isDesktopWidth(double windowWidth) { return windowWidth >= kBreakpoint; }
    [[nodiscard]] static bool isRailWidth(double windowWidth) {
        return isDesktopWidth(windowWidth) && windowWidth < kRailBreakpoint;
    }

    // True inside a desktop card whatever the window width; otherwise from the window width.
    [[nodiscard]] static bool of(const QWidget* place);
    // Desktop layout on a window narrower than the rail breakpoint.
    [[nodiscard]] static bool railOf(const QWidget* place);

    // Marks `w` as the body of a desktop card (or, with false, no longer one): everything inside lays
    // out for a desktop.
    static void markCard(QWidget* w, bool card = true);
    [[nodiscard]] static bool insideCard(const QWidget* place);

    // The logical width of the window that holds `place` (its own width when it is a window).
    [[nodiscard]] static double windowWidthOf(const QWidget* place);
};

} // namespace pobi
