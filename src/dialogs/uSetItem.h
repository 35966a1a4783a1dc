#pragma once

// The option dialog: serves the menu item that the current page id and item index select. It
// shows the item's value list (radio buttons for two or three values, a list otherwise, a
// picture and action buttons for an item with a single value), reads the item's value from the
// printer and marks it, writes the chosen value with one set command and confirms it by reading
// it back. Items with a sub-group hand over to the group item or card group dialog. The ink
// maintenance items (cleaning, nozzle check, head and ink-box change wizards) use the same form
// in its action mode; their handlers live in uSetItemInk.cpp.

#include "comm/StatusWait.h"
#include "protocol/ChangeWizard.h"
#include "protocol/MaintenanceCommands.h"

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class QWidget;

namespace ps {

struct AppContext;
struct TSettingItem;
struct TTagSections;
class TUSBPrinterPort;
class TFormSetGroupItem;
class TfrmInvoiceType_SetGruop;

class TfrmSetItem : public QDialog {
    Q_OBJECT

public:
    static constexpr std::int32_t kNothingChosen = INT32_MIN;
    static constexpr int kDesignClientWidth = 358;
    static constexpr int kDesignClientHeight = 235;
    static constexpr int kBottomHeight = 36;
    static constexpr int kInfoHeight = 90;
    static constexpr int kActionFormHeight = 390;
    // The half-second pause after a read, while the please-wait window still shows.

    // Display modes.
    static constexpr std::int32_t kModeRadio = 0;
    static constexpr std::int32_t kModeList = 1;
    static constexpr std::int32_t kModeAction = 2;

    explicit TfrmSetItem(AppContext& context, QWidget* parent = nullptr);
    ~TfrmSetItem() override;
    TfrmSetItem(const TfrmSetItem&) = delete;
    TfrmSetItem& operator=(const TfrmSetItem&) = delete;

    std::int32_t m_iValueIndex = kNothingChosen;
    std::int32_t m_iShowMode = kModeRadio;
    QString m_HolecheckA100_2;
    QString m_HolecheckA100;
    QString m_HolecheckA600;
    QString m_HolecheckQV;
    QString m_HolecheckA700;
    QString m_HolecheckA200;
    std::unique_ptr<TUSBPrinterPort> m_USBPort;
    bool m_bHasSetPrinter = false;
    std::int32_t m_iPrinterItemValue = 0;

    QWidget* pnlTop = nullptr;
    QWidget* pnlType1 = nullptr;
    QGroupBox* rg1 = nullptr;
    QButtonGroup* rg1Buttons = nullptr;
    QWidget* pnlType2 = nullptr;
    QLabel* lbl1 = nullptr;
    QListWidget* lst2 = nullptr;
    QWidget* pnlType3 = nullptr;
    QScrollArea* tsb3 = nullptr;
    QLabel* tsb3Picture = nullptr;  // the item's picture, centred in tsb3
    QWidget* pnlInfo = nullptr;
    QGroupBox* grp1 = nullptr;
    QLabel* lblInfo = nullptr;
    QLabel* lblWeb = nullptr;
    QWidget* pnlBottom = nullptr;
    QPushButton* btnSet = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnDefault = nullptr;
    QPushButton* btnInkset = nullptr;
    QPushButton* btnBack = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnClean = nullptr;

