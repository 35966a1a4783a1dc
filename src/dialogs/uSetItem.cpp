/*
 * Lets the user view and change one printer setting, the item that m_context names by page id and
 * item index. Showing the dialog lays it out by the number of value titles, reads the printer's
 * value and marks it through ShowValue. The user's choices land in m_iValueIndex, which
 * btnSetClick checks before it builds a command that SendAndConfirm writes and compares with the
 * printer's answer. After a successful write the dialog either closes or hands over to a further
 * dialog for the item's sub-group. m_showingValue keeps the dialog's own marking from counting as
 * a choice, and every way of closing passes through closeEvent.
 */
#include "dialogs/uSetItem.h"

#include "base/Diag.h"
#include "base/TextFormat.h"
#include "comm/AppContext.h"
#include "comm/DriverChannel.h"
#include "comm/ExchangeScope.h"
#include "comm/ItemWrite.h"
#include "comm/RepaintPump.h"
#include "comm/SchemeExchange.h"
#include "comm/USBPrinterPort.h"
#include "dialogs/HoleCheckFiles.h"
#include "dialogs/ListSelection.h"
#include "dialogs/uInvoiceTypeSetGroup.h"
#include "dialogs/uSetGroupItem.h"
#include "menu/Scheme.h"
#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/Ui.h"
#include "protocol/Command.h"
#include "widgets/ActionPicture.h"
#include "widgets/PrinterCheckBoxes.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QShowEvent>

#include <algorithm>

namespace ps {

namespace {

// The page handed to CreatePrinterValuesIni_ForPage when the dialog closes after a write.
constexpr std::uint8_t kExportPage = 101;
// FormClose exports the printer values only when m_context.runMode has this value.
constexpr std::uint8_t kRunModeOptionDialog = 1;

// Designed places in the bottom panel.
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonTop = 6;
// Default, Back and Next share this left edge; FitButtonsToCaptions pushes apart those that are
// visible together.
constexpr int kDefaultLeft = 8;
constexpr int kSetLeft = 192;
constexpr int kCancelLeft = 275;
constexpr int kActionLeft = 108;
constexpr int kCleanLeft = 192;
// A caption wider than the designed button (a longer word in some language) widens its button
// by this much around the text; buttons keep at least this gap.
constexpr int kCaptionPadding = 14;
constexpr int kButtonGap = 4;
// The smallest panels the value lists are given.
constexpr int kMinRadioPanelHeight = 78;
constexpr int kMinListPanelHeight = 100;
constexpr int kListLabelHeight = 17;
// Offset of the first radio row inside the group box. With rows of 21 pixels, the buttons with ids
// 0, 1 and 2 start at 20, 41 and 62.
constexpr int kRadioTop = 20;
constexpr int kRadioRowHeight = 21;

}  // namespace

TfrmSetItem::TfrmSetItem(AppContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      m_context(context) {
    // The controls must exist before FormCreate, which writes the captions into them.
    BuildControls();
    FormCreate();
}

TfrmSetItem::~TfrmSetItem() {
    FormDestroy();
}

void TfrmSetItem::BuildControls() {
    setObjectName(QStringLiteral("frmSetItem"));
    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));

