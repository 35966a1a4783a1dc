#pragma once

// The state of a print-head or ink-box change on the option dialog's action page: which
// wizard runs (by the item's icon and variant key), its step table, the step on show, whether
// Start was pressed and whether the finish command has gone out. Pure: the dialog shows the
// steps and sends the commands this names.

#include <QByteArray>
#include <QString>

namespace ps::maintenance {

enum class ChangeKind { None, Head, Box };

// "Ink_Changehead" and "Ink_Changebox"; every other icon is no change.
ChangeKind ChangeKindOf(const QString& icon);

class ChangeWizard {
public:
    ChangeWizard() = default;
    // icon: the item's Icon; variantKey: its Name without "Ink_".
    ChangeWizard(const QString& icon, const QString& variantKey);

    ChangeKind Kind() const { return m_kind; }
    const QString& VariantKey() const { return m_key; }
    // Whether the key has a step table (any other change key runs its finish directly).
    bool HasSteps() const { return m_steps > 0; }
    int StepCount() const { return m_steps; }
    int Step() const { return m_step; }  // 0 until a step shows
    bool Started() const { return m_started; }
    bool Finishing() const { return m_finishing; }

    // Message key of step n's text, and the name of its picture.
    QString StepTextKey(int step) const;
    QString StepPicture(int step) const;

    // Where Next goes from the step on show (back to 1 past the last) and where Back goes
    // (never below 1).
    int NextStep() const;
    int PreviousStep() const;
    bool IsLastStep(int step) const { return HasSteps() && step == m_steps; }

    // What Start sends: the head change start for head keys, the ink-box change start for the
    // lettered box keys, nothing for Changebox.
    QByteArray StartCommand() const;
    // Head keys ask for the head serial number at Start (for the mechanisms that take one).
    bool IsHeadKey() const;
    // The lettered head wizards check the serial number before their last step.
    bool ChecksSerialAtLastStep() const;

    // What Cancel (or closing the window) sends: the abort of the change, whether or not Start
    // was pressed; nothing once the finish command went out, since the printer is then
    // finishing the change; nothing for an item that is no change.
    QByteArray CancelAbort() const;

    void MarkStarted() { m_started = true; }
    void ShowStep(int step) { m_step = step; }
    void MarkFinishing() { m_finishing = true; }

private:
    ChangeKind m_kind = ChangeKind::None;
    QString m_key;
    int m_steps = 0;
    const char* m_textPrefix = nullptr;  // step n shows message m_textPrefix + n
    const char* m_fixedText = nullptr;   // or, for one-step wizards, this message
    int m_step = 0;
    bool m_started = false;
    bool m_finishing = false;
};

}  // namespace ps::maintenance
