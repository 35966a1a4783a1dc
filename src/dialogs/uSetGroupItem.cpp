#include "dialogs/uSetGroupItem.h"

#include "dialogs/ListSelection.h"

#include "base/Diag.h"
#include "base/TextFormat.h"
#include "comm/AppContext.h"
#include "comm/DriverChannel.h"
#include "comm/DriverCommand.h"
#include "comm/ExchangeScope.h"
#include "comm/SchemeExchange.h"
#include "comm/USBPrinterPort.h"
#include "menu/HexText.h"
#include "menu/Scheme.h"
#include "platform/PortKind.h"
#include "platform/Ui.h"
#include "protocol/Command.h"
#include "protocol/GroupItemCommands.h"
#include "widgets/PrinterCheckBoxes.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <optional>

namespace ps {

namespace {

constexpr int kRightMargin = 10;
constexpr int kBottomPanelHeight = 41;
constexpr int kNoteBoxHeight = 81;
constexpr int kNoteBoxGap = 4;
constexpr int kSideMargin = 3;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 8;
// Sub-group n is kept on menu page n + 127, so sub-group 1 is page 128.
constexpr std::uint8_t kSubGroupPageOffset = 127;

// Slots count from 0 but object names from 1: slot 0 with the prefix "lst" gives "lst1".
QString SlotName(const char* prefix, int slot) {
    return QLatin1String(prefix) + QString::number(slot + 1);
}

// Whether a note can take the caption: at most one directive, a %s.
bool IsFormatForOneText(QStringView format) {
    // Without a value from FormatDirectives the text does not count as a usable format, and
    // NoteText shows it unchanged.
    const std::optional<QString> directives = FormatDirectives(format);
    return directives && (directives->isEmpty() || *directives == QLatin1String("s"));
}

}  // namespace

TFormSetGroupItem::TFormSetGroupItem(AppContext& context, QWidget* parent)
    : ToolDialog({kDesignClientWidth, kDesignClientHeight}, parent, kFixedFlags), m_context(context) {
    // Must come before FormCreate, which writes into the note box and btnSet.
    BuildControls();
    FormCreate();
}

void TFormSetGroupItem::BuildControls() {
    setObjectName(QStringLiteral("FormSetGroupItem"));
    // Panels for all slots are made once and reused; ShowItems only shows, hides and refills them.
    for (int slot = 0; slot < kItemSlots; ++slot) BuildItemPanel(slot);

    grp1 = new QGroupBox(this);
    grp1->setObjectName(QStringLiteral("grp1"));
    lblInfo = new QLabel(grp1);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    pnlBottom = new QFrame(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    btnSet = new QPushButton(pnlBottom);
    btnSet->setObjectName(QStringLiteral("btnSet"));
    btnSet->setAutoDefault(false);
    btnCancel = new QPushButton(pnlBottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);

    connect(btnSet, &QPushButton::clicked, this, &TFormSetGroupItem::btnSetClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFormSetGroupItem::btnCancelClick);
    PlaceBottomControls();
}

// Slots fill a row of four before the next one starts: slot 5 lies in column 5 % 4 = 1 of row 5 /
// 4 = 1. The panel stays hidden until ShowItems finds an item for it.
void TFormSetGroupItem::BuildItemPanel(int slot) {
    auto* panel = new QFrame(this);
    panel->setObjectName(SlotName("pnlItem", slot));
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    panel->setGeometry(kPanelLefts[static_cast<size_t>(slot % 4)], kPanelTops[static_cast<size_t>(slot / 4)],
                       kPanelWidth, kPanelHeight);
    panel->hide();

    auto* title = new QLabel(panel);
    title->setObjectName(SlotName("lblName", slot));
    title->setGeometry(8, 5, kPanelWidth - 16, 18);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);

    auto* list = new QListWidget(panel);
    list->setObjectName(SlotName("lst", slot));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setGeometry(8, 26, kPanelWidth - 16, kPanelHeight - 34);

    // Panel, title and list share the slot as index, and the same number is the item's index on
    // the menu page.
    pnlItem[static_cast<size_t>(slot)] = panel;
    lblName[static_cast<size_t>(slot)] = title;
    lst[static_cast<size_t>(slot)] = list;
}

// The note box and the button panel keep their places at the lower edge, across the width.
void TFormSetGroupItem::PlaceBottomControls() {
    // A resize that arrives before BuildControls has made the panel finds nothing to place yet.
    if (pnlBottom == nullptr) return;
    const int w = width();
    const int h = height();
    pnlBottom->setGeometry(0, h - kBottomPanelHeight, w, kBottomPanelHeight);
    const int buttonTop = (kBottomPanelHeight - kButtonHeight) / 2;
    // Placed from the right edge inwards, with btnSet relative to btnCancel: at a width of 700,
    // btnCancel starts at 700 - 75 - 8 = 617 and btnSet at 617 - 75 - 8 = 534.
    btnCancel->setGeometry(w - kButtonWidth - kButtonGap, buttonTop, kButtonWidth, kButtonHeight);
    btnSet->setGeometry(btnCancel->x() - kButtonWidth - kButtonGap, buttonTop, kButtonWidth, kButtonHeight);
    // The top of the note box lies 41 + 4 + 81 = 126 above the form's lower edge.
    grp1->setGeometry(kSideMargin, h - kBottomPanelHeight - kNoteBoxGap - kNoteBoxHeight, w - 2 * kSideMargin,
                      kNoteBoxHeight);
    lblInfo->setGeometry(8, 18, grp1->width() - 16, kNoteBoxHeight - 22);
}

void TFormSetGroupItem::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    PlaceBottomControls();
}

