#include "protocol/ChangeWizard.h"

#include "protocol/MaintenanceCommands.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace ps::maintenance {

namespace {

// Each row has either a textPrefix or a fixedText, the other being null, and StepTextKey relies on
// that.
struct StepTable {
    const char* key;
    int count;
    const char* textPrefix;
    const char* fixedText;
};

constexpr std::array<StepTable, 10> kStepTables{{
    {"Changehead", 5, "Step", nullptr},
    {"ChangeheadA", 4, "A4Step", nullptr},
    {"ChangeheadB", 10, "CStep", nullptr},
    {"ChangeheadC", 3, "A4Step", nullptr},
    {"ChangeheadD", 5, "A4CStep", nullptr},
    {"Changebox", 5, "bStep", nullptr},
    {"ChangeboxC", 5, "bStep", nullptr},
    {"ChangeboxA", 1, nullptr, "A4Step5"},
    {"ChangeboxB", 1, nullptr, "A4Step5"},
    {"ChangeboxD", 1, nullptr, "A4Step5"},
}};

bool KeyIn(const QString& key, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (key == QLatin1String(k)) return true;
    return false;
}

}  // namespace

ChangeKind ChangeKindOf(const QString& icon) {
    if (icon == QLatin1String("Ink_Changehead")) return ChangeKind::Head;
    if (icon == QLatin1String("Ink_Changebox")) return ChangeKind::Box;
    return ChangeKind::None;
}

ChangeWizard::ChangeWizard(const QString& icon, const QString& variantKey)
    : m_kind(ChangeKindOf(icon)), m_key(variantKey) {
    // Keys match exactly, including case. Without a match m_steps stays 0 and HasSteps is false.
    // The copied pointers refer to string literals, so they stay valid for the whole run.
    for (const StepTable& table : kStepTables) {
        if (variantKey != QLatin1String(table.key)) continue;
        m_steps = table.count;
        m_textPrefix = table.textPrefix;
        m_fixedText = table.fixedText;
    }
}

QString ChangeWizard::StepTextKey(int step) const {
    if (!HasSteps()) return {};
    // Step 2 of ChangeheadD gives "A4CStep2", while ChangeboxA gives "A4Step5" for any step.
    return m_fixedText ? QLatin1String(m_fixedText) : QLatin1String(m_textPrefix) + QString::number(step);
}

QString ChangeWizard::StepPicture(int step) const {
    return m_key + QString::number(step);
}

int ChangeWizard::NextStep() const {
    return m_step + 1 > m_steps ? 1 : m_step + 1;
}

int ChangeWizard::PreviousStep() const {
    return std::max(1, m_step - 1);
}

bool ChangeWizard::IsHeadKey() const {
    return KeyIn(m_key, {"Changehead", "ChangeheadA", "ChangeheadB", "ChangeheadC", "ChangeheadD"});
}

bool ChangeWizard::ChecksSerialAtLastStep() const {
    // Plain Changehead is left out here, although IsHeadKey includes it.
    return KeyIn(m_key, {"ChangeheadA", "ChangeheadB", "ChangeheadC", "ChangeheadD"});
}

QByteArray ChangeWizard::StartCommand() const {
    if (IsHeadKey()) return HeadChangeStart();
    if (KeyIn(m_key, {"ChangeboxA", "ChangeboxB", "ChangeboxC", "ChangeboxD"})) return BoxChangeStart();
    return {};
}

QByteArray ChangeWizard::CancelAbort() const {
    if (m_finishing) return {};
    switch (m_kind) {
        case ChangeKind::Head: return HeadChangeAbort();
        case ChangeKind::Box: return BoxChangeAbort();
        case ChangeKind::None: break;
    }
    return {};
}

}  // namespace ps::maintenance
