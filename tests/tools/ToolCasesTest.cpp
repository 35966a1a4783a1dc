// The cases every tool dialog shares, run for every tool of the tool table: an offline printer,
// a busy one, closing, and what goes out before the user asks. Each tool opens as a user opens
// it: its item of the sample menu clicked in the main view, the window the view asks for created
// through ItemWindows() over the view and then shown. One row per tool says where the tools
// differ; a tool of the table without a row fails every case.

#include "app/ItemDialogs.h"
#include "app/uMain2.h"
#include "menu/Scheme.h"
#include "menu/ToolTable.h"

#include "emulator/ByteCodec.h"
#include "emulator/FaultPlan.h"
#include "support/EmulatorRig.h"
#include "support/NextModal.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace ps {
namespace {

using test::EmulatorRig;
using test::EmulatorRigOptions;

using Message = QString TGlobalString::*;

// A message box as the message table words it.
struct Box {
    Message text;
    Message caption;
    MsgIcon icon;
};

// The printer check's and the busy check's words, and a read that failed.
const Box kNotFound{&TGlobalString::PrinterNotFound, &TGlobalString::HintTitle, MsgIcon::Error};
const Box kWorking{&TGlobalString::WaitingForPrinterWork, &TGlobalString::HintTitle, MsgIcon::Error};
const Box kReadFailed{&TGlobalString::PrinterStatusError, &TGlobalString::ErrorTitle, MsgIcon::Warning};

// A button that sends, and what it sends to a busy printer: nothing (the busy check refuses it
// with kWorking), or these frame bodies.
struct BusyAction {
    const char* button;
    std::vector<const char*> frames;
};

// A click once the printer is ready again: the frame bodies it sends and what it says.
struct ReadyAction {
    const char* button;
    std::vector<const char*> frames;
    std::vector<Box> boxes;
};

struct ToolCase {
    const char* name;  // the test's name
    const char* dialogClass;
    // The item of the sample menu that opens the tool: its page and its Name.
    std::uint8_t page;
    const char* itemName;
    // What the show sends a ready USB printer, before the user does anything.
    std::vector<const char*> showReads;
    // The control that shows what was read (kept as designed while nothing is read); nullptr
    // for none.
    const char* valueControl;
    // The slider the user moves before a set (its Set button waits for that); nullptr for none.
    const char* slider;
    // Offline: what the show says; the buttons that then say kNotFound and send nothing.
    std::vector<Box> offlineShow;
    std::vector<const char*> offlineRefused;
    // Busy: whether the show's reads still go out, what the show says, what the buttons do, and
    // a click that gets through once the printer has finished.
    bool busyShowReads;
    std::vector<Box> busyShow;
    std::vector<BusyAction> busyActions;
    ReadyAction readyAgain;
    // The dialog's own close button and the result it gives; Escape and the close box reject.
    const char* closeButton;
    QDialog::DialogCode closeResult;
};

constexpr std::uint8_t kPageAdvance = 0;
constexpr std::uint8_t kPageMaintenance = 99;

const Box kFinished{&TGlobalString::InkFinish, &TGlobalString::HintTitle, MsgIcon::Information};
const Box kSetConfirmed{&TGlobalString::SetPrinterSuccessI, &TGlobalString::HintTitle, MsgIcon::Information};

const std::vector<ToolCase>& Rows() {
    static const std::vector<ToolCase> rows = {
        {.name = "Alignment",
         .dialogClass = "TfrmInkSet",
         .page = kPageMaintenance,
         .itemName = "Ink_Adjust",
         .showReads = {"12 02 01 01"},
         .valueControl = "trckbrAdjust",
         .slider = "trckbrAdjust",
         .offlineShow = {kNotFound},
         .offlineRefused = {"btnSet", "btnPrn"},
         // The read goes through the driver channel after the printer check only.
         .busyShowReads = true,
         .busyShow = {},
         .busyActions = {{"btnSet", {}}, {"btnPrn", {}}},
         .readyAgain = {"btnSet", {"10 00 00", "11 02 01 01 01", "10 00 01", "12 02 01 01"}, {kSetConfirmed}},
         .closeButton = "btnClose",
         .closeResult = QDialog::Rejected},
        {.name = "Counters",
         .dialogClass = "TInquiry",
         .page = kPageMaintenance,
         .itemName = "Ink_Inquiry",
         .showReads = {"12 07 07", "12 07 02", "12 07 05"},
         .valueControl = "edtTPage",
         .slider = nullptr,
         .offlineShow = {kNotFound},
         .offlineRefused = {"btnTPage"},
         // Every counter read makes the busy check; the show says so once and stops.
         .busyShowReads = false,
         .busyShow = {kWorking},
         .busyActions = {{"btnTPage", {}}},
         .readyAgain = {"btnTPage", {"12 07 05"}, {}},
         .closeButton = "btnClose",
         .closeResult = QDialog::Rejected},
        {.name = "FourInkCounters",
         .dialogClass = "TInquiry2",
         .page = kPageMaintenance,
         .itemName = "Ink_Inquiry2",
         .showReads = {"12 07 05"},
         .valueControl = "edtTPage",
         .slider = nullptr,
         .offlineShow = {kNotFound},
         .offlineRefused = {"btnTPage"},
         // No status byte is looked at: a read changes nothing on the printer.
         .busyShowReads = true,
         .busyShow = {},
         .busyActions = {{"btnTPage", {"12 07 05"}}},
         .readyAgain = {"btnTPage", {"12 07 05"}, {}},
         .closeButton = "btnClose",
         .closeResult = QDialog::Rejected},
        {.name = "DryingTime",
         .dialogClass = "TInkDry",
         .page = kPageMaintenance,
         .itemName = "Ink_Dry",
         .showReads = {"12 09"},
         .valueControl = "trckbrTime",
         .slider = "trckbrTime",
         .offlineShow = {kNotFound},
         .offlineRefused = {"btnSet", "btnRead"},
         // The show's read is refused and then reported as a failed read.
         .busyShowReads = false,
         .busyShow = {kWorking, kReadFailed},
         .busyActions = {{"btnSet", {}}, {"btnRead", {}}},
         .readyAgain = {"btnSet", {"11 1D 32 00", "10 00 01"}, {kFinished}},
         .closeButton = "btnReturn",
         .closeResult = QDialog::Rejected},
        {.name = "DirectCommand",
         .dialogClass = "TNormalSet",
         .page = kPageMaintenance,
         .itemName = "NormalSet",
         .showReads = {},
         .valueControl = "lblReturn",
         .slider = nullptr,
         .offlineShow = {},
         .offlineRefused = {"btnSet"},
         // The item's command goes out without a busy check, then again for the answer.
         .busyShowReads = true,
         .busyShow = {},
         .busyActions = {{"btnSet", {"12 07 07", "12 07 07"}}},
         .readyAgain = {"btnSet", {"12 07 07", "12 07 07"}, {}},
         .closeButton = "btnCancel",
         .closeResult = QDialog::Rejected},
        {.name = "Clock",
         .dialogClass = "TTime",
         .page = kPageMaintenance,
         .itemName = "Ink_Timer",
         .showReads = {"12 0E"},
         .valueControl = "pnlDate",
         .slider = nullptr,
         .offlineShow = {kNotFound},
         .offlineRefused = {"btnSetDate", "btnGetDate"},
         .busyShowReads = false,
         .busyShow = {kWorking},
         .busyActions = {{"btnSetDate", {}}, {"btnGetDate", {}}},
         .readyAgain = {"btnGetDate", {"12 0E"}, {}},
         .closeButton = "btnReturn",
         .closeResult = QDialog::Accepted},
        {.name = "Locks",
         .dialogClass = "TLock",
         .page = kPageMaintenance,
         .itemName = "Ink_Lock",
         .showReads = {},
         .valueControl = nullptr,
         .slider = nullptr,
         .offlineShow = {},
         .offlineRefused = {"btnMonitorLock", "btnPaperLock", "btnPaperBoxOpen"},
         .busyShowReads = true,
         .busyShow = {},
         .busyActions = {{"btnMonitorLock", {}}, {"btnPaperLock", {}}, {"btnPaperBoxOpen", {}}},
         .readyAgain = {"btnMonitorLock", {"10 38 02 05 1E"}, {kFinished}},
         .closeButton = "btnBack",
         .closeResult = QDialog::Rejected},
        {.name = "Vertical",
         .dialogClass = "THorizontal",
         .page = kPageMaintenance,
         .itemName = "Ink_Horizontal",
         .showReads = {"12 14 00"},
         .valueControl = "trckbrpValue2",
         .slider = "trckbrpValue2",
         .offlineShow = {kNotFound},
         .offlineRefused = {"btnSet", "btnPrn"},
         // The read goes through the driver channel after the printer check only.
         .busyShowReads = true,
         .busyShow = {},
         .busyActions = {{"btnSet", {}}, {"btnPrn", {}}},
         .readyAgain = {"btnSet", {"11 31 00 1E 00", "10 00 01", "12 14 00"}, {kSetConfirmed}},
         .closeButton = "btnReturn",
         .closeResult = QDialog::Rejected},
        {.name = "FeedPrecision",
         .dialogClass = "TFormFeedPrecision",
         .page = kPageMaintenance,
         .itemName = "InkJet_FeedPrecision",
         .showReads = {"12 14 00"},
         .valueControl = "trckbrAdjust",
         .slider = "trckbrAdjust",
         .offlineShow = {kNotFound},
         .offlineRefused = {"btnRead"},
         // Its print and set check neither whether the printer is online nor whether it is busy.
         .busyShowReads = true,
         .busyShow = {},
         .busyActions = {{"btnPrn", {"10 25 00"}}, {"btnSet", {"11 31 00 01", "10 00 01"}}},
         .readyAgain = {"btnSet",
                        {"11 31 00 01", "10 00 01"},
                        {{&TGlobalString::FeedSetSuccess, &TGlobalString::FeedNoticeTitle, MsgIcon::Information}}},
         .closeButton = "btnClose",
         .closeResult = QDialog::Rejected},
        {.name = "BlackMark",
         .dialogClass = "TBMset",
         .page = kPageAdvance,
         .itemName = "BlackMark_Set",
         .showReads = {"05 03 03 24 4F 50"},
         .valueControl = "lblnBMset",
         .slider = nullptr,
         .offlineShow = {kNotFound},
         .offlineRefused = {"btnON"},
         // Neither the read nor the switches look at the status byte.
         .busyShowReads = true,
         .busyShow = {},
         // A switch is read back: the labels show what the printer holds.
         .busyActions = {{"btnON", {"05 01", "02 0C 01", "05 02", "05 03 03 24 4F 50"}}},
         // It says it has finished with the question icon.
         .readyAgain = {"btnON",
                        {"05 01", "02 0C 01", "05 02", "05 03 03 24 4F 50"},
                        {{&TGlobalString::InkFinish, &TGlobalString::HintTitle, MsgIcon::Question}}},
         .closeButton = "btnCancel",
         .closeResult = QDialog::Rejected},
    };
    return rows;
}

const ToolCase* RowFor(const ToolEntry& tool) {
    for (const ToolCase& row : Rows())
        if (QLatin1String(row.dialogClass) == QLatin1String(tool.dialogClass)) return &row;
    return nullptr;
}

// Frames and boxes as lines of text, which a failure prints readably.
using Lines = std::vector<std::string>;

// A box as "text [caption, icon n]".
std::string Described(const QString& text, const QString& caption, MsgIcon icon) {
    return QStringLiteral("%1 [%2, icon %3]").arg(text, caption).arg(static_cast<int>(icon)).toStdString();
}
Lines Described(const std::vector<Box>& boxes, const TGlobalString& m) {
    Lines described;
    for (const Box& box : boxes) described.push_back(Described(m.*box.text, m.*box.caption, box.icon));
    return described;
}
Lines Described(const QList<RecordingUi::Box>& boxes) {
    Lines described;
    for (const RecordingUi::Box& box : boxes) described.push_back(Described(box.text, box.caption, box.icon));
    return described;
}

Lines Texts(const std::vector<const char*>& items) {
    return Lines(items.begin(), items.end());
}

enum class Opening {
    Created,  // the window the view asks for is created over it through ItemWindows(), not shown
    Modal,    // the program's own dispatch opens it modally over the view
};

// The emulated printer on the sample menu and the main view on the row's page; a click on the
// row's item opens the tool.
class ToolCaseRig {
public:
    ToolCaseRig(const ToolCase& row, bool offline, Opening opening = Opening::Created)
        : m_row(row), rig(Options(offline)) {
        AppContext& context = *rig.context;
        context.runMode = row.page;
        context.currentPageId = row.page;
        view = std::make_unique<TfrmMainView2>(context);
        QObject::connect(
            view.get(), &TfrmMainView2::dialogRequested, view.get(), [this, opening](const QString& className) {
                requested = className;
                if (opening == Opening::Modal) {
                    EXPECT_TRUE(OpenItemDialog(*rig.context, className, view.get())) << className.toStdString();
                } else {
                    Create(className);
                }
            });
        view->show();
    }