// The caption set here also ends up in the note, as NoteText reads it back from the window title.
// Page and number are both tested, because the cast keeps only the low byte: 129 + 127 = 256
// becomes page 0, which the page test alone would not stop.
void TFormSetGroupItem::SetParameters(const QString& strCaption, std::int32_t iSubGroup) {
    setWindowTitle(strCaption);
    // The page id is one byte: numbers above 64 would wrap round to other pages.
    m_pm = static_cast<std::uint8_t>(static_cast<std::uint32_t>(iSubGroup) + kSubGroupPageOffset);
    if (iSubGroup > kLastSubGroup || m_pm >= kFirstPageBeyondSubGroups)
        throw SubGroupOutOfIndexError(FormatText(u"SubGroup out of index: %d", {iSubGroup}));
}

void TFormSetGroupItem::FormCreate() {
    grp1->setTitle(m_context.messages.ParametersNoteTitle);
    btnSet->setText(m_context.messages.ParametersBtnSet);
}

// The item count must be fetched first, since the form's size, the lists and the reading of values
// depend on it. ReadGroupValues comes last because it selects rows in lists that ShowItems has
// just filled. Without a menu the count is 0 and no panel shows.
void TFormSetGroupItem::FormShow() {
    m_iItems = m_context.menu ? m_context.menu->GetItemLength(m_pm) : 0;
    FitFormToItems();
    adjustPosition(parentWidget());  // centred for the size the items gave it
    grp1->setTitle(m_context.messages.ParametersNoteTitle);
    btnSet->setText(m_context.messages.ParametersBtnSet);
    // Set again on every show, because a successful btnSetClick replaces this text with the one
    // for returning.
    btnCancel->setText(m_context.messages.ParametersBtnCancel);
    lblInfo->setText(NoteText());
    ShowItems();
    ReadGroupValues();
}

// One row of four panels, or two rows; as wide as the panels of the first row that are used.
void TFormSetGroupItem::FitFormToItems() {
    // One to three items make the form end 10 pixels right of the last used panel. No items or
    // exactly four keep the designed width; from five on, the first row is full and a second row
    // is added.
    int clientWidth = kDesignClientWidth;
    if (m_iItems >= 1 && m_iItems <= 3)
        clientWidth = kPanelLefts[static_cast<size_t>(m_iItems - 1)] + kPanelWidth + kRightMargin;
    else if (m_iItems > 4)
        clientWidth = kPanelLefts[3] + kPanelWidth + kRightMargin;
    SetDesignedSize({clientWidth, m_iItems > 4 ? kTwoRowsClientHeight : kOneRowClientHeight});
}

// The first item's note with the caption where it says "%s"; a note that is no format for one
// text is shown as it stands.
QString TFormSetGroupItem::NoteText() const {
    // The note is text from the menu, so its directives are checked before it is used as a format:
    // one that expects a number could not take the caption.
    TSettingItem first;
    if (!m_context.menu || !m_context.menu->GetItem(m_pm, 0, first)) return {};
    if (!IsFormatForOneText(first.Note)) return first.Note;
    return FormatText(first.Note, {windowTitle()});
}

void TFormSetGroupItem::ShowItems() {
    // Goes through unused slots too, so that entries and titles from an earlier show with more
    // items disappear.
    for (int slot = 0; slot < kItemSlots; ++slot) {
        const auto k = static_cast<size_t>(slot);
        lst[k]->clear();
        TSettingItem item;
        const bool used = slot < m_iItems && m_context.menu && m_context.menu->GetItem(m_pm, slot, item);
        pnlItem[k]->setVisible(used);
        lblName[k]->setText(used ? item.Title : QString());
        // The titles are added in rule order, so row j of the list belongs to RuleValue[j];
        // SelectValue depends on this.
        if (used) lst[k]->addItems(item.RuleValues.RuleTitle);
    }
}

