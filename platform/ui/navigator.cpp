#include "platform/ui/navigator.h"

#include "platform/ui/desktop.h"
#include "platform/ui/updates_keeper.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>
#include <coroutine>
#include <stdexcept>
#include <utility>

namespace pobi {

namespace detail {

struct RouteCompletion {
    bool done = false;
    RouteResult value;
    std::vector<std::coroutine_handle<>> waiters;

    // Waiters resume on a later turn, so a popping caller finishes before the opener goes on.
    void complete(RouteResult v) {
        if (done) return;
        done = true;
        value = std::move(v);
        auto pending = std::move(waiters);
        waiters.clear();
        for (auto h : pending) {
            if (auto* app = QCoreApplication::instance()) {
                QMetaObject::invokeMethod(app, [h] { h.resume(); }, Qt::QueuedConnection);
            } else {
                h.resume();
            }
        }
    }
};

struct RouteCompletionAwaiter {
    RouteCompletion* state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
    RouteResult await_resume() const { return state->value; }
};

// The widget a route stands in: the page itself, or the barrier with the modal box over it.
class RouteFrame : public QWidget {
public:
    RouteFrame(Navigator* nav, Route* route) : QWidget(nav), m_nav(nav), m_route(route) {
        if (route->isModal()) setFocusPolicy(Qt::StrongFocus);
    }
    [[nodiscard]] Route* route() const { return m_route; }
    void moveTo(Navigator* nav) { m_nav = nav; }

