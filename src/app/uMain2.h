#pragma once

// The main view: the items of the current page as a grid of up to 15 picture buttons with
// their titles and current values, a mode button that switches to the next page, and, in
// stand-alone mode (run mode 100), a choice of local port. A click on an item button hides the
// view, asks for the dialog the item names (dialogRequested) and shows the view again.

#include "session/Options.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

namespace ps {

struct AppContext;
struct TSettingItem;

class TfrmMainView2 : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDesignClientWidth = 486;
    static constexpr int kDesignClientHeight = 539;
    static constexpr int kSlotCount = 15;
    static constexpr int kPortRefreshMs = 3500;
    static constexpr int kRightColumnLeft = 210;

    // The repaired "TimeData" value: 21 characters, stored as 42 bytes of UTF-16LE.
    static QString DefaultTimeDataText() { return QStringLiteral("2017/08/09 10:10:33 0"); }

    explicit TfrmMainView2(AppContext& context, QWidget* parent = nullptr);
    ~TfrmMainView2() override;
    TfrmMainView2(const TfrmMainView2&) = delete;
    TfrmMainView2& operator=(const TfrmMainView2&) = delete;

    // The dialog each item key word selects; the row order is the order of the tests.
    static QString DialogClassFor(const TSettingItem& item);

    QStringList m_slPorts;
    QStringList m_slLocalPortFile;
    std::unique_ptr<TIniOptions> m_IniOptions;

    std::array<QToolButton*, kSlotCount> btn{};  // btn01 ... btn15
    std::array<QLabel*, kSlotCount> lblTitle{};  // lbl01 ... lbl15
    std::array<QLabel*, kSlotCount> lblValue{};  // lbl012 ... lbl152
    QGroupBox* grp1 = nullptr;
    QGroupBox* grp2 = nullptr;
    QToolButton* btnMode = nullptr;
    QLabel* lblMode = nullptr;
    QPushButton* btnClose = nullptr;
    QComboBox* cbbPrinterPort = nullptr;
    QTimer* tmrFreshPort = nullptr;
    QLabel* lblPrinter = nullptr;
    QLabel* lblPort = nullptr;
    QLabel* lblVersion = nullptr;

    // Whether the last ShowPageItems read the page's values from the printer.
    bool ValuesRead() const { return m_valuesRead; }
    // Set when FormCreate found the printer unusable; the program ends when its loop runs.
    bool TerminateRequested() const { return m_terminateRequested; }

signals:
    // The tool dialog or option dialog a clicked item asks for, by its class name.
    void dialogRequested(const QString& className);

public slots:
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void FormDblClick() {}
    void ShowPageItems(bool warnOnReadFailure);
    void RefreshPortList();
    void LoadStandAloneScheme();
    void btnClick();
    void btnModeClick();
    void btnCloseClick();
    void cbbPrinterPortChange();
    void tmrFreshPortTimer();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void BuildGridSlot(int slot);
    void ApplyDesignFont();
    void PlaceAnchoredControls();
    void CheckSpoolerQueue();
    void ShowPrinterPortLabel();
    void HideDiagnosticLabelsWithoutMarker();
    void RequestTermination();
    bool ReadPageValues(const QString& portName, bool online);
    bool FirstReadItemIsInk() const;
    void ShowModeButton();
    void HideModeButton();
    void ShowGridSlot(int slot, bool valuesRead);
    void HideGridSlot(int slot);
    QString ValueTextOf(int slot, const TSettingItem& item, bool valuesRead) const;
    // Where the laid-out grid ends, in grp1's coordinates.
    struct GridExtent {
        int right = 0;
        int bottom = 0;
        int rightColumnBottom = 0;
    };
    GridExtent LayOutGrid(int itemCount);
    static void FitTitleLabel(QLabel* label, int maxWidth);
    void FitModeLabel();
    void FitViewToPage(int itemCount, const GridExtent& grid);
    void WarnReadFailure(const QString& portName);
    void SelectPortEntry();
    void RepairTimeData();

    AppContext& m_context;
    bool m_valuesRead = false;
    bool m_terminateRequested = false;
};

}  // namespace ps