    // The picture on show in the action mode, and whether it was found (a placeholder otherwise).
    QString ShownPictureName() const { return m_shownPicture; }
    bool ShownPictureFound() const { return m_shownPictureFound; }
    // The sub-dialogs, once created by a hand-over (nullptr before).
    TFormSetGroupItem* GroupItemDialog() const { return m_groupDialog.get(); }
    TfrmInvoiceType_SetGruop* CardGroupDialog() const { return m_cardDialog.get(); }
    // True while a maintenance wait runs.
    bool Waiting() const { return m_waiting; }
    // The head or ink-box change on the action page: its step on show (0 until Start), whether
    // it started and whether its finish went out.
    const maintenance::ChangeWizard& Wizard() const { return m_wizard; }

public slots:
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    void rg1Click(int index);
    void lst2Click();
    void lst2Enter() {}
    void lst2Exit() {}
    void lblWebClick();
    void btnSetClick();
    void btnCancelClick();
    void btnDefaultClick();
    void btnInksetClick();
    void btnBackClick();
    void btnNextClick();
    void btnCleanClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void PlaceControls();
    // The designed height of the form; the explanation box may add to it.
    void SetClientHeight(int height);
    int InfoHeight() const;
    TSettingItem CurrentItem() const;
    void LayoutForItem();
    void LayoutActionPage(const TSettingItem& item);
    bool ReadCurrentValue();
    void ShowValue(std::int32_t value);
    void FillRadioGroup(const QStringList& titles);
    // Widens a bottom button whose caption needs it, keeping the row in order and in the form.
    void FitButtonsToCaptions();
    // Centres the dialog for the size the item gave it: over its parent, or on the screen.
    void Recentre();
    int RadioIndex() const;
    int ListIndex() const;
    void SetRadioIndex(int index);
    void ShowPicture(const QString& name);
    void SendAndConfirm(const TSettingItem& item, int selected, std::int32_t value, const QByteArray& command);
    void HandOver(const TSettingItem& item, int selected);
    void ShowError(const QString& text);
    // The busy check on the dialog's own USB port object.
    bool PrinterNotBusy(const QString& portName);
    bool StatusByte(const QString& portName, std::uint8_t& status);
    void CloseDialog();
    // Cancel's checks and abort: false when the dialog has to stay open (the printer is busy).
    bool CancelLetsTheDialogClose();

    // Ink maintenance (uSetItemInk.cpp).
    QString VariantKey() const;
    // Online and not busy; otherwise the user is told which, and false.
    bool PrinterReadyForAStep(QString& portName);
    bool SendCommand(const QByteArray& bytes);
    bool SendCommandOrWarn(const QByteArray& bytes);
    void SendFormFeed();
    // Lets ms go by in short slices with the windows running; false when the dialog closed meanwhile.
    bool Pause(std::int64_t ms);
    // A wait that asks the status byte on a USB port and ends when the dialog closes.
    StatusWait MakeWait(const QString& portName);
    // What the please-wait window says of a wait: the text, and the menu's time for the work
    // (seconds, as the menu gives it).
    WaitDescription DescribeWait(const QString& what, std::uint32_t TTagSections::*menuSeconds) const;
    StatusWaitOutcome WaitForPrinter(std::int64_t pauseMs, std::uint8_t busyByte, const QString& portName,
                                     const WaitDescription& description);
    void SetActionButtonsBlocked(bool blocked);
    void ReportChangeOutcome(const StatusWaitOutcome& outcome);
    void RunCleaningCommand(const QByteArray& command, const QString& portName, const QString& finishedText,
                            const std::optional<QString>& recordText, const WaitDescription& description);
    void RunCleaning(const QString& portName);
    void RunDeepCleaning(const QString& portName);
    void RunBearingCleaning();
    void RunHeadChange(const QString& portName);
    void RunBoxChange(const QString& portName);
    void RunNozzleCheck();
    bool PrintFile(const QString& path);
    void ShowStep(int step);
    QString StepText(int step) const;
    bool HeadSerialNumberValid() const;
    maintenance::CleanRecord ReadCleanRecord();
    void StoreCleanRecord(const QString& text);

    AppContext& m_context;
    std::unique_ptr<TFormSetGroupItem> m_groupDialog;
    std::unique_ptr<TfrmInvoiceType_SetGruop> m_cardDialog;
    QString m_shownPicture;
    bool m_shownPictureFound = false;
    bool m_showingValue = false;  // ShowValue is marking: selection changes are not the user's choice
    bool m_waiting = false;
    bool m_waitCancelled = false;
    bool m_closing = false;
    bool m_closingByProgram = false;  // CloseDialog closes; any other close is the user's Cancel
    maintenance::ChangeWizard m_wizard;
    std::array<bool, 6> m_enabledBeforeWait{};  // the action buttons' states while a wait blocks them
};

}  // namespace ps
