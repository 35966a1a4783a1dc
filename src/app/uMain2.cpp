#include "app/uMain2.h"

#include "base/Diag.h"
#include "comm/AppContext.h"
#include "comm/DriverChannel.h"
#include "comm/ExchangeScope.h"
#include "comm/RepaintPump.h"
#include "comm/SchemeExchange.h"
#include "comm/USBPrinterPort.h"
#include "menu/Scheme.h"
#include "menu/ToolTable.h"
#include "platform/Clock.h"
#include "platform/DataFolders.h"
#include "platform/PortKind.h"
#include "platform/Spooler.h"
#include "platform/Ui.h"
#include "protocol/MaintenanceCommands.h"
#include "session/Program.h"
#include "session/Startup.h"
#include "widgets/ElidedLabel.h"
#include "widgets/ItemPicture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace ps {

namespace {

constexpr int kButtonPadding = 6;
constexpr int kRowGap = 13;
constexpr int kGridTop = 15;
constexpr int kGridLeft = 12;
constexpr int kLabelGap = 10;
constexpr int kNarrowPictureWidth = 60;
constexpr int kValueLabelWidth = 130;
constexpr int kValueLabelHeight = 50;
constexpr int kGrp1Width = 471;
constexpr int kGrp1Height = 490;
constexpr int kGrp2Width = 228;
constexpr int kGrp2Height = 66;
constexpr int kGrp2RightColumnLeft = 205;
constexpr int kHeightExtra = 110;
constexpr int kTitleWidth = 150;    // the designed width of a title; longer titles wrap
constexpr int kTitleTopOffset = 3;  // title below the button's top edge
constexpr int kValueGap = 5;        // value text below the title
constexpr int kGroupMargin = 8;     // free space inside a group box's right and bottom edges
constexpr int kBottomArea = TfrmMainView2::kDesignClientHeight - kGrp1Height;  // the controls below the grid
constexpr qsizetype kTimeDataBufferBytes = 100;

QString SlotName(const char* prefix, int slot, const char* suffix = "") {
    return QStringLiteral("%1%2%3")
        .arg(QLatin1String(prefix))
        .arg(slot + 1, 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(suffix));
}

void SetTextColour(QLabel* label, Qt::GlobalColor colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

void MakeBold(QLabel* label) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
}

// Page cycle of the mode button: 0 -> 100 -> 99 -> 0.
std::uint8_t NextPage(std::uint8_t page) {
    if (page == kPageAdvance) return kPageBase;
    if (page == kPageBase) return kPageMaintenance;
    return kPageAdvance;
}

// The picture of an item button; a missing one is traced and replaced by the fallback.
QPixmap ItemButtonPicture(const QString& icon) {
    bool found = false;
    QPixmap picture = LoadItemPicture(icon, &found);
    if (found) return picture;
    DiagWarning(QStringLiteral("沒有找到圖標資源：%1，將使用默認圖標【100_Settings】代替！").arg(icon));
    return LoadItemPicture(QString::fromLatin1(kFallbackItemPicture));
}

// The whole title of a title label; the label may show it wrapped or elided.
constexpr char kFullTitle[] = "fullTitle";

void SetTitle(QLabel* label, const QString& title) {
    label->setProperty(kFullTitle, title);
    label->setText(title);
}

void SetButtonPicture(QToolButton* button, const QPixmap& picture) {
    button->setIcon(QIcon(picture));
    button->setIconSize(picture.size());
}

// The text shown for a USB entry of the port list: the 6 characters after the first " - ",
// or characters 3 to 8 when there is no " - ".
QString PortDisplayText(const QString& text) {
    if (!IsUsbPortName(text)) return text;
    const qsizetype separator = text.indexOf(QStringLiteral(" - "));
    return separator >= 0 ? text.mid(separator + 3, 6) : text.mid(2, 6);
}

}  // namespace