    // Clicks the row's item; what the view sent and said before is forgotten.
    QDialog* ClickItem() {
        const int index = ItemIndex();
        if (index < 0) return nullptr;
        Forget();
        QTest::mouseClick(view->btn[static_cast<size_t>(index)], Qt::LeftButton);
        EXPECT_EQ(requested, QString::fromLatin1(m_row.dialogClass))
            << "the item " << m_row.itemName << " opens another dialog";
        return dialog.get();
    }

    QAbstractButton* Button(const char* name) const {
        auto* button = dialog ? dialog->findChild<QAbstractButton*>(QLatin1String(name)) : nullptr;
        EXPECT_NE(button, nullptr) << m_row.dialogClass << " has no " << name;
        return button;
    }
    // As the user clicks it: a button that is hidden or disabled cannot be clicked.
    void Click(const char* name) {
        QAbstractButton* button = Button(name);
        if (button == nullptr) return;
        EXPECT_TRUE(button->isVisible()) << name;
        EXPECT_TRUE(button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The user chooses another value on the row's slider: the position chosen, or -1 for none.
    int MoveSlider() {
        QSlider* slider = Slider();
        if (slider == nullptr) return -1;
        slider->setValue(slider->value() < slider->maximum() ? slider->value() + 1 : slider->value() - 1);
        return slider->value();
    }
    QSlider* Slider() const {
        if (m_row.slider == nullptr || !dialog) return nullptr;
        auto* slider = dialog->findChild<QSlider*>(QLatin1String(m_row.slider));
        EXPECT_NE(slider, nullptr) << m_row.slider;
        return slider;
    }
    // What the row's value control shows: a slider's position, a field's or a label's text.
    QString ShownValue() const {
        if (m_row.valueControl == nullptr || !dialog) return {};
        QWidget* control = dialog->findChild<QWidget*>(QLatin1String(m_row.valueControl));
        if (const auto* slider = qobject_cast<QSlider*>(control)) return QString::number(slider->value());
        if (const auto* field = qobject_cast<QLineEdit*>(control)) return field->text();
        if (const auto* label = qobject_cast<QLabel*>(control)) return label->text();
        ADD_FAILURE() << m_row.dialogClass << " has no slider, field or label " << m_row.valueControl;
        return {};
    }

    Lines Frames() const {
        Lines frames;
        for (const emu::ReceivedFrame& frame : rig.printer->Frames())
            frames.push_back(emu::ToHexText(frame.bytes).toStdString());
        return frames;
    }
    Lines Boxes() const { return Described(rig.ui.boxes); }
    Lines Expected(const std::vector<Box>& boxes) const { return Described(boxes, rig.context->messages); }
    void Forget() {
        rig.printer->ClearRecords();
        rig.ui.boxes.clear();
    }

private:
    static EmulatorRigOptions Options(bool offline) {
        EmulatorRigOptions options;
        options.offline = offline;
        return options;
    }
    int ItemIndex() const {
        const AppContext& context = *rig.context;
        for (int i = 0; i < std::min(context.menu->GetItemLength(m_row.page), int(TfrmMainView2::kSlotCount)); ++i) {
            TSettingItem item;
            context.menu->GetItem(m_row.page, i, item);
            if (item.Name == QLatin1String(m_row.itemName)) return i;
        }
        ADD_FAILURE() << "the sample menu has no item " << m_row.itemName << " on page " << int(m_row.page);
        return -1;
    }
    // Creating the window sends and says nothing.
    void Create(const QString& className) {
        for (const ToolWindow& window : ItemWindows()) {
            if (className != QLatin1String(window.dialogClass)) continue;
            const size_t frames = Frames().size();
            const qsizetype boxes = rig.ui.boxes.size();
            dialog = window.create(*rig.context, view.get());
            EXPECT_EQ(Frames().size(), frames) << className.toStdString() << " sends when it is created";
            EXPECT_EQ(rig.ui.boxes.size(), boxes) << className.toStdString() << " says something when it is created";
            return;
        }
        ADD_FAILURE() << "no window for " << className.toStdString();
    }

    const ToolCase& m_row;

public:
    EmulatorRig rig;
    std::unique_ptr<TfrmMainView2> view;
    std::unique_ptr<QDialog> dialog;  // a window of the view: gone before it
    QString requested;
};

class ToolCases : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        const ToolEntry& tool = Tools()[static_cast<size_t>(GetParam())];
        row = RowFor(tool);
        ASSERT_NE(row, nullptr) << tool.dialogClass << " has no row in the table of shared cases";
    }
    const ToolCase* row = nullptr;
};

TEST_P(ToolCases, NothingIsSentBeforeTheUserAsks) {
    ToolCaseRig tool(*row, false);
    QDialog* dialog = tool.ClickItem();  // creating it is checked to send nothing
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isHidden());
    EXPECT_EQ(tool.Frames(), Lines());