void TFormSetGroupItem::ReadGroupValues() {
    QString portName;
    bool online = false;
    GetPrinterPort(m_context, m_context.printerName, portName, online);
    // An offline printer is passed over without a message, and the lists then stay without a
    // selection.
    if (!online || !m_context.menu) return;
    if (IsUsbPortName(portName) && m_context.ports == nullptr) return;

    {
        const ExchangeScope scope(m_context);
        // A USB printer is read directly, any other through the driver data channel, as the main
        // view reads it. A failed read leaves the values the menu model already held; they are
        // shown all the same.
        if (IsUsbPortName(portName)) {
            const std::int32_t device = FindUSBPrinterIndex(*m_context.ports, portName);
            // A negative index means the device was not found; the read is skipped and the values
            // already in the model are shown.
            if (device >= 0) GetPrinterValues_ForPage(m_context, device, m_pm);
        } else {
            GetPrinterValuesThroughDriver(m_context, m_pm);
        }
    }
    // The page can have more items than there are slots, and lst must not be indexed past its end.
    const int shown = std::min(m_iItems, kItemSlots);
    for (int slot = 0; slot < shown; ++slot) {
        // The item is fetched again instead of being kept from ShowItems, because the read in
        // between may have changed its current value.
        TSettingItem item;
        if (m_context.menu->GetItem(m_pm, slot, item))
            SelectValue(lst[static_cast<size_t>(slot)], slot, item.ValueCurrent);
    }
}

// Every entry equal to the value is selected in turn, so the last one stays selected.
void TFormSetGroupItem::SelectValue(QListWidget* list, std::int32_t itemIndex, std::int32_t value) {
    // Cleared first, so a value that is not among the rule's values leaves the list without a
    // selection.
    list->clearSelection();
    list->setCurrentRow(-1);
    TSettingItem item;
    if (!m_context.menu || !m_context.menu->GetItem(m_pm, itemIndex, item)) return;
    const QList<std::int32_t>& values = item.RuleValues.RuleValue;
    // Bounded by both counts, as the rule's titles and values may differ in number. With the
    // values 1, 2, 2 and a current value of 2, row 1 is selected and then row 2, which stays.
    for (qsizetype j = 0; j < values.size() && j < list->count(); ++j)
        if (values[j] == value) list->setCurrentRow(static_cast<int>(j));
}

// The shown items with the entry chosen in each list.
QList<groupitem::Choice> TFormSetGroupItem::Choices() const {
    QList<groupitem::Choice> choices;
    const int shown = std::min(m_iItems, kItemSlots);
    for (int slot = 0; slot < shown; ++slot) {
        groupitem::Choice choice;
        // An item the menu does not deliver is left out, so a position in the result need not
        // equal the slot; each choice therefore carries its own item.
        if (!m_context.menu || !m_context.menu->GetItem(m_pm, slot, choice.item)) continue;
        choice.entry = SelectedRow(lst[static_cast<size_t>(slot)]);
        choices.append(choice);
    }
    return choices;
}

void TFormSetGroupItem::btnSetClick() {
    // Input that reaches the dialog during an exchange starts no second one.
    if (!m_context.menu || ExchangeInProgress(m_context)) return;
    const QList<groupitem::Choice> choices = Choices();
    const QString text = groupitem::GroupCommand(m_context.menu->GlobalInfos(), choices);
    const QByteArray bytes = HexString2AnsiString(text, false);

    QString portName;
    if (!CheckPrinterOnline(m_context, portName)) return;
    if (const QString refusal = groupitem::FirstWidthRefusal(m_context.messages, choices); !refusal.isEmpty()) {
        m_context.ui.MessageBox(refusal, m_context.messages.HintTitle, MsgIcon::Error);
        return;
    }

    bool written = false;
    {
        const ExchangeScope scope(m_context);
        DiagFormat(QStringLiteral("準備寫入命令：%s"), {text});
        if (IsUsbPortName(portName)) {
            const std::int32_t device = UsbDeviceOf(m_context, portName);
            written = m_context.ports != nullptr && WriteUSBPrinter(*m_context.ports, bytes, device);
        } else {
            // The same combined command through the driver data channel.
            written = SendDriverCommand(m_context, bytes).has_value();
        }
    }
    if (written) {
        btnCancel->setText(m_context.messages.ParametersBtnReturn);
        m_context.ui.MessageBox(m_context.messages.SetPrinterSuccess, m_context.messages.HintTitle,
                                MsgIcon::Information);
        done(QDialog::Accepted);
        return;
    }
    m_context.ui.MessageBox(m_context.messages.SetPrinterFail, m_context.messages.HintTitle, MsgIcon::Error);
}

void TFormSetGroupItem::btnCancelClick() {
    // A cancel during an exchange is ignored, so the dialog stays open until the exchange is over.
    if (ExchangeInProgress(m_context)) return;
    // Calls done() instead of reject(), which is overridden to come back here and would recurse.
    done(QDialog::Rejected);
}

void TFormSetGroupItem::reject() {
    btnCancelClick();
}

}  // namespace ps