    pnlType1 = new QWidget(pnlTop);
    pnlType1->setObjectName(QStringLiteral("pnlType1"));
    rg1 = new QGroupBox(pnlType1);
    rg1->setObjectName(QStringLiteral("rg1"));
    // The id of each button in this group is its position in the item's value list, so the id
    // passed to rg1Click can be used directly as an index. One mouse click may arrive through both
    // signals below; that does no harm, because both store the same index.
    rg1Buttons = new QButtonGroup(this);
    // A value checked by any means (mouse, keyboard, assistive technology) is a choice; the
    // dialog's own marking of the read value is not. A click on the button that is already
    // marked chooses it too.
    connect(rg1Buttons, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked && !m_showingValue) rg1Click(id);
    });
    connect(rg1Buttons, &QButtonGroup::idClicked, this, [this](int id) {
        if (!m_showingValue) rg1Click(id);
    });

    pnlType2 = new QWidget(pnlTop);
    pnlType2->setObjectName(QStringLiteral("pnlType2"));
    lbl1 = new QLabel(pnlType2);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lst2 = new QListWidget(pnlType2);
    lst2->setObjectName(QStringLiteral("lst2"));
    connect(lst2, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_showingValue) lst2Click();
    });
    // A click on the entry that is already marked is a choice too.
    connect(lst2, &QListWidget::itemClicked, this, [this] { lst2Click(); });

    pnlType3 = new QWidget(pnlTop);
    pnlType3->setObjectName(QStringLiteral("pnlType3"));
    tsb3 = new QScrollArea(pnlType3);
    tsb3->setObjectName(QStringLiteral("tsb3"));
    tsb3->setFrameShape(QFrame::NoFrame);
    tsb3->setWidgetResizable(true);
    tsb3Picture = new QLabel;
    tsb3Picture->setObjectName(QStringLiteral("tsb3Picture"));
    tsb3Picture->setAlignment(Qt::AlignCenter);
    tsb3->setWidget(tsb3Picture);

    pnlInfo = new QWidget(pnlTop);
    pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
    grp1 = new QGroupBox(pnlInfo);
    grp1->setObjectName(QStringLiteral("grp1"));
    lblInfo = new QLabel(grp1);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblWeb = new QLabel(grp1);
    lblWeb->setObjectName(QStringLiteral("lblWeb"));
    lblWeb->setTextFormat(Qt::RichText);
    lblWeb->setCursor(Qt::PointingHandCursor);
    lblWeb->hide();
    // The link's target is only "#"; lblWebClick takes the real address from the menu at the
    // moment of the click.
    connect(lblWeb, &QLabel::linkActivated, this, [this] { lblWebClick(); });

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    const auto makeButton = [this](const char* name, int left) {
        auto* button = new QPushButton(pnlBottom);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(left, kButtonTop, kButtonWidth, kButtonHeight);
        // Push buttons in a QDialog are auto-default otherwise, and Enter could then press one the
        // user did not aim at, Set included.
        button->setAutoDefault(false);
        return button;
    };
    btnDefault = makeButton("btnDefault", kDefaultLeft);
    btnSet = makeButton("btnSet", kSetLeft);
    // Set stays disabled until a choice is made or an item with a sub-group is laid out.
    btnSet->setEnabled(false);
    btnCancel = makeButton("btnCancel", kCancelLeft);
    btnInkset = makeButton("btnInkset", kActionLeft);
    btnBack = makeButton("btnBack", kDefaultLeft);
    btnNext = makeButton("btnNext", kDefaultLeft);
    btnClean = makeButton("btnClean", kCleanLeft);
    for (QPushButton* button : {btnInkset, btnBack, btnNext, btnClean}) button->hide();
    connect(btnSet, &QPushButton::clicked, this, &TfrmSetItem::btnSetClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSetItem::btnCancelClick);
    connect(btnDefault, &QPushButton::clicked, this, &TfrmSetItem::btnDefaultClick);
    connect(btnInkset, &QPushButton::clicked, this, &TfrmSetItem::btnInksetClick);
    connect(btnBack, &QPushButton::clicked, this, &TfrmSetItem::btnBackClick);
    connect(btnNext, &QPushButton::clicked, this, &TfrmSetItem::btnNextClick);
    connect(btnClean, &QPushButton::clicked, this, &TfrmSetItem::btnCleanClick);

    SetClientHeight(kDesignClientHeight);
}

// Takes the height as designed, with an explanation box of kInfoHeight, and adds whatever that box
// has grown by. If the note needs 30 pixels more than designed, a request for 260 gives a form of
// 290, so the value panel keeps its designed share.
void TfrmSetItem::SetClientHeight(int height) {
    const int total = height + InfoHeight() - kInfoHeight;
    const bool changed = total != this->height();
    setFixedSize(kDesignClientWidth, total);
    // A hidden dialog, or one whose size stays the same, gets no immediate resize event, so the
    // controls are placed directly as well.
    PlaceControls();
    if (changed && isVisible()) Recentre();
}

// The 24 and 44 repeat the margins used in PlaceControls: the group box is 8 narrower and 4 lower
// than its panel, and the label is 16 narrower and 40 lower than the group box. A change to those
// margins must be made here too, or the measured text height no longer fits the label.
int TfrmSetItem::InfoHeight() const {
    // The explanation box grows by the lines its text needs beyond the designed box (longer
    // texts in some languages), so that nothing of it hides behind the link.
    const int labelWidth = kDesignClientWidth - 24;
    const int designedLabelHeight = kInfoHeight - 44;
    return kInfoHeight + std::max(0, lblInfo->heightForWidth(labelWidth) - designedLabelHeight);
}

