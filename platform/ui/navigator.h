#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace pobi {

class Navigator;
class Route;

enum class RouteKind { Page, Sheet, Dialog };
// How a sheet shows: decided when it is pushed, and again when the window crosses between the
// forms while it is open, for a sheet that can change its form (RouteOptions::reform).
enum class SheetForm { Bottom, Card };

// What a route hands back to the code that pushed it; none when it was dismissed without a result.
using RouteResult = std::optional<QVariant>;

// Animates a modal route as it comes and goes. The navigator places the route's box at rest and asks
// the transition where it stands now and how dark the barrier is; after a pop it keeps the route's
// widgets on screen, taking no input, until the transition reports them gone. Owned by the route.
class ModalTransition : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // How far the box stands from its rest place now.
    [[nodiscard]] virtual QPoint boxOffset(const QRect& rest) const {
        Q_UNUSED(rest);
        return {};
    }
    // The barrier's strength now, 0..1.
    [[nodiscard]] virtual double barrierOpacity() const { return 1; }
    // True while only the box and the barrier change (a hand drag): what lies below the route is
    // then painted from one picture, taken when this turned true, instead of on every frame.
    [[nodiscard]] virtual bool holdsBackdrop() const { return false; }
    // The route is on screen: start coming in.
    virtual void entered(Route* route) { Q_UNUSED(route); }
    // The route has left the stack: go, and call `gone` once off screen.
    virtual void leave(std::function<void()> gone) { gone(); }

signals:
    // The box's place or the barrier changed.
    void changed();
};

struct RouteOptions {
    RouteKind kind = RouteKind::Page;
    QString name{};
    // Modal routes: a barrier tap and Escape ask to pop (through the route's guards).
    bool dismissible = true;
    // Sheets: the place that opens it decides bottom sheet or card; the navigator itself when null.
    const QWidget* opener = nullptr;
    // Modal routes: how the route comes and goes; taken over by the route. None: at once.
    ModalTransition* transition = nullptr;
    // Modal routes: the box's rest place in the navigator, instead of the form's own rule.
    std::function<QRect(const QSize& area, QWidget* box)> place{};
    // Modal routes: the barrier's colour, instead of the navigator's.
    std::optional<QColor> barrier{};
    // Sheets: called when the window has crossed into the other form while the sheet is open, once the
    // route has taken that form; it gives the route the body and transition of the new form
    // (Route::reshape). None: the sheet keeps the form it opened in.
    std::function<void(Route* route, SheetForm form)> reform{};
};

// Sizes of the modal forms; defaults are the app's.
struct ModalMetrics {
    int sheetMaxWidth = 640;
    int cardMaxWidth = 560;
    int cardMargin = 32;    // on each side, and above and below
    int dialogMargin = 40;
    QColor barrier = QColor(15, 14, 12, 90);
};

namespace detail {
struct RouteCompletion;
class RouteFrame;
class EscapeRouter;
}

// One entry of a navigator's stack. Owned by its navigator; deleted soon after it is popped.
class Route : public QObject {
    Q_OBJECT
public:
    ~Route() override;

    [[nodiscard]] RouteKind kind() const { return m_kind; }
    [[nodiscard]] SheetForm sheetForm() const { return m_form; }
    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] bool dismissible() const { return m_dismissible; }
    [[nodiscard]] bool isModal() const { return m_kind != RouteKind::Page; }
    // The widget that was pushed.
    [[nodiscard]] QWidget* content() const { return m_content; }
    // Modal routes: the box that holds the content; nullptr for pages.
    [[nodiscard]] QWidget* box() const { return m_panel; }
    [[nodiscard]] ModalTransition* transition() const { return m_transition; }
    [[nodiscard]] Navigator* navigator() const { return m_navigator; }
    // On its navigator's stack (not popped or removed).
    [[nodiscard]] bool isActive() const { return m_active; }
    // The top route of its navigator.
    [[nodiscard]] bool isCurrent() const;

    // Completes, on a later event-loop turn, with the value the route was popped with.
    [[nodiscard]] QCoro::Task<RouteResult> result() const;

    // Stands `content` in place of the route's own (taken over; the old one goes); a modal route takes
    // `transition` too, coming in from where it stands (a page has none). The route, its place on the
    // stack and its opener's wait stay.
    void reshape(QWidget* content, ModalTransition* transition);

    // The route that holds `w`, or nullptr (a navigator's base page is not a route).
    [[nodiscard]] static Route* of(const QWidget* w);

    // Where the route takes keys now: the widget last focused in it while it can still take the
    // focus, else its first that can, else its content.
    [[nodiscard]] QWidget* keyTarget() const;

private:
    friend class Navigator;
    friend class detail::RouteFrame;
    friend class detail::EscapeRouter;
    Route(Navigator* navigator, QWidget* content, const RouteOptions& options, SheetForm form);

    Navigator* m_navigator;
    QPointer<QWidget> m_content;
    detail::RouteFrame* m_frame = nullptr;
    QWidget* m_panel = nullptr;  // modal routes: the box that holds the content
    ModalTransition* m_transition = nullptr;
    QRect m_rest;  // the box's place at rest
    std::function<QRect(const QSize&, QWidget*)> m_place;
    std::optional<QColor> m_barrier;
    QPointer<const QWidget> m_opener;
    std::function<void(Route*, SheetForm)> m_reform;
    QPointer<QWidget> m_focusBefore;  // given back the focus when the route goes
    QPointer<QWidget> m_lastFocus;    // the last widget in the route that had the focus
    RouteKind m_kind;
    SheetForm m_form;
    QString m_name;
    bool m_dismissible;
    bool m_active = true;
    std::shared_ptr<detail::RouteCompletion> m_completion;
};