TfrmMainView2::TfrmMainView2(AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_context(context) {
    BuildControls();
    FormCreate();
}

TfrmMainView2::~TfrmMainView2() {
    FormDestroy();
}

void TfrmMainView2::BuildControls() {
    // The class name is also the name the single-instance test looks for.
    setObjectName(QStringLiteral("TfrmMainView2"));
    ApplyDesignFont();
    resize(kDesignClientWidth, kDesignClientHeight);

    grp1 = new QGroupBox(this);
    grp1->setObjectName(QStringLiteral("grp1"));
    grp1->setGeometry(8, 0, kGrp1Width, kGrp1Height);
    for (int slot = 0; slot < kSlotCount; ++slot) BuildGridSlot(slot);

    grp2 = new QGroupBox(grp1);
    grp2->setObjectName(QStringLiteral("grp2"));
    grp2->setGeometry(kGrp2RightColumnLeft, kGrp1Height - kGrp2Height - 8, kGrp2Width, kGrp2Height);
    btnMode = new QToolButton(grp2);
    btnMode->setObjectName(QStringLiteral("btnMode"));
    btnMode->setProperty("Tag", 1);
    btnMode->setGeometry(8, 12, kItemPictureWidth + kButtonPadding, kItemPictureHeight + kButtonPadding);
    lblMode = new QLabel(grp2);
    lblMode->setObjectName(QStringLiteral("lblMode"));
    MakeBold(lblMode);

    btnClose = new QPushButton(QStringLiteral("返回"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setShortcut(QKeySequence(Qt::Key_Escape));
    cbbPrinterPort = new QComboBox(this);
    cbbPrinterPort->setObjectName(QStringLiteral("cbbPrinterPort"));
    tmrFreshPort = new QTimer(this);
    tmrFreshPort->setObjectName(QStringLiteral("tmrFreshPort"));
    tmrFreshPort->setInterval(kPortRefreshMs);
    lblPrinter = new QLabel(this);
    lblPrinter->setObjectName(QStringLiteral("lblPrinter"));
    lblPort = new QLabel(this);
    lblPort->setObjectName(QStringLiteral("lblPort"));
    lblVersion = new QLabel(QStringLiteral("Version:1.0.0.0"), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));

    connect(btnMode, &QToolButton::clicked, this, &TfrmMainView2::btnModeClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmMainView2::btnCloseClick);
    connect(cbbPrinterPort, &QComboBox::currentIndexChanged, this, &TfrmMainView2::cbbPrinterPortChange);
    connect(tmrFreshPort, &QTimer::timeout, this, &TfrmMainView2::tmrFreshPortTimer);
    PlaceAnchoredControls();
}

void TfrmMainView2::BuildGridSlot(int slot) {
    auto* button = new QToolButton(grp1);
    button->setObjectName(SlotName("btn", slot));
    button->setProperty("Tag", slot + 1);
    button->setGeometry(kGridLeft, kGridTop + (slot / 2) * 64, 63, 51);
    connect(button, &QToolButton::clicked, this, &TfrmMainView2::btnClick);
    btn[static_cast<size_t>(slot)] = button;

    auto* title = new QLabel(QStringLiteral("字符模式"), grp1);
    title->setObjectName(SlotName("lbl", slot));
    MakeBold(title);
    title->resize(150, 18);
    lblTitle[static_cast<size_t>(slot)] = title;

    auto* value = new QLabel(QStringLiteral("字符模式"), grp1);
    value->setObjectName(SlotName("lbl", slot, "2"));
    value->setWordWrap(true);
    value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    value->resize(150, 40);
    lblValue[static_cast<size_t>(slot)] = value;
}

void TfrmMainView2::ApplyDesignFont() {
    QFont designFont = font();
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive))
        designFont.setFamily(QStringLiteral("Tahoma"));
    designFont.setPixelSize(11);
    setFont(designFont);
}

// Controls held at the bottom of the view (the view's height follows the page), and the grid's
// group boxes, which fill the client area above them.
void TfrmMainView2::PlaceAnchoredControls() {
    if (grp1 == nullptr) return;
    const int bottom = height();
    grp1->resize(width() - grp1->x() - kGroupMargin, bottom - kBottomArea);
    grp2->setGeometry(kGrp2RightColumnLeft, grp1->height() - kGrp2Height - kGroupMargin,
                      grp1->width() - kGrp2RightColumnLeft - kGroupMargin, kGrp2Height);
    FitModeLabel();
    btnClose->setGeometry(width() - 75 - 20, bottom - 37, 75, 25);
    cbbPrinterPort->setGeometry(150, bottom - 36, 120, 22);
    lblVersion->setGeometry(12, bottom - 44, 130, 16);
    lblPrinter->setGeometry(12, bottom - 28, 130, 14);
    lblPort->setGeometry(12, bottom - 14, 260, 14);
}

void TfrmMainView2::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceAnchoredControls();
}