// Places everything from the current window size, from the outside in: bottom panel, top panel,
// explanation box at the foot of the top panel, then the value panel in what remains. It changes
// no window size itself, so resizeEvent can call it freely.
void TfrmSetItem::PlaceControls() {
    const int w = width();
    const int h = height();
    pnlBottom->setGeometry(0, h - kBottomHeight, w, kBottomHeight);
    const int topHeight = h - kBottomHeight;
    pnlTop->setGeometry(0, 0, w, topHeight);
    const int infoHeight = InfoHeight();
    pnlInfo->setGeometry(0, topHeight - infoHeight, w, infoHeight);
    grp1->setGeometry(4, 0, w - 8, infoHeight - 4);
    lblInfo->setGeometry(8, 18, grp1->width() - 16, grp1->height() - 40);
    lblWeb->setGeometry(8, grp1->height() - 21, grp1->width() - 16, 17);

    // The panel on show fills the rest of the top panel; the others have no height.
    const int typeHeight = topHeight - infoHeight;
    // isVisibleTo asks whether the panel would show if the dialog did. Plain isVisible is false
    // for all three before the dialog appears, and the layout made then would give every panel
    // zero height.
    for (QWidget* panel : {pnlType1, pnlType2, pnlType3})
        panel->setGeometry(0, 0, w, panel->isVisibleTo(this) ? typeHeight : 0);
    rg1->setGeometry(4, 2, w - 8, std::max(0, pnlType1->height() - 4));
    // One row of 21 pixels per value, below the group's caption.
    for (QAbstractButton* radio : rg1Buttons->buttons())
        radio->setGeometry(12, kRadioTop + rg1Buttons->id(radio) * kRadioRowHeight, rg1->width() - 20, kRadioRowHeight);
    lbl1->setGeometry(8, 2, w - 16, kListLabelHeight);
    lst2->setGeometry(4, kListLabelHeight + 4, w - 8, std::max(0, pnlType2->height() - kListLabelHeight - 6));
    // Without a picture the scroll box fills its panel. With one, it keeps the fixed height that
    // ShowPicture gave it.
    const int pictureHeight = m_shownPicture.isEmpty() ? pnlType3->height() : tsb3->height();
    tsb3->setGeometry(0, 0, w, pictureHeight);
}

void TfrmSetItem::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    PlaceControls();
}

// Fetches a fresh copy of the item on each call, so changes written to the menu are seen at the
// next call. Without a menu the result is a default-constructed item, which callers have to cope
// with.
TSettingItem TfrmSetItem::CurrentItem() const {
    TSettingItem item;
    if (m_context.menu) m_context.menu->GetItem(m_context.currentPageId, m_context.currentItemIndex, item);
    return item;
}

void TfrmSetItem::FormCreate() {
    const TGlobalString& text = m_context.messages;
    QString error;
    const HoleCheckFilePaths files = WriteHoleCheckFiles(HoleCheckFolder(m_context.env.TempPath()), &error);
    if (!error.isEmpty()) DiagError(error);  // the nozzle check then reports the missing file as a failed print
    m_HolecheckA100 = files.a100;
    m_HolecheckA100_2 = files.a100_2;
    m_HolecheckQV = files.qv;
    m_HolecheckA600 = files.a600;
    m_HolecheckA700 = files.a700;
    m_HolecheckA200 = files.a200;

    setWindowTitle(text.ParametersCaption);
    rg1->setTitle(text.ParametersTitle);
    lbl1->setText(text.ParametersTitle);
    grp1->setTitle(text.ParametersNoteTitle);
    btnSet->setText(text.ParametersBtnSet);
    btnCancel->setText(text.ParametersBtnCancel);
    btnDefault->setText(text.ParametersBtnDefault);
    btnInkset->setText(text.ParametersBtnOK);
    btnBack->setText(text.Back);
    btnNext->setText(text.btnInkset);
    btnClean->setText(text.BtnClean);

    // The USB port is created only when the context supplies both of its services. Otherwise
    // m_USBPort stays null and StatusByte reports that no status could be read.
    if (m_context.ports != nullptr && m_context.usbStatus != nullptr)
        m_USBPort = std::make_unique<TUSBPrinterPort>(*m_context.ports, *m_context.usbStatus, m_context.clock, true);
}

void TfrmSetItem::FormDestroy() {
    m_USBPort.reset();
}

void TfrmSetItem::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. They must not start another layout and reading, which would discard the user's
    // choice.
    if (!event->spontaneous()) FormShow();
}

