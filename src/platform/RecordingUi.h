#pragma once

#include "platform/Ui.h"

#include <QList>

#include <deque>

namespace ps {

// A Ui for tests: records every message box and answers from a queue the test fills
// (Ok, or Yes for yes/no boxes, when the queue is empty).
class RecordingUi : public Ui {
public:
    struct Box {
        QString text;
        QString caption;
        MsgIcon icon;
        MsgButtons buttons;
    };

    MsgResult MessageBox(const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons) override {
        boxes.append({text, caption, icon, buttons});
        if (!answers.empty()) {
            const MsgResult r = answers.front();
            answers.pop_front();
            return r;
        }
        return buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel ? MsgResult::Yes : MsgResult::Ok;
    }
    void ProcessEvents() override { ++processEventsCalls; }
    bool OpenUrl(const QString& url) override {
        openedUrls.append(url);
        return true;
    }
    void ShowWaitProgress(const WaitProgress& shown) override { progress.append(shown); }

    QList<Box> boxes;
    std::deque<MsgResult> answers;
    QList<QString> openedUrls;
    QList<WaitProgress> progress;
    int processEventsCalls = 0;
};

}  // namespace ps
