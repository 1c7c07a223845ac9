/*
 * Puts the router's state on screen as one page widget at a time. Router signals lead to
 * showState() or showError(), which close whatever lies above the base page, make a widget and
 * pass it to showPage(). That swaps it in at once or starts a fade, during which the old page is
 * kept in m_leaving. finishFade() ends a fade from either side: when the animation is done, or
 * early when another page arrives.
 */
#include "platform/ui/router_view.h"

#include "platform/ui/failed_build.h"

#include "platform/ui/navigator.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace pobi {

namespace {

// The standard ease-out: cubic-bezier(0, 0, 0.58, 1).
QEasingCurve pageFadeCurve() {
    QEasingCurve c(QEasingCurve::BezierSpline);
    // One segment covers the whole curve: two control points, then the end point (1, 1), which an
    // easing curve has to reach.
    c.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return c;
}

} // namespace

RouterView::RouterView(Router* router, QWidget* parent) : QWidget(parent), m_router(router) {
    m_stage = new QWidget;
    m_stage->setObjectName(QStringLiteral("router-stage"));
    auto* stack = new QStackedLayout(m_stage);
    // Both pages stay shown during a fade: the new one on top.
    stack->setStackingMode(QStackedLayout::StackAll);

    m_navigator = new Navigator(m_stage, this);
    m_navigator->setObjectName(QStringLiteral("root-navigator"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigator);

    connect(router, &Router::stateChanged, this, [this](const RouteState& s) { showState(s); });
    connect(router, &Router::routingFailed, this, [this] { showError(); });
    // The router may have resolved a location before this view was connected, and that signal does
    // not come again.
    if (router->error()) {
        showError();
    } else if (router->state()) {
        showState(*router->state());
    }
}

void RouterView::showState(const RouteState& state) {
    // The same page under another query keeps its widget (and its state); it can read the router.
    if (m_current && state.pageKey == m_pageKey) return;
    // Sheets and pages above the old top-level page go with it.
    m_navigator->popToBase();
    const TopRoute* route = m_router->currentRoute();
    QWidget* page = nullptr;
    try {
        page = route && route->builder ? route->builder(state) : nullptr;
    } catch (...) {
        if (!hasFailedBuildView()) throw;
        page = failedBuildView(std::current_exception(), QStringLiteral("router"));
    }
    if (!page) page = new QWidget;
    m_pageKey = state.pageKey;
    // m_pagesShown still counts only the earlier pages here: it is 0 for the first, 1 for the
    // second, and the third is the first that may fade.
    showPage(page, m_current && m_fadeMs > 0 && m_pagesShown >= 2);
}

void RouterView::showError() {
    const auto& err = m_router->error();
    if (!err) return;
    m_navigator->popToBase();
    QWidget* page = m_errorBuilder ? m_errorBuilder(*err) : nullptr;
    if (!page) {
        auto* label = new QLabel(err->message());
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        page = label;
    }
    page->setObjectName(QStringLiteral("router-error"));
    // A page key is at least "/", so the empty key matches no state and the next good one replaces
    // the error page.
    m_pageKey.clear();
    showPage(page, false);
}

void RouterView::showPage(QWidget* page, bool fade) {
    // Must run while m_current is still the page being faded in, since finishFade() takes the
    // opacity effect off m_current. It also keeps the stack at two pages when changes come
    // quickly.
    finishFade();
    auto* stack = static_cast<QStackedLayout*>(m_stage->layout());
    QWidget* old = m_current;
    stack->addWidget(page);
    stack->setCurrentWidget(page);
    m_current = page;
    ++m_pagesShown;
    if (!fade || !old) {
        if (old) {
            old->hide();
            // Deletion waits for the event loop, as the page change may have been started by a
            // handler of the old page itself.
            old->deleteLater();
        }
        return;
    }
    m_leaving = old;
    auto* effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(0.0);
    page->setGraphicsEffect(effect);
    auto* anim = new QPropertyAnimation(effect, "opacity", this);
    anim->setObjectName(QStringLiteral("page-fade"));
    anim->setDuration(m_fadeMs);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setEasingCurve(pageFadeCurve());
    connect(anim, &QPropertyAnimation::finished, this, &RouterView::finishFade);
    m_fade = anim;
    anim->start();
}

void RouterView::finishFade() {
    if (m_fade) {
        QPropertyAnimation* anim = m_fade;
        // Cleared and disconnected before stop(), so that a finished signal cannot lead back in
        // here.
        m_fade = nullptr;
        disconnect(anim, nullptr, this, nullptr);
        anim->stop();
        anim->deleteLater();
        // Removing the effect also deletes it, and the page is painted directly again.
        if (m_current) m_current->setGraphicsEffect(nullptr);
    }
    if (m_leaving) {
        m_leaving->hide();
        m_leaving->deleteLater();
        m_leaving = nullptr;
    }
}

} // namespace pobi
