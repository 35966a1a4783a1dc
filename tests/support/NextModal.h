#pragma once

// Runs a check on the next modal dialog once it is up and no exchange runs, then closes it: for
// tests of code that opens a dialog with exec().

#include "comm/AppContext.h"
#include "comm/ExchangeScope.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace ps::test {

inline void OnNextModal(const AppContext& context, const std::function<void(QWidget*)>& check) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, check, &context] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || ExchangeInProgress(context)) return;
        poll->stop();
        poll->deleteLater();
        check(modal);
        modal->close();
    });
    poll->start();
}

}  // namespace ps::test