void TfrmMainView2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void TfrmMainView2::FormCreate() {
    CheckSpoolerQueue();
    m_slPorts.clear();
    m_slLocalPortFile.clear();
    if (m_context.runMode == kPageBase) LoadStandAloneScheme();

    setProperty("Tag", m_context.currentPageId);
    setWindowTitle(m_context.printerName + QLatin1Char(' ') + m_context.messages.MainCaption);
    ShowPrinterPortLabel();

    const bool standAlone = m_context.runMode == kPageBase;
    cbbPrinterPort->setVisible(standAlone);
    if (standAlone) tmrFreshPort->start();

    if (m_context.menu) lblVersion->setText(QStringLiteral("Version:") + m_context.menu->GlobalInfos().DriverVersion);
    QString arguments;
    for (const QString& argument : m_context.arguments) arguments += argument + QLatin1Char(' ');
    lblPrinter->setText(arguments);
    HideDiagnosticLabelsWithoutMarker();

    ShowPageItems(true);
    if (standAlone) RefreshPortList();
    if (cbbPrinterPort->count() > 0 && !m_slLocalPortFile.isEmpty()) {
        cbbPrinterPort->setCurrentIndex(0);
        m_context.currentPortName = m_slLocalPortFile.at(0);
    }
}

void TfrmMainView2::CheckSpoolerQueue() {
    if (m_context.spooler == nullptr) return;
    if (!m_context.spooler->OpenPrinter(m_context.printerName)) {
        DiagFormat(QStringLiteral("打开打印机失败 %s"), {m_context.printerName});
        RequestTermination();
        return;
    }
    if (m_context.spooler->ActiveJobCount(m_context.printerName) > 0) {
        m_context.ui.MessageBox(m_context.messages.mPrintQueue, m_context.messages.HintTitle, MsgIcon::Error);
        RequestTermination();
    }
}

// The program ends once its message loop runs; the rest of the set-up still happens.
void TfrmMainView2::RequestTermination() {
    m_terminateRequested = true;
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
}

void TfrmMainView2::ShowPrinterPortLabel() {
    QString portName;
    bool online = false;
    if (GetPrinterPort(m_context, m_context.printerName, portName, online) && online) {
        lblPort->setText(portName);
        SetTextColour(lblPort, Qt::black);
    } else {
        lblPort->setText(m_context.messages.PrinterNotOnline);
        SetTextColour(lblPort, Qt::red);
    }
}

// The diagnostic labels show only when the marker file exists. The marker lives in the user's
// home folder as the file "RERerev" (the drive root of the original location has no
// counterpart here); a folder of that name does not count.
void TfrmMainView2::HideDiagnosticLabelsWithoutMarker() {
    const QFileInfo marker(QDir::home().filePath(QStringLiteral("RERerev")));
    if (marker.isFile()) return;
    lblPort->hide();
    lblPrinter->hide();
}

void TfrmMainView2::LoadStandAloneScheme() {
    m_IniOptions = std::make_unique<TIniOptions>();
    const QStringList dataFolders = DataFolders(QCoreApplication::applicationDirPath());
    m_IniOptions->LoadFromFile(FindOptionsFile(dataFolders, ProgramFile()));
    m_context.driverMenuFile =
        FindStandAloneMenuFile(dataFolders, QCoreApplication::applicationDirPath(), *m_IniOptions);
    TSchemeOptions2& menu = m_context.NewMenu();
    try {
        menu.LoadFromFile(m_context.driverMenuFile);
        menu.LoadPrinterMenu(m_context.driverMenuFile);
    } catch (const MenuRuleError& error) {
        SayMenuNotices(m_context);
        m_context.ui.MessageBox(error.Message(), m_context.messages.HintTitle, MsgIcon::Error);
        return;
    }
    SayMenuNotices(m_context);
}

void TfrmMainView2::FormShow() {
    RepairTimeData();
}

// A "TimeData" value that cannot be read or is shorter than 21 characters is replaced.
void TfrmMainView2::RepairTimeData() {
    QByteArray stored;
    const bool read = GetPrinterTimeData(m_context, m_context.printerName, stored, kTimeDataBufferBytes);
    const QString text = read ? maintenance::ParseCleanRecord(stored).text : QString();
    if (read && text.size() >= DefaultTimeDataText().size()) return;
    SetPrinterTimeData(m_context, m_context.printerName, maintenance::CleanRecordBytes(DefaultTimeDataText()));
}