// Prepares the dialog for the item that is current now; the same object can be shown repeatedly.
// The closing flags are reset first, because closeEvent uses them to run its checks and FormClose
// once per showing.
void TfrmSetItem::FormShow() {
    m_closing = false;
    m_closingByProgram = false;
    // Maintenance actions have no value to read, so they are only laid out.
    if (IsMaintenanceAction(CurrentItem())) {
        LayoutForItem();
        Recentre();
    } else {
        m_bHasSetPrinter = false;
        LayoutForItem();
        Recentre();
        // The reading comes after the layout, because ShowValue marks rows and radio buttons that
        // LayoutForItem has to create first.
        ReadWithWaitingWindow(m_context, [this] { return ReadCurrentValue(); });
    }
    const QString web = m_context.menu ? m_context.menu->GlobalInfos().WebAddress : QString();
    // An address of "0" in the menu means that no link is shown.
    if (web == QLatin1String("0")) {
        lblWeb->hide();
    } else {
        // The address is escaped because the label renders rich text; an ampersand in it would
        // otherwise be read as markup.
        lblWeb->setText(QStringLiteral("<a href=\"#\" style=\"color:#0000ff;text-decoration:underline\">%1</a>")
                            .arg(web.toHtmlEscaped()));
        lblWeb->show();
    }
}

// Widens buttons for long captions and then moves them so that they do not overlap. A Set caption
// of 70 pixels needs 84, so Set, starting at 192, ends at 276; Cancel, designed at 275, moves to
// 280.
void TfrmSetItem::FitButtonsToCaptions() {
    QList<QPushButton*> row;
    // isHidden is true only for buttons hidden explicitly, so the row is right even while the
    // dialog itself is not on screen.
    for (QPushButton* button : {btnDefault, btnBack, btnNext, btnInkset, btnClean, btnSet, btnCancel})
        if (!button->isHidden()) row.append(button);
    std::sort(row.begin(), row.end(), [](const QPushButton* a, const QPushButton* b) { return a->x() < b->x(); });
    int previousRight = 0;
    for (QPushButton* button : row) {
        const int needed = button->fontMetrics().horizontalAdvance(button->text()) + kCaptionPadding;
        button->resize(std::max(kButtonWidth, needed), kButtonHeight);
        button->move(std::max(button->x(), previousRight + kButtonGap), button->y());
        previousRight = button->x() + button->width();
    }
    // A row that ends 12 pixels beyond the right margin moves left by 12, but no further than
    // brings its first button to the left margin. A row that already starts there stays where it
    // is.
    const int excess = previousRight - (width() - kDefaultLeft);
    if (excess <= 0 || row.isEmpty()) return;
    const int shift = std::min(excess, row.first()->x() - kDefaultLeft);
    for (QPushButton* button : row) button->move(button->x() - shift, button->y());
}

void TfrmSetItem::Recentre() {
    adjustPosition(parentWidget());
}

// Chooses the page from the number of value titles: one gives the action page, two or three give
// radio buttons, and any other number, zero included, gives the list. It leaves nothing marked,
// since the printer's value is not known yet.
void TfrmSetItem::LayoutForItem() {
    const TSettingItem item = CurrentItem();
    // The name is passed without its first four characters; a shorter name gives an empty string.
    m_wizard = maintenance::ChangeWizard(item.Icon, item.Name.mid(4));
    btnSet->setEnabled(item.iSubGroup >= 1);
    lblInfo->setText(IsInkIcon(item.Icon) ? item.Explain : item.Note);
    setWindowTitle(item.Title);

    const QStringList titles(item.RuleValues.RuleTitle.begin(), item.RuleValues.RuleTitle.end());
    {
        // Clearing a list with a selected row emits a selection change, which would otherwise
        // reach lst2Click as a choice by the user.
        const QScopedValueRollback<bool> marking(m_showingValue, true);
        lst2->clear();
    }
    const auto showOnly = [this](QWidget* shown) {
        for (QWidget* panel : {pnlType1, pnlType2, pnlType3}) panel->setVisible(panel == shown);
    };
    const qsizetype n = titles.size();
    if (n == 2 || n == 3) {
        m_iShowMode = kModeRadio;
        showOnly(pnlType1);
        FillRadioGroup(titles);
        // Two values ask for a height of 242, three for 263. If the panel is still below its
        // minimum, the form is enlarged by at least the missing amount.
        SetClientHeight(static_cast<int>(n) * 21 + 200);
        if (pnlType1->height() < kMinRadioPanelHeight)
            SetClientHeight(height() + kMinRadioPanelHeight - pnlType1->height());
        for (QPushButton* button : {btnInkset, btnBack, btnNext, btnClean}) button->hide();
    } else if (n == 1) {
        m_iShowMode = kModeAction;
        showOnly(pnlType3);
        LayoutActionPage(item);
    } else {
        m_iShowMode = kModeList;
        showOnly(pnlType2);
        {
            const QScopedValueRollback<bool> marking(m_showingValue, true);
            lst2->addItems(titles);
        }
        for (QPushButton* button : {btnInkset, btnBack, btnNext, btnClean}) button->hide();
        if (IsFlagItem(item)) {
            // Each plain click toggles one entry.
            lst2->setSelectionMode(QAbstractItemView::MultiSelection);
            lst2->setToolTip(m_context.messages.CanSelectMultiItem);
            SetClientHeight(320);
        } else {
            lst2->setSelectionMode(QAbstractItemView::SingleSelection);
            lst2->setToolTip(m_context.messages.CanSelectAnItem);
            SetClientHeight(n <= 10 ? 260 : 330);
        }
        if (pnlType2->height() < kMinListPanelHeight)
            SetClientHeight(height() + kMinListPanelHeight - pnlType2->height());
    }
    if (item.Icon == QLatin1String("Ink_Holecheck")) btnInkset->setText(m_context.messages.btnInkPrn);
    // Fitting has to come after the captions and the visibility of the buttons are settled,
    // because both decide the row.
    FitButtonsToCaptions();
    {
        const QScopedValueRollback<bool> marking(m_showingValue, true);
        lst2->clearSelection();
    }
    // An action page has just one entry, so index 0 counts as chosen and passes the check in
    // btnSetClick. The other pages wait for a reading or a click.
    m_iValueIndex = m_iShowMode == kModeAction ? 0 : kNothingChosen;
}