    dialog->show();
    EXPECT_EQ(tool.Frames(), Texts(row->showReads));
    EXPECT_EQ(tool.Boxes(), Lines());
    EXPECT_TRUE(dialog->isVisible());
}

// The main view's dispatch opens the dialog modally over the view; the view is back afterwards.
TEST_P(ToolCases, ItsItemOpensItModally) {
    ToolCaseRig tool(*row, false, Opening::Modal);
    QString opened;
    Lines framesWhileOpen;
    test::OnNextModal(*tool.rig.context, [&](QWidget* modal) {
        opened = QString::fromLatin1(modal->metaObject()->className()).remove(QStringLiteral("ps::"));
        framesWhileOpen = tool.Frames();
        EXPECT_EQ(modal->parentWidget(), tool.view.get());
    });
    tool.ClickItem();
    EXPECT_EQ(opened, QString::fromLatin1(row->dialogClass));
    EXPECT_EQ(framesWhileOpen, Texts(row->showReads));
    EXPECT_TRUE(tool.view->isVisible());
}

TEST_P(ToolCases, OfflinePrinterIsToldAndGetsNothing) {
    ToolCaseRig tool(*row, true);
    QDialog* dialog = tool.ClickItem();
    ASSERT_NE(dialog, nullptr);
    const QString designed = tool.ShownValue();
    dialog->show();
    EXPECT_EQ(tool.Boxes(), tool.Expected(row->offlineShow));
    EXPECT_EQ(tool.ShownValue(), designed);  // nothing read, nothing shown

    const int chosen = tool.MoveSlider();
    for (const char* button : row->offlineRefused) {
        SCOPED_TRACE(button);
        tool.rig.ui.boxes.clear();
        tool.Click(button);
        EXPECT_EQ(tool.Boxes(), tool.Expected({kNotFound}));
    }
    EXPECT_EQ(tool.Frames(), Lines());
    EXPECT_TRUE(tool.rig.printer->PrintedData().isEmpty());
    if (QSlider* slider = tool.Slider()) {
        EXPECT_EQ(slider->value(), chosen);  // the user's choice is kept
    }
    EXPECT_TRUE(dialog->isVisible());  // the user may try again
}

