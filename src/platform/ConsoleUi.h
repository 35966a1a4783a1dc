#pragma once

#include "platform/Ui.h"

#include <cstdio>

namespace ps {

// Message boxes of the windowless run modes and of the command-line tools: written to a stream
// (stderr by default) and answered with the box's first button.
class ConsoleUi : public Ui {
public:
    explicit ConsoleUi(std::FILE* out = stderr) : m_out(out) {}
    MsgResult MessageBox(const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons) override;
    void ProcessEvents() override {}
    bool OpenUrl(const QString&) override { return false; }
    int MessageCount() const { return m_count; }

private:
    std::FILE* m_out;
    int m_count = 0;
};

}  // namespace ps