void TfrmMainView2::ShowPageItems(bool warnOnReadFailure) {
    btnClose->setText(m_context.messages.ParametersBtnReturn);
    QString portName;
    bool online = false;
    GetPrinterPort(m_context, m_context.printerName, portName, online);
    m_valuesRead = ReadPageValues(portName, online);

    ShowModeButton();
    const int itemCount = m_context.menu ? m_context.menu->GetItemLength(m_context.currentPageId) : 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (slot < itemCount)
            ShowGridSlot(slot, m_valuesRead);
        else
            HideGridSlot(slot);
    }
    const GridExtent grid = LayOutGrid(itemCount);
    FitViewToPage(itemCount, grid);
    if (warnOnReadFailure) WarnReadFailure(portName);
}

// The read condition names the page's item at index 1; an absent item is not an ink item.
bool TfrmMainView2::FirstReadItemIsInk() const {
    TSettingItem item;
    return m_context.menu && m_context.menu->GetItem(m_context.currentPageId, 1, item) && IsInkIcon(item.Icon);
}

bool TfrmMainView2::ReadPageValues(const QString& portName, bool online) {
    if (FirstReadItemIsInk() || !online) return false;
    // Clicks that arrive while the worker and the repaint pump keep the window alive are ignored.
    return ReadWithWaitingWindow(m_context, [&] {
        // USB printers through their own device, every other port through the driver data channel.
        if (!IsUsbPortName(portName))
            return GetPrinterValuesThroughDriver(m_context, m_context.currentPageId).has_value();
        if (m_context.ports == nullptr) return false;
        const std::int32_t device = FindUSBPrinterIndex(*m_context.ports, portName);
        return GetPrinterValues_ForPage(m_context, device, m_context.currentPageId).has_value();
    });
}

void TfrmMainView2::ShowModeButton() {
    TSettingItem indexItem;
    if (m_context.menu) m_context.menu->GetIndexItem(NextPage(m_context.currentPageId), indexItem);
    if (indexItem.Icon.isEmpty()) {
        HideModeButton();
        return;
    }
    const QPixmap picture = LoadItemPictureOrFallback(indexItem.Icon);
    SetButtonPicture(btnMode, picture);
    btnMode->resize(picture.width() + kButtonPadding, picture.height() + kButtonPadding);
    btnMode->setToolTip(indexItem.Note);
    // A screen reader names the button by the page it leads to.
    btnMode->setAccessibleName(indexItem.Title);
    btnMode->setAccessibleDescription(indexItem.Note);
    SetTitle(lblMode, indexItem.Title);
    FitModeLabel();
    btnMode->show();
    lblMode->show();
    grp2->show();
}

// The page title beside the mode button, wrapped when the panel is too narrow for it.
void TfrmMainView2::FitModeLabel() {
    const int left = btnMode->x() + btnMode->width() + kLabelGap;
    FitTitleLabel(lblMode, std::max(grp2->width() - left - kGroupMargin, 1));
    lblMode->move(left, btnMode->y() + (btnMode->height() - lblMode->height()) / 2);
}

void TfrmMainView2::HideModeButton() {
    btnMode->hide();
    lblMode->hide();
    grp2->hide();
}

void TfrmMainView2::HideGridSlot(int slot) {
    btn[static_cast<size_t>(slot)]->hide();
    lblTitle[static_cast<size_t>(slot)]->hide();
    lblValue[static_cast<size_t>(slot)]->hide();
}

QString TfrmMainView2::ValueTextOf(int slot, const TSettingItem& item, bool valuesRead) const {
    if (!valuesRead || item.ValueCurrent == kNoValue || IsInkIcon(item.Icon)) return {};
    QString title;
    m_context.menu->GetTitleFromValue(m_context.currentPageId, slot, title, item.ValueCurrent);
    if (title.isEmpty()) return {};
    return m_context.messages.CurrentValue + CutTitleRemark(title);
}

void TfrmMainView2::ShowGridSlot(int slot, bool valuesRead) {
    TSettingItem item;
    m_context.menu->GetItem(m_context.currentPageId, slot, item);
    QToolButton* button = btn[static_cast<size_t>(slot)];
    QLabel* title = lblTitle[static_cast<size_t>(slot)];
    QLabel* value = lblValue[static_cast<size_t>(slot)];
    SetButtonPicture(button, ItemButtonPicture(item.Icon));
    SetTitle(title, item.Title);
    value->setText(ValueTextOf(slot, item, valuesRead));
    button->setToolTip(item.Note);
    // The picture alone says nothing to a screen reader: the button carries the item's title.
    button->setAccessibleName(item.Title);
    button->setAccessibleDescription(item.Note);
    button->show();
    title->show();
    value->show();
}