// Replaces the radio buttons with one per title. The order matters: ids are counted from 0 in
// title order, and RadioIndex is later used as an index into RuleValue.
void TfrmSetItem::FillRadioGroup(const QStringList& titles) {
    const QScopedValueRollback<bool> marking(m_showingValue, true);
    // buttons() returns a copy of the group's list, so removing buttons inside the loop does not
    // disturb it.
    for (QAbstractButton* button : rg1Buttons->buttons()) {
        rg1Buttons->removeButton(button);
        delete button;
    }
    int index = 0;
    for (const QString& title : titles) {
        auto* radio = new QRadioButton(title, rg1);
        radio->setObjectName(QStringLiteral("rg1_%1").arg(index));
        // A child widget added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        radio->show();
        rg1Buttons->addButton(radio, index++);
    }
    PlaceControls();
}

// Gives -1 when no button is checked, which btnSetClick treats as no selection.
int TfrmSetItem::RadioIndex() const {
    return rg1Buttons->checkedId();
}

int TfrmSetItem::ListIndex() const {
    // The entry with the focus frame when it is selected; otherwise the first selected entry.
    const QListWidgetItem* current = lst2->currentItem();
    if (current != nullptr && current->isSelected()) return lst2->row(current);
    return SelectedRow(lst2);
}

// Checks the button with this id; -1 matches no button and leaves all unchecked. Callers must hold
// m_showingValue, or the toggled signal would report the marking as the user's choice.
void TfrmSetItem::SetRadioIndex(int index) {
    // A button group that is exclusive cannot show "none checked" without this.
    rg1Buttons->setExclusive(false);
    for (QAbstractButton* button : rg1Buttons->buttons()) button->setChecked(false);
    if (QAbstractButton* button = rg1Buttons->button(index)) button->setChecked(true);
    rg1Buttons->setExclusive(true);
}

void TfrmSetItem::ShowPicture(const QString& name) {
    bool found = false;
    const QPixmap picture = LoadActionPicture(name, &found);
    // The name and the scroll box height must be set before SetClientHeight, because
    // PlaceControls, which it calls, reads both.
    m_shownPicture = name;
    m_shownPictureFound = found;
    // Centred once in the scroll box (a background brush would repeat it at the edges).
    tsb3Picture->setPixmap(picture);
    tsb3->setFixedHeight(picture.height());
    SetClientHeight(kActionFormHeight);
}

bool TfrmSetItem::StatusByte(const QString& portName, std::uint8_t& status) {
    if (m_USBPort == nullptr) return false;
    const ExchangeScope scope(m_context);
    return m_USBPort->GetPrinterStatusByte(portName, status);
}

// Returns false, after telling the user, only when the printer answers with the busy status. A
// status that cannot be read counts as not busy, so a port without status reading does not block
// the action.
bool TfrmSetItem::PrinterNotBusy(const QString& portName) {
    std::uint8_t status = 0;
    if (!StatusByte(portName, status) || status != maintenance::kStatusBusy) return true;
    m_context.ui.MessageBox(m_context.messages.WaitingForPrinterWork, m_context.messages.HintTitle, MsgIcon::Error);
    return false;
}

void TfrmSetItem::ShowError(const QString& text) {
    m_context.ui.MessageBox(text, m_context.messages.ErrorTitle, MsgIcon::Error);
}

