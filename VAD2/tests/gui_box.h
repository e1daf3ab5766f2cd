// Test helper: answers the next modal box or dialog that opens while the test waits, after
// recording what it showed.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QPointer>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

struct seen_box
{
    bool opened = false;
    QString caption;
    QString text;
    QString default_button; // text of the default button of a message box
    bool had_owner = false;
    int width = 0; // the box's width when it opened
};

// The pollers still waiting; a test's cleanup stops them so none answers the next test's box.
inline std::vector<QPointer<QTimer>>& pending_pollers()
{
    static std::vector<QPointer<QTimer>> pollers;
    return pollers;
}

inline void stop_pollers()
{
    for (QPointer<QTimer>& poll : pending_pollers())
        if (poll)
            poll->deleteLater(), poll->stop();
    pending_pollers().clear();
}

// Polls for the next modal widget (other than `except`) for up to 5 s; records it and hands it
// to `act`, which must close it.
inline std::shared_ptr<seen_box> answer_next_box(std::function<void(QWidget*)> act,
                                                 QWidget* except = nullptr)
{
    auto seen = std::make_shared<seen_box>();
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, seen, clock, act, except] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal != except && modal->isVisible()) {
            poll->stop();
            poll->deleteLater();
            seen->opened = true;
            seen->caption = modal->windowTitle();
            seen->had_owner = modal->parentWidget() != nullptr;
            seen->width = modal->width();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                seen->text = box->text();
                if (box->defaultButton() != nullptr)
                    seen->default_button = box->defaultButton()->text().remove('&');
            }
            act(modal);
        } else if (clock->elapsed() > 5000) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start();
    pending_pollers().push_back(poll);
    return seen;
}

// Clicks the message box's button of that standard kind.
inline void click_box(QWidget* modal, QMessageBox::StandardButton which)
{
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box != nullptr && box->button(which) != nullptr)
        box->button(which)->click();
    else
        modal->close();
}

// Waits until the condition holds (up to 5 s), processing events.
template <class F> bool wait_for(F condition)
{
    return QTest::qWaitFor(condition, 5000);
}
