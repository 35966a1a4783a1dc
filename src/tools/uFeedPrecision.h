#pragma once

// The feed precision dialog: reads the printer's paper feed correction (one value, or one per
// feed distance on A120 mechanisms), lets the user choose a new one on a slider, prints the
// check pattern and writes the value, all through toolstep's exchanges on the driver data channel.

#include "widgets/ToolDialog.h"

#include <QList>

#include <cstdint>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;

namespace ps {

struct AppContext;

class TFormFeedPrecision : public ToolDialog {
    Q_OBJECT

public:
    static constexpr int kDesignClientWidth = 394;
    static constexpr int kDesignClientHeight = 271;

    explicit TFormFeedPrecision(AppContext& context, QWidget* parent = nullptr);

    QLabel* lbl1 = nullptr;
    QLabel* lblFeedDistance = nullptr;
    QComboBox* cbbDistance = nullptr;
    QSlider* trckbrAdjust = nullptr;
    QLabel* lblAdjust = nullptr;
    QGroupBox* grp1 = nullptr;
    QLabel* lblInfo = nullptr;
    QPushButton* btnRead = nullptr;
    QPushButton* btnPrn = nullptr;
    QPushButton* btnSet = nullptr;
    QPushButton* btnDefault = nullptr;
    QPushButton* btnClose = nullptr;

    // The values last read, one per feed distance (-1 on A120, 0 otherwise, when not read).
    QList<std::int32_t> m_SubItemValue;

public slots:
    void FormCreate();
    void FormShow() override;
    void cbbDistanceChange();
    void btnReadClick();
    void btnPrnClick();
    void btnSetClick();
    void btnDefaultClick();
    void btnCloseClick();
    void reject() override;

private:
    void BuildControls();
    bool ReadFeedValues();
    bool ReadDistance(int distance);
    bool IsA120() const;
    int SelectedDistance() const;
    std::int32_t DefaultValue() const;

    AppContext& m_context;
};

}  // namespace ps