// Reads the item from the printer and marks the result. It returns false when the printer is
// offline or gives no usable answer, and the marking is then left as it was.
bool TfrmSetItem::ReadCurrentValue() {
    QString portName;
    if (!CheckPrinterOnline(m_context, portName)) return false;
    const TSettingItem item = CurrentItem();
    const PrinterAnswer<std::int32_t> read =
        GetItemValueFromPrinter(m_context, m_context.currentPageId, m_context.currentItemIndex);
    // A faulty read command in the menu is reported with the item's title, apart from the
    // silent-printer case below, which the menu can mute through AffirmReadDisable.
    if (!read && read.why() == NoAnswer::BadCommand) {
        ShowError(FormatText(m_context.messages.CommandTextInvalid, {item.Title, read.detail()}));
        return false;
    }
    if (read) {
        if (*read != kNoValue) m_iPrinterItemValue = *read;  // a reply without a value leaves it
        DiagFormat(QStringLiteral("【%s】返回值 = %d"), {item.Title, m_iPrinterItemValue});
        ShowValue(m_iPrinterItemValue);
        return true;
    }
    if (!m_context.menu->GlobalInfos().AffirmReadDisable)
        m_context.ui.MessageBox(m_context.messages.PrinterStatusError, m_context.messages.ErrorTitle, MsgIcon::Warning);
    return false;
}

// Marks a value in the controls and sets m_iValueIndex to match. That field has two meanings: for
// a flag item it holds the set of flags itself, for other items the position in the value list.
// Code that reads it has to test IsFlagItem first.
void TfrmSetItem::ShowValue(std::int32_t value) {
    const QScopedValueRollback<bool> marking(m_showingValue, true);
    const TSettingItem item = CurrentItem();
    m_iValueIndex = kNothingChosen;
    if (IsFlagItem(item)) {
        m_iValueIndex = value;
        lst2->clearSelection();
        for (int entry = 0; entry < kMaxFlags; ++entry) {
            if ((value & FlagOfEntry(entry)) == 0) continue;
            // A flag without a row in the list is not shown, but it stays in m_iValueIndex.
            if (QListWidgetItem* row = lst2->item(entry)) row->setSelected(true);
        }
    } else {
        lst2->clearSelection();
        SetRadioIndex(-1);
        const QList<std::int32_t>& values = item.RuleValues.RuleValue;
        // With values 0, 1 and 3, a reported 3 gives index 2. The loop does not stop at a match,
        // so among duplicates the last one is marked. A value not in the list leaves nothing
        // chosen.
        for (qsizetype i = 0; i < values.size(); ++i)
            if (values.at(i) == value) m_iValueIndex = static_cast<std::int32_t>(i);
        if (m_iValueIndex >= 0) {
            if (m_iShowMode != kModeRadio) {
                lst2->setCurrentRow(m_iValueIndex);
            } else {
                SetRadioIndex(m_iValueIndex);
            }
        }
    }
    // An item with a sub-group can be set again without a new choice, because Set is also the way
    // into the sub-group's dialog. Other items need a click or Default first.
    btnSet->setEnabled(item.iSubGroup >= 1);
}

void TfrmSetItem::rg1Click(int index) {
    if (ExchangeInProgress(m_context)) return;
    // The model's current value follows the confirmed value after a set, not the click.
    btnSet->setEnabled(true);
    m_iValueIndex = index;
}

// Rebuilds m_iValueIndex from the whole selection each time, so it does not matter which row
// changed.
void TfrmSetItem::lst2Click() {
    btnSet->setEnabled(true);
    const TSettingItem item = CurrentItem();
    if (IsFlagItem(item)) {
        // A flag item with no row selected gives 0, which is a valid choice and is sent as such.
        m_iValueIndex = 0;
        for (int i = 0; i < lst2->count() && i < kMaxFlags; ++i)
            if (lst2->item(i)->isSelected()) m_iValueIndex |= FlagOfEntry(i);
    } else {
        m_iValueIndex = ListIndex();
        if (m_iValueIndex < 0) m_iValueIndex = kNothingChosen;
    }
}

void TfrmSetItem::btnDefaultClick() {
    if (ExchangeInProgress(m_context)) return;
    m_iValueIndex = kNothingChosen;
    ShowValue(CurrentItem().ValueDefault);
    // This must follow ShowValue, which disables Set for an item without a sub-group. Default only
    // marks the value; nothing is sent until Set is clicked.
    btnSet->setEnabled(true);
}

void TfrmSetItem::lblWebClick() {
    if (m_context.menu) m_context.ui.OpenUrl(m_context.menu->GlobalInfos().WebAddress);
}

