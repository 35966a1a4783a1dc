#pragma once

// The total page count of a four-ink printer, asked over the driver data channel when the
// dialog shows and again on the total's button.

#include "tools/CounterDialog.h"

namespace ps {

class TInquiry2 : public CounterDialog {
    Q_OBJECT
public:
    explicit TInquiry2(AppContext& context, QWidget* parent = nullptr);

public slots:
    void FormCreate();
    void FormShow() override;
    void btnTPageClick();
};

}  // namespace ps
