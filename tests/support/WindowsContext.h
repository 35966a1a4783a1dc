#pragma once

// A program context around an EmulatorRig's printer that talks to the user through the windows'
// own Ui (QtUi: message boxes answered by a hook and recorded, every window's input dropped
// while an exchange runs) and sleeps on a clock that can run a hook once: the dialog tests use
// it to act in the middle of an exchange, as a user clicking during a read would.

#include "comm/AppContext.h"
#include "menu/IniFile.h"
#include "platform/Clock.h"
#include "support/EmulatorRig.h"
#include "widgets/QtUi.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace ps::test {

// The rig's clock; the first sleep after Arm runs the hook on the user-interface thread (a
// worker thread's sleep waits until the hook has run there).
class HookedClock final : public Clock {
public:
    explicit HookedClock(Clock& inner) : m_inner(inner) {}
    std::int64_t NowMs() const override { return m_inner.NowMs(); }
    bool MovesByItself() const override { return m_inner.MovesByItself(); }
    void SleepMs(std::int64_t ms) override {
        m_inner.SleepMs(ms);
        std::function<void()> hook;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            hook = std::exchange(m_hook, {});
        }
        if (!hook) return;
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            hook();
        } else {
            QMetaObject::invokeMethod(QCoreApplication::instance(), hook, Qt::BlockingQueuedConnection);
        }
    }
    void Arm(std::function<void()> hook) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_hook = std::move(hook);
    }

private:
    Clock& m_inner;
    std::mutex m_mutex;
    std::function<void()> m_hook;
};

struct WindowsContext {
    // language: the messages' and the menu's language (the rig's when not given).
    WindowsContext(EmulatorRig& rig, const QString& menuFile, std::optional<TProgramLanguage> language = {})
        : clock(rig.clock) {
        ui.answerBoxes = [](const QtUi::Box&) { return MsgResult::Ok; };
        context =
            std::make_unique<AppContext>(language ? Messages(*language) : rig.context->messages, ui, *rig.env, clock);
        const AppContext& from = *rig.context;
        context->spooler = from.spooler;
        context->ports = from.ports;
        context->driver = from.driver;
        context->sharedMemory = from.sharedMemory;
        context->usbStatus = from.usbStatus;
        context->portFiles = from.portFiles;
        context->printerName = from.printerName;
        context->printerFileStem = from.printerFileStem;
        context->programIniFile = from.programIniFile;
        context->runMode = from.runMode;
        context->currentPageId = from.currentPageId;
        context->currentItemIndex = from.currentItemIndex;
        TSchemeOptions2& menu = context->NewMenu();
        menu.LoadFromFile(menuFile);
        menu.LoadPrinterMenu(menuFile);
    }
    // The program's message table in that language (the built-in table is English only).
    static TGlobalString Messages(TProgramLanguage language) {
        const std::optional<IniFile> table =
            IniFile::Open(QStringLiteral(PS_SOURCE_DIR "/resources/messages/RESSTRING.utf8.ini"));
        return table ? TGlobalString::Load(language, *table) : TGlobalString::BuiltIn(language);
    }

    QStringList BoxTexts() const {
        QStringList texts;
        for (const QtUi::Box& box : ui.answeredBoxes) texts.append(box.text);
        return texts;
    }

    QtUi ui;
    HookedClock clock;
    std::unique_ptr<AppContext> context;
};

}  // namespace ps::test
