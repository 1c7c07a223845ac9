#pragma once

#include "platform/ui/router.h"

#include <QPointer>
#include <QWidget>

#include <functional>

#include <QPropertyAnimation>

namespace pobi {

class Navigator;

// Shows the router's current page on a root navigator, so sheets and dialogs opened from a
// top-level page live on the same stack. A new top-level page fades in over the old one,
// which stays in place until the fade ends. The first page and the first change after it (the
// start-up page giving way) appear at once: a fade renders the page offscreen on every frame,
// which would double what start-up costs.
class RouterView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultFadeMs = 250;

    explicit RouterView(Router* router, QWidget* parent = nullptr);

    // 0 swaps pages at once (tests).
    void setFadeDuration(int ms) { m_fadeMs = ms; }
    [[nodiscard]] int fadeDuration() const { return m_fadeMs; }

    using ErrorBuilder = std::function<QWidget*(const RoutingError&)>;
    void setErrorBuilder(ErrorBuilder b) { m_errorBuilder = std::move(b); }

    [[nodiscard]] Navigator* navigator() const { return m_navigator; }
    [[nodiscard]] QWidget* currentPage() const { return m_current; }
    // The running fade, or nullptr.
    [[nodiscard]] QPropertyAnimation* fade() const { return m_fade; }

private:
    void showState(const RouteState& state);
    void showError();
    void showPage(QWidget* page, bool fade);
    void finishFade();

    Router* m_router;
    Navigator* m_navigator;
    QWidget* m_stage;  // the navigator's base page: holds the top-level pages
    QPointer<QWidget> m_current;
    QPointer<QWidget> m_leaving;
    QPointer<QPropertyAnimation> m_fade;
    QString m_pageKey;
    int m_pagesShown = 0;
    int m_fadeMs = kDefaultFadeMs;
    ErrorBuilder m_errorBuilder;
};

} // namespace pobi