// Turns the marked choice into a command. The online check comes first, then the choice, then the
// building of the command, and each failure shows its reason and leaves before anything is
// written.
void TfrmSetItem::btnSetClick() {
    // Input that reaches the dialog during an exchange (an assistive technology's action does
    // not pass the windows' input filter) starts no second one.
    if (ExchangeInProgress(m_context)) return;
    const TGlobalString& text = m_context.messages;
    QString portName;
    if (!CheckPrinterOnline(m_context, portName)) return;
    if (m_iValueIndex < 0) {
        m_context.ui.MessageBox(text.HaveToSelectAnItem, text.HintTitle, MsgIcon::Error);
        return;
    }
    const TSettingItem item = CurrentItem();
    // The position is read from the controls of the page on show. HandOver needs it later, even
    // for flag items, whose value comes from m_iValueIndex instead.
    const int selected = m_iShowMode == kModeRadio ? RadioIndex() : m_iShowMode == kModeAction ? 0 : ListIndex();
    std::int32_t value = m_iValueIndex;  // a flag item sends its flag set
    if (!IsFlagItem(item)) {
        // The titles and the values are separate lists, so a row is accepted only if a value
        // exists at the same position. With values 0, 1 and 5, position 2 sends 5.
        if (selected < 0 || selected >= item.RuleValues.RuleValue.size()) {
            m_context.ui.MessageBox(text.HaveToSelectAnItem, text.HintTitle, MsgIcon::Error);
            return;
        }
        value = item.RuleValues.RuleValue.at(selected);
    }
    QByteArray command;
    if (const QString refusal = PrepareItemSetCommand(m_context, item, value, command); !refusal.isEmpty()) {
        ShowError(refusal);
        return;
    }
    SendAndConfirm(item, selected, value, command);
}

// Writes the command and acts on what the printer reports back. Failed, unconfirmed and kept
// writes end here with a message; only confirmed or unconfirmable ones go on to close the dialog
// or to HandOver.
void TfrmSetItem::SendAndConfirm(const TSettingItem& item, int selected, std::int32_t value,
                                 const QByteArray& command) {
    const TGlobalString& text = m_context.messages;
    for (QWidget* control : std::initializer_list<QWidget*>{pnlTop, btnSet, btnCancel, btnDefault})
        control->setEnabled(false);
    // Whatever happens below, the user gets the dialog back (Set waits for a new choice).
    struct Reenable {
        // The destructor runs on every return, and on the last path only after HandOver has
        // finished, so these controls stay disabled while the sub-group's dialog is open. Set is
        // left out on purpose: ShowValue or a new choice decides about it.
        TfrmSetItem* form;
        ~Reenable() {
            for (QWidget* control : std::initializer_list<QWidget*>{form->pnlTop, form->btnCancel, form->btnDefault})
                control->setEnabled(true);
        }
    } reenable{this};

    const WriteCheck check =
        WriteItemAndConfirm(m_context, m_context.currentPageId, m_context.currentItemIndex, command, value);
    // Recorded before the switch, because several branches return early and FormClose still needs
    // to know that the printer was written to.
    if (check.Written()) m_bHasSetPrinter = true;
    switch (check.verdict) {
        case WriteVerdict::Failed: m_context.ui.MessageBox(text.SetPrinterFail, text.HintTitle, MsgIcon::Error); return;
        case WriteVerdict::Unconfirmed:
            if (check.why == NoAnswer::BadCommand)
                ShowError(FormatText(text.CommandTextInvalid, {item.Title, check.detail}));
            else
                m_context.ui.MessageBox(text.SetPrinterTimeout, text.HintTitle, MsgIcon::Error);
            return;
        // The printer answered with a value other than the one sent. The menu is updated with the
        // held value, and the message names both the requested and the held one.
        case WriteVerdict::Kept: {
            // The dialog stays open with the printer's own value marked.
            m_iPrinterItemValue = check.held;
            ShowValue(m_iPrinterItemValue);
            m_context.menu->SetItem_ValueCurrent(m_context.currentPageId, m_context.currentItemIndex, check.held);
            const TSchemeOptions2& menu = *m_context.menu;
            const std::uint8_t page = m_context.currentPageId;
            const std::int32_t index = m_context.currentItemIndex;
            m_context.ui.MessageBox(FormatText(text.PrinterKeptValue, {menu.ShownValue(page, index, value),
                                                                       menu.ShownValue(page, index, check.held)}),
                                    text.HintTitle, MsgIcon::Warning);
            return;
        }
        case WriteVerdict::Confirmed:
            m_iPrinterItemValue = check.held;
            m_context.menu->SetItem_ValueCurrent(m_context.currentPageId, m_context.currentItemIndex, check.held);
            break;
        case WriteVerdict::NotConfirmable:  // the menu says values cannot be read back
            break;
    }
    ShowValue(m_iPrinterItemValue);
    btnCancel->setText(text.ParametersBtnReturn);
    // Without a sub-group there is nothing further to ask, so the dialog closes after the success
    // message.
    if (item.iSubGroup <= 0) {
        m_context.ui.MessageBox(text.SetPrinterSuccessI, text.HintTitle, MsgIcon::Information);
        CloseDialog();
        return;
    }
    HandOver(item, selected);
}