    // Takes a picture of what lies below while `hold`, and paints it instead of letting it repaint;
    // lets go of it otherwise.
    void holdBackdrop(bool hold) {
        if (!hold) {
            dropBackdrop();
            return;
        }
        if (!m_backdrop.isNull()) return;
        prepareBackdrop();
        QPixmap picture = std::exchange(m_spare, QPixmap());
        picture.fill(m_nav->palette().color(QPalette::Window));
        // Siblings listed before this frame stand below it.
        for (QObject* o : m_nav->children()) {
            if (o == this) break;
            auto* below = qobject_cast<QWidget*>(o);
            if (!below || below->isHidden() || below->isWindow()) continue;
            below->render(&picture, below->pos(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        }
        m_backdrop = picture;
        // Opaque: the widgets below are not painted again while the picture stands for them.
        setAttribute(Qt::WA_OpaquePaintEvent, true);
    }

    // Makes the buffer the picture is taken into. A fresh buffer of a window's size costs a frame's
    // time in page faults the first time it is written, so a moving route makes it before it moves.
    void prepareBackdrop() {
        const qreal dpr = devicePixelRatioF();
        const QSize pixels = size() * dpr;
        if (!m_spare.isNull() && m_spare.size() == pixels && m_spare.devicePixelRatio() == dpr) return;
        if (pixels.isEmpty()) return;
        m_spare = QPixmap(pixels);
        m_spare.setDevicePixelRatio(dpr);
        m_spare.fill(Qt::transparent);
    }

protected:
    // A new size shows more or other things below: the next change takes a new picture.
    void resizeEvent(QResizeEvent* e) override {
        dropBackdrop();
        QWidget::resizeEvent(e);
    }
    void paintEvent(QPaintEvent*) override {
        if (!m_route || !m_route->isModal()) return;
        QColor barrier = m_route->m_barrier.value_or(m_nav->modalMetrics().barrier);
        if (m_route->m_transition) barrier.setAlphaF(barrier.alphaF() * std::clamp(m_route->m_transition->barrierOpacity(), 0.0, 1.0));
        if (m_backdrop.isNull() && barrier.alpha() == 0) return;
        QPainter p(this);
        if (!m_backdrop.isNull()) p.drawPixmap(0, 0, m_backdrop);
        if (barrier.alpha() > 0) p.fillRect(rect(), barrier);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (!m_route || !m_route->isModal()) {
            e->ignore();
            return;
        }
        e->accept();
        // Presses inside the box that its content did not take are not barrier taps.
        if (m_route->m_panel && m_route->m_panel->geometry().contains(e->position().toPoint())) return;
        m_nav->barrierTapped(m_route);
    }
    void keyPressEvent(QKeyEvent* e) override {
        // Escape is the desktop's back: it asks the top modal route to go, whatever its form, and
        // takes a pushed page back as its back arrow does (its guards still asked).
        const bool escapes = m_route && e->key() == Qt::Key_Escape &&
                             (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (!escapes) {
            QWidget::keyPressEvent(e);
            return;
        }
        e->accept();
        if (m_route->isModal()) {
            m_nav->barrierTapped(m_route);
        } else if (m_nav->top() == m_route) {
            (void)m_nav->maybePop();
        }
    }

private:
    void dropBackdrop() {
        if (m_backdrop.isNull()) return;
        // Kept for the next picture while the route stands.
        m_spare = std::exchange(m_backdrop, QPixmap());
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        update();
    }

    Navigator* m_nav;
    QPointer<Route> m_route;
    QPixmap m_backdrop;
    QPixmap m_spare;
};

// Escape goes to the top layer of its window, wherever the focus was left: a button that turns busy
// hands the focus on to whatever comes next in the window, a page under a sheet or nothing at all,
// and the key would then close what stands below, or nothing. The focus goes back into the top
// layer, where the key is told.
class EscapeRouter : public QObject {
public:
    using QObject::QObject;

    static void installOnce() {
        static QPointer<EscapeRouter> router;
        if (router || !qApp) return;
        router = new EscapeRouter(qApp);
        qApp->installEventFilter(router);
        // Each route remembers where its focus last was, to give it back there.
        QObject::connect(qApp, &QApplication::focusChanged, router, [](QWidget*, QWidget* now) {
            if (Route* r = now ? Route::of(now) : nullptr) r->m_lastFocus = now;
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        auto* w = static_cast<QWidget*>(watched);
        Route* top = Navigator::topLayerOf(w->window());
        if (!top || !top->isActive()) return false;
        QWidget* frame = top->m_frame;
        if (frame == w || frame->isAncestorOf(w)) return false;
        QWidget* into = top->keyTarget();
        if (!into) return false;
        if (into->focusPolicy() != Qt::NoFocus) into->setFocus(Qt::OtherFocusReason);
        QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
        QCoreApplication::sendEvent(into, &again);
        return true;
    }
};

} // namespace detail

namespace {

QCoro::Task<RouteResult> awaitRouteCompletion(std::shared_ptr<detail::RouteCompletion> state) {
    // The awaiter only points at the state, which this frame keeps alive: awaiters may be copied.
    detail::RouteCompletionAwaiter awaiter{state.get()};
    RouteResult result = co_await awaiter;
    co_return result;
}

QCoro::Task<bool> runSyncPopCheck(PopGuard::Check check) { co_return check ? check() : true; }

QCoro::Task<bool> runAsyncPopCheck(PopGuard::AsyncCheck check) {
    if (!check) co_return true;
    auto task = check();
    const bool ok = co_await task;
    co_return ok;
}

int panelHeightFor(QWidget* panel, int width) {
    if (auto* l = panel->layout(); l && l->hasHeightForWidth()) return l->totalHeightForWidth(width);
    return panel->sizeHint().height();
}

} // namespace

// ---- Route

Route::Route(Navigator* navigator, QWidget* content, const RouteOptions& options, SheetForm form)
    : QObject(navigator),
      m_navigator(navigator),
      m_content(content),
      m_kind(options.kind),
      m_form(form),
      m_name(options.name),
      m_dismissible(options.dismissible),
      m_completion(std::make_shared<detail::RouteCompletion>()) {}

Route::~Route() {
    // A route torn down with its navigator still answers its opener.
    m_completion->complete(std::nullopt);
}

bool Route::isCurrent() const { return m_active && m_navigator->top() == this; }

QCoro::Task<RouteResult> Route::result() const { return awaitRouteCompletion(m_completion); }

void Route::reshape(QWidget* content, ModalTransition* transition) {
    if (!content) return;
    if (!m_panel) {
        // A page takes its new content where the old one stood, on the same place of the stack.
        delete transition;
        QWidget* old = m_content;
        m_content = content;
        m_frame->layout()->addWidget(content);
        if (old) {
            m_frame->layout()->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
        content->show();
        return;
    }
    QWidget* old = m_content;
    m_content = content;
    m_panel->layout()->addWidget(content);
    if (old) {
        m_panel->layout()->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    if (m_transition) {
        m_transition->disconnect(m_frame);
        m_transition->deleteLater();
    }
    m_panel->setGraphicsEffect(nullptr);  // the old transition's look, were it caught moving
    m_transition = transition;
    if (transition) {
        transition->setParent(m_frame);
        m_navigator->follow(this);
    }
    content->show();
    m_navigator->layoutModal(this);
    if (transition) transition->entered(this);
}

QWidget* Route::keyTarget() const {
    const QWidget* frame = m_frame;
    const auto takes = [frame](QWidget* w) {
        return w && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && frame->isAncestorOf(w);
    };
    if (takes(m_lastFocus)) return m_lastFocus;
    for (QWidget* w : m_frame->findChildren<QWidget*>())
        if (takes(w) && Route::of(w) == this) return w;
    if (m_content) return m_content;
    return m_frame;
}

Route* Route::of(const QWidget* w) {
    for (auto* p = w; p; p = p->parentWidget()) {
        if (auto* frame = dynamic_cast<const detail::RouteFrame*>(p)) return frame->route();
        // A nested navigator's base page belongs to no route of an outer navigator.
        if (qobject_cast<const Navigator*>(p)) return nullptr;
    }
    return nullptr;
}

// ---- PopGuard

PopGuard* PopGuard::install(QWidget* owner, Check check) {
    auto* g = new PopGuard(owner);
    g->m_check = std::move(check);
    return g;
}

PopGuard* PopGuard::installAsync(QWidget* owner, AsyncCheck check) {
    auto* g = new PopGuard(owner);
    g->m_async = std::move(check);
    return g;
}

QCoro::Task<bool> PopGuard::allows() const {
    // The check is copied into the task, so the guard may go away while it runs.
    if (m_async) return runAsyncPopCheck(m_async);
    return runSyncPopCheck(m_check);
}

// ---- Navigator

Navigator::Navigator(QWidget* basePage, QWidget* parent) : QWidget(parent) {
    keepUpdatesFlowing();  // pages render for their fades and shots while hidden ones still owe resizes
    detail::EscapeRouter::installOnce();
    if (basePage) setBasePage(basePage);
}

Navigator::~Navigator() {
    for (auto* r : m_routes) {
        r->m_active = false;
        r->m_completion->complete(std::nullopt);
    }
    m_routes.clear();
}

Navigator* Navigator::maybeOf(const QWidget* w, bool root) {
    Navigator* found = nullptr;
    for (auto* p = w; p; p = p->parentWidget()) {
        if (auto* nav = qobject_cast<Navigator*>(const_cast<QWidget*>(p))) {
            found = nav;
            if (!root) break;
        }
    }
    return found;
}

Navigator* Navigator::of(const QWidget* w, bool root) {
    if (auto* nav = maybeOf(w, root)) return nav;
    throw std::logic_error(QStringLiteral("no Navigator holds widget '%1'")
                               .arg(w ? w->objectName() : QStringLiteral("<null>"))
                               .toStdString());
}

void Navigator::setBasePage(QWidget* page) {
    if (page == m_base) return;
    if (m_base) {
        m_base->hide();
        m_base->deleteLater();
    }
    m_base = page;
    if (page) {
        page->setParent(this);
        page->lower();
    }
    relayout();
}

void Navigator::setModalMetrics(const ModalMetrics& m) {
    m_metrics = m;
    relayout();
    update();
}

Route* Navigator::pushRoute(QWidget* content, const RouteOptions& options) {
    if (!content) throw std::invalid_argument("Navigator::push needs a widget");
    SheetForm form = SheetForm::Bottom;
    if (options.kind == RouteKind::Sheet && Desktop::of(options.opener ? options.opener : this)) form = SheetForm::Card;

    auto* route = new Route(this, content, options, form);
    if (route->isModal()) route->m_focusBefore = QApplication::focusWidget();
    auto* frame = new detail::RouteFrame(this, route);
    route->m_frame = frame;
    if (route->isModal()) {
        frame->setObjectName(QStringLiteral("modal-barrier"));
        auto* panel = new QWidget(frame);
        panel->setObjectName(options.kind == RouteKind::Dialog ? QStringLiteral("route-dialog")
                             : form == SheetForm::Card      ? QStringLiteral("route-card")
                                                            : QStringLiteral("route-sheet"));
        if (options.kind == RouteKind::Sheet && form == SheetForm::Card) Desktop::markCard(panel);
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        panel->installEventFilter(this);
        route->m_panel = panel;
        route->m_place = options.place;
        route->m_barrier = options.barrier;
        route->m_opener = options.opener;
        if (options.kind == RouteKind::Sheet) route->m_reform = options.reform;
        if (options.transition) {
            route->m_transition = options.transition;
            options.transition->setParent(frame);
            follow(route);
        }
    } else {
        frame->setObjectName(QStringLiteral("page-route"));
        auto* layout = new QVBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    }
    m_routes.push_back(route);
    relayout();
    if (route->isModal()) frame->setFocus(Qt::OtherFocusReason);
    if (route->m_transition) {
        frame->prepareBackdrop();
        route->m_transition->entered(route);
    }
    emit didPush(route);
    return route;
}

QCoro::Task<RouteResult> Navigator::push(QWidget* content, const RouteOptions& options) {
    return pushRoute(content, options)->result();
}

QCoro::Task<RouteResult> Navigator::pushPage(QWidget* content, const QString& name) {
    return push(content, RouteOptions{.kind = RouteKind::Page, .name = name});
}

QCoro::Task<RouteResult> Navigator::pushSheet(QWidget* content, const QWidget* opener, bool dismissible) {
    return push(content, RouteOptions{.kind = RouteKind::Sheet, .dismissible = dismissible, .opener = opener});
}

QCoro::Task<RouteResult> Navigator::pushDialog(QWidget* content, bool dismissible) {
    return push(content, RouteOptions{.kind = RouteKind::Dialog, .dismissible = dismissible});
}

void Navigator::detach(Route* route, RouteResult result) {
    auto it = std::find(m_routes.begin(), m_routes.end(), route);
    if (it == m_routes.end()) return;
    m_routes.erase(it);
    route->m_active = false;
    QWidget* frame = route->m_frame;
    const bool hadFocus = frame->isAncestorOf(QApplication::focusWidget()) || frame->hasFocus();
    if (route->m_transition) {
        // It stays in view, inert, while it leaves.
        frame->setAttribute(Qt::WA_TransparentForMouseEvents);
        frame->setFocusPolicy(Qt::NoFocus);
        for (auto* w : frame->findChildren<QWidget*>()) w->setFocusPolicy(Qt::NoFocus);
        if (hadFocus) frame->clearFocus();
        m_leaving.emplace_back(route);
        QPointer<Route> leaving(route);
        route->m_transition->leave([this, leaving] {
            if (leaving) dropFrame(leaving);
        });
    } else {
        dropFrame(route);
    }
    relayout();
    // The focus goes back where it was before the route came, when that is still there; else it is
    // put down, so that no field of the leaving route keeps taking keys while it fades.
    if (hadFocus || !QApplication::focusWidget()) {
        if (QWidget* back = route->m_focusBefore; back && back->isVisible() && back->isEnabled()) {
            back->setFocus(Qt::OtherFocusReason);
        } else if (Route* below = top(); below && below->isModal()) {
            below->m_frame->setFocus(Qt::OtherFocusReason);
        } else if (QWidget* kept = QApplication::focusWidget(); kept && frame->isAncestorOf(kept)) {
            kept->clearFocus();
        }
    }
    route->m_completion->complete(std::move(result));
}

void Navigator::dropFrame(Route* route) {
    std::erase_if(m_leaving, [route](const QPointer<Route>& r) { return !r || r == route; });
    // Deleted later: the pop may come from a handler inside this very route.
    route->m_frame->hide();
    route->m_frame->deleteLater();
    route->deleteLater();
}

bool Navigator::pop(RouteResult result) {
    Route* route = top();
    if (!route) return false;
    detach(route, std::move(result));
    emit didPop(route);
    return true;
}

QCoro::Task<bool> Navigator::maybePop(RouteResult result) {
    QPointer<Navigator> self(this);
    QPointer<Route> route = top();
    if (!route) co_return false;

    std::vector<QPointer<PopGuard>> guards;
    for (auto* g : route->m_frame->findChildren<PopGuard*>()) {
        if (Route::of(qobject_cast<QWidget*>(g->parent())) == route) guards.emplace_back(g);
    }
    for (auto& g : guards) {
        if (!g) continue;
        auto check = g->allows();
        const bool ok = co_await check;
        if (!ok) co_return false;
        if (!self || !route || !route->isActive()) co_return false;
    }
    // Something was pushed above it while the guards were asked: leave both alone.
    if (!route->isCurrent()) co_return false;
    self->detach(route, std::move(result));
    emit self->didPop(route);
    co_return true;
}

void Navigator::popUntil(const std::function<bool(const Route*)>& keep) {
    while (Route* r = top()) {
        if (keep && keep(r)) break;
        pop();
    }
}

void Navigator::popToBase() { popUntil({}); }

bool Navigator::removeRoute(Route* route, RouteResult result) {
    if (!route || !route->isActive() || route->m_navigator != this) return false;
    detach(route, std::move(result));
    emit didRemove(route);
    return true;
}

bool Navigator::adopt(Route* route) {
    if (!route || !route->isActive() || route->isModal() || route->m_navigator == this) return false;
    Navigator* from = route->m_navigator;
    auto it = std::find(from->m_routes.begin(), from->m_routes.end(), route);
    if (it == from->m_routes.end()) return false;
    from->m_routes.erase(it);
    route->m_navigator = this;
    route->setParent(this);
    route->m_frame->moveTo(this);
    route->m_frame->setParent(this);
    m_routes.insert(belowTopModals(), route);
    from->relayout();
    relayout();
    return true;
}

bool Navigator::sinkBelowModals(Route* route) {
    if (!route || !route->isActive() || route->isModal() || route->m_navigator != this) return false;
    auto it = std::find(m_routes.begin(), m_routes.end(), route);
    if (it == m_routes.end()) return false;
    m_routes.erase(it);
    m_routes.insert(belowTopModals(), route);
    relayout();
    return true;
}

std::vector<Route*>::iterator Navigator::belowTopModals() {
    auto it = m_routes.end();
    while (it != m_routes.begin() && (*std::prev(it))->isModal()) --it;
    return it;
}

bool Navigator::isTopFrame(const QWidget* frame) const {
    const QObjectList& all = children();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        auto* w = qobject_cast<const QWidget*>(*it);
        if (w && !w->isHidden()) return w == frame;
    }
    return false;
}

Route* Navigator::topLayerOf(const QWidget* window) {
    if (!window) return nullptr;
    // The shown top route of every shown navigator; one covers another when it holds the other's
    // navigator, or when it is the top of a navigator that holds the other's below its top route.
    const auto covers = [](Route* a, Route* b) {
        const QWidget* frameA = a->m_frame;
        const Navigator* navA = a->m_navigator;
        const Navigator* navB = b->m_navigator;
        if (frameA->isAncestorOf(navB)) return true;
        if (b->m_frame->isAncestorOf(navA)) return false;
        if (navA->isAncestorOf(navB)) return true;
        if (navB->isAncestorOf(navA)) return false;
        // Side by side (a list and its detail): a sheet or dialog stands over a page.
        return a->isModal() && !b->isModal();
    };
    Route* best = nullptr;
    QList<Navigator*> navigators = window->findChildren<Navigator*>();
    if (auto* itself = qobject_cast<Navigator*>(const_cast<QWidget*>(window))) navigators.prepend(itself);
    for (Navigator* nav : navigators) {
        Route* r = nav->top();
        if (!r || !nav->isVisible() || !r->m_frame->isVisible()) continue;
        if (!best || covers(r, best)) best = r;
    }
    return best;
}

void Navigator::barrierTapped(Route* route) {
    if (!route->dismissible() || !route->isCurrent()) return;
    // The task is not awaited: its guards decide, and a refusal leaves the route open.
    [[maybe_unused]] auto pending = maybePop();
}

void Navigator::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    reformSheets();
    relayout();
}

void Navigator::follow(Route* route) {
    // A moving route only moves its box: its size is worked out again on resizes and layout
    // requests, not on every frame.
    detail::RouteFrame* frame = route->m_frame;
    connect(route->m_transition, &ModalTransition::changed, frame, [this, route, frame] {
        frame->holdBackdrop(route->m_transition->holdsBackdrop() && isTopFrame(frame));
        placeModal(route);
        frame->update();
    });
}

void Navigator::reformSheets() {
    // From the bottom up: a sheet opened from inside a card follows that card's new form.
    const std::vector<Route*> routes = m_routes;
    for (Route* r : routes) {
        if (!r->m_reform || !r->m_active || !r->m_panel) continue;
        const SheetForm form = Desktop::of(r->m_opener ? r->m_opener.data() : this) ? SheetForm::Card : SheetForm::Bottom;
        if (form == r->m_form) continue;
        r->m_form = form;
        r->m_panel->setObjectName(form == SheetForm::Card ? QStringLiteral("route-card") : QStringLiteral("route-sheet"));
        Desktop::markCard(r->m_panel, form == SheetForm::Card);
        r->m_reform(r, form);
    }
}

bool Navigator::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::LayoutRequest) {
        for (auto* r : m_routes) {
            if (r->m_panel == watched) layoutModal(r);
        }
    }
    return QWidget::eventFilter(watched, e);
}

void Navigator::relayout() {
    // Resizing the base can change the routes (a shell that rebuilds for a new width takes its pages
    // off): the pages are counted after it, and all is laid out again when they changed meanwhile.
    if (m_base) m_base->setGeometry(rect());
    const std::vector<Route*> routes = m_routes;
    int lastPage = -1;
    for (int i = 0; i < int(routes.size()); ++i) {
        if (routes[i]->kind() == RouteKind::Page) lastPage = i;
    }
    // A page covers everything below it; modal routes leave what is below them in view.
    if (m_base) m_base->setVisible(lastPage < 0);
    for (int i = 0; i < int(routes.size()); ++i) {
        Route* r = routes[i];
        if (std::find(m_routes.begin(), m_routes.end(), r) == m_routes.end()) continue;  // gone meanwhile
        r->m_frame->setGeometry(rect());
        if (r->isModal()) layoutModal(r);
        r->m_frame->raise();
        r->m_frame->setVisible(i >= lastPage);
    }
    for (auto& r : m_leaving) {
        if (!r) continue;
        r->m_frame->setGeometry(rect());
        layoutModal(r);
    }
    if (routes != m_routes) relayout();
}

void Navigator::layoutModal(Route* r) {
    QWidget* panel = r->m_panel;
    if (!panel) return;
    const int W = width();
    const int H = height();
    QRect box;
    if (r->m_place) {
        box = r->m_place(size(), panel);
    } else if (r->kind() == RouteKind::Dialog) {
        const int maxW = std::max(0, W - 2 * m_metrics.dialogMargin);
        const int w = std::min(maxW, panel->sizeHint().width());
        const int h = std::min(std::max(0, H - 2 * m_metrics.dialogMargin), panelHeightFor(panel, w));
        box = QRect((W - w) / 2, (H - h) / 2, w, h);
    } else if (r->sheetForm() == SheetForm::Card) {
        const int w = std::max(0, std::min(W - 2 * m_metrics.cardMargin, m_metrics.cardMaxWidth));
        const int h = std::min(std::max(0, H - 2 * m_metrics.cardMargin), panelHeightFor(panel, w));
        box = QRect((W - w) / 2, (H - h) / 2, w, h);
    } else {
        const int w = std::min(W, m_metrics.sheetMaxWidth);
        const int h = std::min(H, panelHeightFor(panel, w));
        box = QRect((W - w) / 2, H - h, w, h);
    }
    r->m_rest = box;
    placeModal(r);
}

void Navigator::placeModal(Route* r) {
    if (!r->m_panel) return;
    QRect box = r->m_rest;
    if (r->m_transition) box.translate(r->m_transition->boxOffset(box));
    r->m_panel->setGeometry(box);
}

} // namespace pobi
