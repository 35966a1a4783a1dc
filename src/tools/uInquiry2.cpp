#include "tools/uInquiry2.h"

#include "comm/AppContext.h"
#include "comm/ExchangeScope.h"
#include "comm/ToolSteps.h"
#include "menu/Scheme.h"
#include "widgets/PrinterCheckBoxes.h"

#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace ps {

TInquiry2::TInquiry2(AppContext& context, QWidget* parent)
    : CounterDialog(context, QStringLiteral("Inquiry2"), parent) {
    connect(btnTPage, &QPushButton::clicked, this, &TInquiry2::btnTPageClick);
    FormCreate();
}

void TInquiry2::FormCreate() {
    SetCommonTexts();
}

void TInquiry2::FormShow() {
    TSettingItem item;
    ShowItem(item);
    QString portName;
    if (!CheckPrinterOnline(m_context, portName)) return;
    // Done before the query, so the address appears whether or not the count is read.
    ShowWebAddress();
    btnTPageClick();
}

// A failed query leaves the field as it was, without a message.
void TInquiry2::btnTPageClick() {
    // Guards the show's call as well as clicks: wrapping FormShow's call in an ExchangeScope would
    // make it return here.
    if (ExchangeInProgress(m_context)) return;
    QString portName;
    if (!CheckPrinterOnline(m_context, portName)) return;
    const std::optional<std::int32_t> total = toolstep::ReadFourInkTotalPages(m_context);
    if (total) edtTPage->setText(QString::number(*total));
}

}  // namespace ps