TEST_P(ToolCases, BusyPrinterGetsWhatTheToolAllows) {
    ToolCaseRig tool(*row, false);
    emu::FaultPlan busy;
    busy.busy = true;
    tool.rig.printer->SetFaults(busy);
    QDialog* dialog = tool.ClickItem();
    ASSERT_NE(dialog, nullptr);
    const QString designed = tool.ShownValue();
    dialog->show();
    EXPECT_EQ(tool.Frames(), row->busyShowReads ? Texts(row->showReads) : Lines());
    EXPECT_EQ(tool.Boxes(), tool.Expected(row->busyShow));
    if (!row->busyShowReads) {
        EXPECT_EQ(tool.ShownValue(), designed);
    }

    tool.MoveSlider();
    const Lines working = tool.Expected({kWorking});
    for (const BusyAction& action : row->busyActions) {
        SCOPED_TRACE(action.button);
        tool.Forget();
        tool.Click(action.button);
        EXPECT_EQ(tool.Frames(), Texts(action.frames));
        if (action.frames.empty()) {
            EXPECT_EQ(tool.Boxes(), working);
        } else {
            const Lines boxes = tool.Boxes();
            EXPECT_EQ(std::find(boxes.begin(), boxes.end(), working.front()), boxes.end());
        }
    }
    EXPECT_TRUE(tool.rig.printer->PrintedData().isEmpty());
    ASSERT_TRUE(dialog->isVisible());

    // The printer has finished: the same window gets through.
    tool.rig.printer->SetFaults({});
    tool.Forget();
    tool.Click(row->readyAgain.button);
    EXPECT_EQ(tool.Frames(), Texts(row->readyAgain.frames));
    EXPECT_EQ(tool.Boxes(), tool.Expected(row->readyAgain.boxes));
}