// A predicate a route's widget registers to decide whether the route may be popped by maybePop
// (barrier taps, Escape, back requests). Direct pops are not asked. It ends with its owner widget.
class PopGuard : public QObject {
    Q_OBJECT
public:
    using Check = std::function<bool()>;
    using AsyncCheck = std::function<QCoro::Task<bool>()>;

    static PopGuard* install(QWidget* owner, Check check);
    static PopGuard* installAsync(QWidget* owner, AsyncCheck check);

    [[nodiscard]] QCoro::Task<bool> allows() const;

private:
    explicit PopGuard(QWidget* owner) : QObject(owner) {}
    Check m_check;
    AsyncCheck m_async;
};

// A stack of routes over a base page. Pages cover what lies below them; sheets and dialogs stand
// over it behind a barrier. Every route, modal ones too, lives here, so popping means one thing.
class Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* basePage = nullptr, QWidget* parent = nullptr);
    ~Navigator() override;

    // The nearest navigator holding `w` (itself when it is one); the outermost when `root`.
    // of() throws std::logic_error when there is none.
    [[nodiscard]] static Navigator* of(const QWidget* w, bool root = false);
    [[nodiscard]] static Navigator* maybeOf(const QWidget* w, bool root = false);

    // Replaces the base page in place; pushed routes stay.
    void setBasePage(QWidget* page);
    [[nodiscard]] QWidget* basePage() const { return m_base; }

    void setModalMetrics(const ModalMetrics& m);
    [[nodiscard]] const ModalMetrics& modalMetrics() const { return m_metrics; }

    // Takes ownership of `content`. The task completes with the popped result.
    QCoro::Task<RouteResult> push(QWidget* content, const RouteOptions& options = {});
    // The same, giving the route itself (for observers and removal).
    Route* pushRoute(QWidget* content, const RouteOptions& options = {});
    QCoro::Task<RouteResult> pushPage(QWidget* content, const QString& name = {});
    QCoro::Task<RouteResult> pushSheet(QWidget* content, const QWidget* opener = nullptr, bool dismissible = true);
    QCoro::Task<RouteResult> pushDialog(QWidget* content, bool dismissible = true);

    [[nodiscard]] bool canPop() const { return !m_routes.empty(); }
    [[nodiscard]] Route* top() const { return m_routes.empty() ? nullptr : m_routes.back(); }
    [[nodiscard]] int depth() const { return int(m_routes.size()); }
    [[nodiscard]] const std::vector<Route*>& routes() const { return m_routes; }

    // Pops the top route without asking its guards. False when only the base page is left.
    bool pop(RouteResult result = std::nullopt);
    // Pops the top route when every guard of it allows; true when it was popped.
    QCoro::Task<bool> maybePop(RouteResult result = std::nullopt);
    // Pops routes until `keep` answers true for the top one, or only the base page is left.
    void popUntil(const std::function<bool(const Route*)>& keep);
    void popToBase();
    // Takes `route` off the stack wherever it stands; it completes with `result`.
    bool removeRoute(Route* route, RouteResult result = std::nullopt);
    // Moves a page route of another navigator onto this one, its page and its opener's wait with it
    // (a window that changes form keeps what is open): on top, under the sheets and dialogs that stand
    // over the top page. False for modal routes.
    bool adopt(Route* route);
    // The route that stands over everything else shown in `window`, across its navigators; none when
    // only base pages are shown. Escape goes to it, wherever the focus is.
    [[nodiscard]] static Route* topLayerOf(const QWidget* window);
    // Moves a page route of this navigator under the sheets and dialogs that stand over the top page:
    // a page put back after the window changed form goes below the sheet that was open over it.
    bool sinkBelowModals(Route* route);

signals:
    void didPush(pobi::Route* route);
    void didPop(pobi::Route* route);
    void didRemove(pobi::Route* route);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    friend class Route;
    friend class detail::RouteFrame;
    void detach(Route* route, RouteResult result);
    void dropFrame(Route* route);
    void relayout();
    // Where a page goes that should stand on top but under the modal routes at the top.
    [[nodiscard]] std::vector<Route*>::iterator belowTopModals();
    void layoutModal(Route* route);
    void placeModal(Route* route);
    // Moves the box with its transition.
    void follow(Route* route);
    // Sheets that can change their form take the one the window's width now asks for.
    void reformSheets();
    void barrierTapped(Route* route);
    // Nothing stands over `frame`: a coming or leaving route's frame may hold what lies below it.
    [[nodiscard]] bool isTopFrame(const QWidget* frame) const;

    QPointer<QWidget> m_base;
    std::vector<Route*> m_routes;
    std::vector<QPointer<Route>> m_leaving;  // popped, still running their leave transition
    ModalMetrics m_metrics;
};

} // namespace pobi