// Opens the dialog that belongs to the chosen value, with the value's title as its caption. Both
// dialogs are created at first use and kept for later calls, so they have to be given their
// parameters before each exec.
void TfrmSetItem::HandOver(const TSettingItem& item, int selected) {
    const QString title = selected >= 0 && selected < item.RuleValues.RuleTitle.size()
                              ? item.RuleValues.RuleTitle.at(selected)
                              : QString();
    // Sub-group 64 uses its own dialog from the fourth value on (position 3 and up); its first
    // three values go to the general group dialog.
    if (item.iSubGroup == 64 && selected > 2) {
        if (!m_cardDialog) m_cardDialog = std::make_unique<TfrmInvoiceType_SetGruop>(m_context, this);
        m_cardDialog->LayoutForChoice(selected);
        m_cardDialog->setWindowTitle(title);
        m_cardDialog->exec();
        return;
    }
    if (!m_groupDialog) m_groupDialog = std::make_unique<TFormSetGroupItem>(m_context, this);
    try {
        // Sub-group 5, for instance, selects page 132. A number that gives no sub-group page
        // throws, and the group dialog is then not opened.
        m_groupDialog->SetParameters(title, item.iSubGroup);
    } catch (const SubGroupOutOfIndexError& error) {
        ShowError(QString::fromUtf8(error.what()));
        return;
    }
    m_groupDialog->exec();
}

void TfrmSetItem::btnCancelClick() {
    if (ExchangeInProgress(m_context)) return;
    if (CancelLetsTheDialogClose()) CloseDialog();
}

// Decides for the Cancel button and the window's close box alike. An offline printer lets the
// dialog close at once, with no abort sent; a busy one keeps it open. Otherwise the wizard's abort
// command, if it has one, goes out first.
bool TfrmSetItem::CancelLetsTheDialogClose() {
    QString portName;
    if (!CheckPrinterOnline(m_context, portName)) return true;
    if (!PrinterNotBusy(portName)) return false;
    // A change is aborted, started or not, unless its finish went out: the printer is then
    // finishing it, and Cancel only ends the wait.
    if (const QByteArray abort = m_wizard.CancelAbort(); !abort.isEmpty()) SendCommandOrWarn(abort);
    return true;
}

// Closes without the Cancel checks: m_closingByProgram tells closeEvent that the decision has
// already been made. Callers that need those checks must run them beforehand, as btnCancelClick
// does.
void TfrmSetItem::CloseDialog() {
    // A wait that is running ends at its next pass and reports nothing.
    if (m_waiting) m_waitCancelled = true;
    m_closingByProgram = true;
    close();
}

void TfrmSetItem::keyPressEvent(QKeyEvent* event) {
    // Esc presses Cancel, with its checks.
    if (event->key() == Qt::Key_Escape) {
        // Cancel is disabled while a value is being written, and Esc then does nothing. The key is
        // not passed on, because QDialog would reject the dialog without the checks.
        if (btnCancel->isEnabled()) btnCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmSetItem::closeEvent(QCloseEvent* event) {
    if (!m_closingByProgram && !m_closing && isVisible()) {
        // The window's close box and Alt+F4 are Cancel, with its checks and its abort.
        if (ExchangeInProgress(m_context) || !CancelLetsTheDialogClose()) {
            event->ignore();
            return;
        }
    }
    // A second close event during the same showing skips this block, so FormClose runs once. A
    // wait in progress is told to end here too, for closings that did not come through
    // CloseDialog.
    if (!m_closing) {
        m_closing = true;
        if (m_waiting) m_waitCancelled = true;
        FormClose();
    }
    QDialog::closeEvent(event);
}

void TfrmSetItem::FormClose() {
    lst2Exit();
    // The export needs both a write during this showing and the matching run mode; a dialog that
    // was only looked at exports nothing.
    if (m_bHasSetPrinter && m_context.runMode == kRunModeOptionDialog)
        CreatePrinterValuesIni_ForPage(m_context, kExportPage);
}

}  // namespace ps