// A title (the label's kFullTitle property) as wide as its text, up to maxWidth; a longer one wraps onto more lines,
// and one that cannot wrap (a single long word) is elided with the whole title as its tooltip.
void TfrmMainView2::FitTitleLabel(QLabel* label, int maxWidth) {
    const QString text = label->property(kFullTitle).toString();
    label->setToolTip(QString());
    label->setAccessibleName(QString());
    label->setWordWrap(false);
    label->setText(text);
    label->adjustSize();
    if (label->width() <= maxWidth) return;
    const QFontMetrics metrics(label->font());
    const QRect wrapped = metrics.boundingRect(QRect(0, 0, maxWidth, 10000), Qt::TextWordWrap, text);
    if (wrapped.width() <= maxWidth) {
        label->setWordWrap(true);
        label->resize(maxWidth, label->heightForWidth(maxWidth));
        return;
    }
    SetElidedText(label, text, maxWidth);
    label->adjustSize();
}

// Grid rows follow the designed pitch (button height + 13) unless a wrapped title and its value
// need more room; page 99 puts an odd last item alone at the left of a new row.
TfrmMainView2::GridExtent TfrmMainView2::LayOutGrid(int itemCount) {
    const int shown = std::min(itemCount, kSlotCount);
    GridExtent extent;
    int row = 0;
    int rowTop = kGridTop;
    int rowBottom = kGridTop;
    for (int slot = 0; slot < shown; ++slot) {
        QToolButton* button = btn[static_cast<size_t>(slot)];
        const QSize picture = button->iconSize();
        const int buttonHeight = picture.height() + kButtonPadding;
        const bool lastOddOnMaintenance =
            m_context.currentPageId == kPageMaintenance && slot == shown - 1 && slot % 2 == 1;
        const int slotRow = lastOddOnMaintenance ? (slot + 1) / 2 : slot / 2;
        if (slotRow != row) {
            rowTop = std::max(rowTop + (slotRow - row) * (buttonHeight + kRowGap), rowBottom + kRowGap);
            row = slotRow;
        }
        const bool rightColumn = slot % 2 == 1 && picture.width() < kNarrowPictureWidth && !lastOddOnMaintenance;
        const int left = rightColumn ? kRightColumnLeft : kGridLeft;
        button->setGeometry(left, rowTop, picture.width() + kButtonPadding, buttonHeight);

        QLabel* title = lblTitle[static_cast<size_t>(slot)];
        const int titleLeft = left + button->width() + kLabelGap;
        // A title of the left column stops short of the right column's buttons.
        FitTitleLabel(title,
                      rightColumn ? kTitleWidth : std::min(kTitleWidth, kRightColumnLeft - kLabelGap / 2 - titleLeft));
        title->move(titleLeft, rowTop + kTitleTopOffset);
        QLabel* value = lblValue[static_cast<size_t>(slot)];
        value->setGeometry(title->x(), title->y() + title->height() + kValueGap, kValueLabelWidth, kValueLabelHeight);

        const int textBottom = value->text().isEmpty() ? title->geometry().bottom() + 1
                                                       : value->y() + value->heightForWidth(kValueLabelWidth);
        rowBottom = std::max({rowBottom, button->geometry().bottom() + 1, textBottom});
        extent.bottom = std::max(extent.bottom, value->geometry().bottom() + 1);
        extent.right = std::max({extent.right, title->geometry().right() + 1, value->geometry().right() + 1});
        if (rightColumn) extent.rightColumnBottom = std::max(extent.rightColumnBottom, rowBottom);
    }
    return extent;
}

// The designed heights (page 99 and page 0 count their rows, other pages keep theirs), grown where
// the grid needs more room; the width holds the right column with a whole title.
void TfrmMainView2::FitViewToPage(int itemCount, const GridExtent& grid) {
    const int rowPitch = btn[2]->y() - btn[0]->y();
    int newHeight = height();
    // The shown items only: a page of more than 15 items shows 15.
    const int shown = std::min(itemCount, kSlotCount);
    if (m_context.currentPageId == kPageMaintenance) newHeight = rowPitch * ((shown + 2) / 2) + kHeightExtra;
    if (m_context.currentPageId == kPageAdvance) newHeight = rowPitch * ((shown + 1) / 2) + kHeightExtra;

    int grp1Height = grid.bottom + kGroupMargin;
    if (!grp2->isHidden())
        grp1Height = std::max(grp1Height, grid.rightColumnBottom + kRowGap + kGrp2Height + kGroupMargin);
    newHeight = std::max(newHeight, grp1->y() + grp1Height + kBottomArea);

    const int titleRight = kRightColumnLeft + kItemPictureWidth + kButtonPadding + kLabelGap + kTitleWidth;
    const int grp1Width = std::max(titleRight, grid.right) + kGroupMargin;
    resize(grp1->x() + grp1Width + kGroupMargin, newHeight);
    PlaceAnchoredControls();
}

