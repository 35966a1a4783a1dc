#include "tools/uInquiry.h"

#include "comm/AppContext.h"
#include "comm/ExchangeScope.h"
#include "comm/SchemeExchange.h"
#include "comm/ToolSteps.h"
#include "menu/Scheme.h"
#include "platform/Clock.h"
#include "platform/Ui.h"
#include "protocol/Mechanisms.h"
#include "tools/CounterLayout.h"
#include "widgets/PrinterCheckBoxes.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace ps {

TInquiry::TInquiry(AppContext& context, QWidget* parent) : CounterDialog(context, QStringLiteral("Inquiry"), parent) {
    // Must come before FormCreate, which writes captions through the pointers set here.
    BuildControls();
    FormCreate();
}

void TInquiry::BuildControls() {
    btnPaperEnd = new QPushButton(pnlBottom);
    btnPaperEnd->setObjectName(QStringLiteral("btnPaperEnd"));
    btnPaperEnd->setGeometry(kMargin, (kBottomPanelHeight - kButtonHeight) / 2, kButtonWidth, kButtonHeight);
    btnPaperEnd->hide();

    // The per-cartridge rows are asked but not shown.
    const CounterRow black = AddCounterRow(grpPage, QStringLiteral("btnPage"), QStringLiteral("edtBoxPage"), 22, true);
    btnPage = black.button;
    edtBoxPage = black.field;
    const CounterRow red = AddCounterRow(grpPage, QStringLiteral("btnRedPage"), QStringLiteral("edtRedPage"), 22, true);
    btnRedPage = red.button;
    edtRedPage = red.field;
    for (QWidget* hidden : std::initializer_list<QWidget*>{btnPage, edtBoxPage, btnRedPage, edtRedPage}) hidden->hide();

    grpInk = new QGroupBox(pnlTop);
    grpInk->setObjectName(QStringLiteral("grpInk"));
    // Takes the very rectangle of grpPage, so the two groups would overlap if both were visible.
    grpInk->setGeometry(grpPage->geometry());
    const CounterRow ink = AddCounterRow(grpInk, QStringLiteral("btnInk"), QStringLiteral("edtBInk"), 22, false);
    btnInk = ink.button;
    edtBInk = ink.field;
    const CounterRow redInk = AddCounterRow(grpInk, QStringLiteral("btnRedInk"), QStringLiteral("edtRInk"), 22, false);
    btnRedInk = redInk.button;
    edtRInk = redInk.field;
    // Hiding the group also hides its rows; the handlers can still write to their fields.
    grpInk->hide();

    // A click during an exchange (the show's queries) starts no second one; the show itself runs
    // the handlers inside its exchange.
    const auto whenIdle = [this](void (TInquiry::*handler)()) {
        // The handler pointer is captured by value because whenIdle's parameter is gone by the
        // time a click arrives.
        return [this, handler] {
            if (!ExchangeInProgress(m_context)) (this->*handler)();
        };
    };
    connect(btnInk, &QPushButton::clicked, this, whenIdle(&TInquiry::btnInkClick));
    connect(btnPage, &QPushButton::clicked, this, whenIdle(&TInquiry::btnPageClick));
    connect(btnTPage, &QPushButton::clicked, this, whenIdle(&TInquiry::btnTPageClick));
}

void TInquiry::FormCreate() {
    SetCommonTexts();
    const TGlobalString& text = m_context.messages;
    grpInk->setTitle(text.InkInfo);
    btnInk->setText(text.InkBlackBtn);
    btnRedInk->setText(text.InkRedBtn);
    btnPage->setText(text.PageBInfo);
    btnRedPage->setText(text.PageRInfo);
}

void TInquiry::FormShow() {
    TSettingItem item;
    if (ShowItem(item)) {
        btnPage->setToolTip(item.Note);
        btnInk->setToolTip(item.Note);
    }
    QString portName;
    if (!CheckPrinterOnline(m_context, portName)) return;

    m_bPrinterBusy = false;
    {
        // The dialog's own queries and pauses form one exchange: a click meanwhile starts none.
        const ExchangeScope scope(m_context);
        btnRedInk->hide();
        edtRInk->hide();
        btnInkClick();
        if (!m_bPrinterBusy) m_context.clock.SleepMs(kPauseMs);
        btnRedPage->hide();
        edtRedPage->hide();
        if (!m_bPrinterBusy && MenuMechanism(m_context.menu.get()).cartridgePages) btnPageClick();
        if (!m_bPrinterBusy) {
            m_context.clock.SleepMs(kPauseMs);
            btnTPageClick();
        }
    }
    ShowWebAddress();
}

void TInquiry::btnInkClick() {
    edtBInk->clear();
    QString portName;
    // Comes first because the status byte is read with the port name obtained here.
    if (!CheckPrinterOnline(m_context, portName)) return;
    // A printer whose ink is used up says so in its status byte; it is not asked.
    if (UsbStatusByte(m_context, portName) == counters::kStatusInkEmpty) {
        // Written straight to the field: m_iPrinterItemValue keeps the last value really read.
        edtBInk->setText(QStringLiteral("0%"));
        return;
    }
    PauseBeforeRead();
    std::int32_t value = 0;
    // A failed read leaves the field empty unless AffirmReadDisable is set. The text comes from
    // the member, not from the local value, which stays 0 on failure.
    if (!GetItemValueFromUSBPrinterI(counters::Counter::BlackInkLevel, value) && !AffirmReadDisable()) return;
    edtBInk->setText(QString::number(m_iPrinterItemValue) + QLatin1Char('%'));
}

void TInquiry::btnPageClick() {
    ReadCounterInto(counters::Counter::BlackCartridgePages, edtBoxPage);
}

void TInquiry::btnTPageClick() {
    ReadCounterInto(counters::Counter::TotalPages, edtTPage);
}

// Shared by the page and total counters, which need neither the percent sign nor the status byte
// check of the ink level.
void TInquiry::ReadCounterInto(counters::Counter counter, QLineEdit* field) {
    field->clear();
    PauseBeforeRead();
    std::int32_t value = 0;
    if (!GetItemValueFromUSBPrinterI(counter, value) && !AffirmReadDisable()) return;
    field->setText(QString::number(m_iPrinterItemValue));
}

// Only the busy case sets the flag; an offline printer or a missing answer just returns false, so
// the show goes on to its next query. The member and value change together, and only on success.
bool TInquiry::GetItemValueFromUSBPrinterI(counters::Counter counter, std::int32_t& value) {
    QString portName;
    if (!CheckPrinterOnline(m_context, portName)) return false;
    if (!CheckPrinterNotBusy(m_context, portName)) {
        m_bPrinterBusy = true;
        return false;
    }
    // The pause before the read is the handlers' (PauseBeforeRead), before their checks.
    const std::optional<std::int32_t> decoded = toolstep::ReadCounter(m_context, counter, toolstep::Pause::AtOnce);
    if (!decoded) return false;
    m_iPrinterItemValue = *decoded;
    value = *decoded;
    return true;
}

// Without a menu there is no configured wait and the read follows at once.
void TInquiry::PauseBeforeRead() {
    if (m_context.menu) m_context.clock.SleepMs(MenuWaitMs(m_context.menu->GlobalInfos().SleepBeforeRead));
}

bool TInquiry::AffirmReadDisable() const {
    return m_context.menu && m_context.menu->GlobalInfos().AffirmReadDisable;
}

}  // namespace ps