TEST_P(ToolCases, CloseButtonEscapeAndCloseBoxCloseAndSendNothing) {
    enum class Way { Button, Escape, CloseBox };
    for (const Way way : {Way::Button, Way::Escape, Way::CloseBox}) {
        SCOPED_TRACE(way == Way::Button ? row->closeButton : way == Way::Escape ? "Escape" : "close box");
        ToolCaseRig tool(*row, false);
        QDialog* dialog = tool.ClickItem();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        dialog->show();
        tool.Forget();
        switch (way) {
            case Way::Button: tool.Click(row->closeButton); break;
            case Way::Escape:
                // Where the user's keys go: the control that has the focus, or the window.
                QTest::keyClick(dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog, Qt::Key_Escape);
                break;
            case Way::CloseBox:
                dialog->close();  // the close event the window's close box sends
                break;
        }
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), way == Way::Button ? row->closeResult : QDialog::Rejected);
        EXPECT_EQ(tool.Frames(), Lines());
        EXPECT_EQ(tool.Boxes(), Lines());
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolCases, testing::Range(0, static_cast<int>(Tools().size())),
                         [](const testing::TestParamInfo<int>& param) {
                             const ToolEntry& tool = Tools()[static_cast<size_t>(param.param)];
                             const ToolCase* row = RowFor(tool);
                             return row != nullptr ? std::string(row->name) + "_" + tool.dialogClass
                                                   : std::string(tool.dialogClass);
                         });

// A row for a tool the table no longer lists would test nothing.
TEST(ToolCaseRows, EachNamesAToolOfTheTableOnce) {
    QSet<QString> classes;
    for (const ToolCase& row : Rows()) {
        EXPECT_NE(ToolByDialogClass(QLatin1String(row.dialogClass)), nullptr) << row.dialogClass;
        classes.insert(QLatin1String(row.dialogClass));
    }
    EXPECT_EQ(classes.size(), static_cast<qsizetype>(Rows().size())) << "a tool has two rows";
}

}  // namespace
}  // namespace ps