void TfrmMainView2::WarnReadFailure(const QString& portName) {
    const bool readDisabled = m_context.menu && m_context.menu->GlobalInfos().AffirmReadDisable;
    // Every known port is read (USB directly, the others through the driver): a failed read is
    // worth a word on any of them.
    if (readDisabled || m_valuesRead || portName.isEmpty() || FirstReadItemIsInk()) return;
    m_context.ui.MessageBox(m_context.messages.ReadTimeout, m_context.messages.HintTitle, MsgIcon::Warning);
}

QString TfrmMainView2::DialogClassFor(const TSettingItem& item) {
    const ToolEntry* tool = ToolForItem(item);
    return tool ? QString::fromLatin1(tool->dialogClass) : QStringLiteral("TfrmSetItem");
}

void TfrmMainView2::btnClick() {
    // A click that reached the button during a read (through the wait's event processing) opens
    // nothing: the dialog would talk to the printer inside the running exchange.
    if (ExchangeInProgress(m_context)) return;
    const QObject* button = sender();
    if (button == nullptr || !m_context.menu) return;
    hide();
    m_context.currentItemIndex = button->property("Tag").toInt() - 1;
    TSettingItem item;
    m_context.menu->GetItem(m_context.currentPageId, m_context.currentItemIndex, item);
    const QString dialogClass = DialogClassFor(item);
    // The dialog is opened (modally) by whoever answers the request.
    emit dialogRequested(dialogClass);
    if (dialogClass == QLatin1String("TfrmSetItem")) ShowPageItems(false);
    show();
}

void TfrmMainView2::btnModeClick() {
    // One page switch at a time: a second click during the page read is dropped.
    if (ExchangeInProgress(m_context)) return;
    const ExchangeScope exchange(m_context);
    const std::uint8_t newPage = NextPage(m_context.currentPageId);
    m_context.currentPageId = newPage;
    ShowPageItems(false);
    // Page 0 is the last stop of the cycle.
    if (newPage == kPageAdvance) HideModeButton();
}

void TfrmMainView2::btnCloseClick() {
    close();
}

// The port list asks the USB bus, which must wait while an exchange has a printer open.
void TfrmMainView2::tmrFreshPortTimer() {
    if (ExchangeInProgress(m_context)) return;
    RefreshPortList();
}

void TfrmMainView2::RefreshPortList() {
    m_slPorts.clear();
    m_slLocalPortFile.clear();
    const QString portsText = m_IniOptions ? m_IniOptions->SettingsLocalPorts() : QString();
    if (m_context.ports != nullptr) GetLocalPortList(*m_context.ports, portsText, &m_slPorts, &m_slLocalPortFile);
    for (QString& text : m_slPorts) text = PortDisplayText(text);

    {
        const QSignalBlocker oneUpdate(cbbPrinterPort);
        cbbPrinterPort->clear();
        cbbPrinterPort->addItems(m_slPorts);
        SelectPortEntry();
    }
    cbbPrinterPortChange();
}

void TfrmMainView2::SelectPortEntry() {
    int selected = -1;
    for (int i = 0; i < m_slLocalPortFile.size() && selected < 0; ++i)
        if (m_slLocalPortFile.at(i).compare(m_context.currentPortName, Qt::CaseInsensitive) == 0) selected = i;
    if (selected < 0) selected = cbbPrinterPort->findText(QStringLiteral("LPT1"), Qt::MatchFixedString);
    cbbPrinterPort->setCurrentIndex(selected);
}

void TfrmMainView2::cbbPrinterPortChange() {
    const int selected = cbbPrinterPort->currentIndex();
    if (selected < 0 || m_slLocalPortFile.isEmpty() || selected >= m_slLocalPortFile.size()) return;
    m_context.currentPortName = m_slLocalPortFile.at(selected);
}

void TfrmMainView2::FormDestroy() {
    m_slPorts.clear();
    m_slLocalPortFile.clear();
    if (m_context.runMode == kPageMaintenance) CreatePrinterValuesIni_ForPage(m_context, kPageExport);
}

}  // namespace ps
