/*
 * Runs the THorizontal dialog, which adjusts the printer's vertical value, against an emulated
 * printer and checks requests, printer state, slider and message boxes. The menu item's name
 * selects one of two encodings: a single signed byte with a slider from -5 to 4, or two bytes with
 * positions 1 to 12 standing for -150 to 180 in steps of 30. VerticalRig holds the menu file, the
 * program context and the printer; its Show stores a value in the printer and then opens the
 * dialog, which reads it at once. Faults and options must be set before Show if the opening read
 * is to meet them.
 */
#include "tools/uHorizontal.h"

#include "app/ItemDialogs.h"
#include "app/uMain2.h"
#include "backends/emulated/EmulatedUsbBus.h"
#include "emulator/FaultPlan.h"
#include "platform/StandInDriver.h"
#include "support/EmulatorRig.h"
#include "support/NextModal.h"
#include "support/SocketQueue.h"
#include "support/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace ps {

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << text.toStdString();
}

namespace {

using test::EmulatorRig;
using test::EmulatorRigOptions;
using test::TempFiles;
using vertical::Encoding;

const QString kSampleMenu = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat");
constexpr std::uint8_t kMaintenancePage = 99;
constexpr std::int32_t kVerticalItem = 6;  // the sample menu's "Ink_Horizontal"

// fromHex skips characters that are not hex digits, so a typing slip in a literal changes the
// bytes without raising an error.
QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The sample menu, its vertical adjustment item named for the encoding.
QString MenuText(Encoding encoding) {
    QFile file(kSampleMenu);
    // A menu that cannot be opened gives empty text here, not a test failure at this point.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(file.readAll());
    // The name ending in 2 is the one-byte item; the sample menu as it stands gives two bytes. The
    // line end in the pattern keeps longer names that start with Ink_Horizontal from matching.
    if (encoding == Encoding::OneByte)
        text.replace(QStringLiteral("Name=Ink_Horizontal\n"), QStringLiteral("Name=Ink_Horizontal2\n"));
    return text;
}

// A program context and printer whose current item is the vertical adjustment.
struct VerticalRig {
    // The caller's options are copied and their menuFile is always replaced. Page and item are set
    // before a dialog is built, because the item's name decides its encoding. The files member is
    // declared ahead of rig, so it is destroyed after it.
    explicit VerticalRig(Encoding encoding, EmulatorRigOptions options = {}) {
        options.menuFile = files.WriteUtf8(QStringLiteral("menu.Dat"), MenuText(encoding));
        rig = std::make_unique<EmulatorRig>(options);
        rig->context->currentPageId = kMaintenancePage;
        rig->context->currentItemIndex = kVerticalItem;
    }
    // The dialog, shown (which reads the printer); what it sent so far is forgotten.
    std::unique_ptr<THorizontal> Show(std::int32_t printerValue = 0) {
        rig->printer->Modify([printerValue](emu::PrinterState& s) { s.verticalAdjust = printerValue; });
        auto dialog = std::make_unique<THorizontal>(*rig->context);
        // The frame of this read stays in the record, as do any boxes it raised. A test that wants
        // only what follows calls Forget itself.
        dialog->show();
        return dialog;
    }
    std::vector<QByteArray> Frames() const {
        std::vector<QByteArray> bodies;
        for (const emu::ReceivedFrame& frame : rig->printer->Frames()) bodies.push_back(frame.bytes);
        return bodies;
    }
    // Clears the received frames and the boxes but not the adjustment value: a value set by Modify
    // before Forget is still read afterwards.
    void Forget() {
        rig->printer->ClearRecords();
        rig->ui.boxes.clear();
    }
    const TGlobalString& Messages() const { return rig->context->messages; }

    TempFiles files;
    std::unique_ptr<EmulatorRig> rig;
};

std::vector<QByteArray> Bodies(std::initializer_list<const char*> hex) {
    std::vector<QByteArray> bodies;
    for (const char* h : hex) bodies.push_back(Hex(h));
    return bodies;
}

TEST(VerticalDialog, ItemNameChoosesTheSlider) {
    for (const Encoding encoding : {Encoding::OneByte, Encoding::TwoBytes}) {
        const bool one = encoding == Encoding::OneByte;
        SCOPED_TRACE(one ? "one byte" : "two bytes");
        VerticalRig v(encoding);
        // Built but not shown, so no read runs and the captions below are those from construction.
        // Opening later changes the title to "Vertical adjustment".
        THorizontal dialog(*v.rig->context);
        EXPECT_EQ(dialog.Encoding(), encoding);
        EXPECT_EQ(dialog.size(), QSize(327, 261));
        EXPECT_EQ(dialog.grpType1->isHidden(), !one);
        EXPECT_EQ(dialog.grpType2->isHidden(), one);
        const QGroupBox* shown = one ? dialog.grpType1 : dialog.grpType2;
        // Whichever group is used sits at the same place, so both variants of the window look
        // alike.
        EXPECT_EQ(shown->pos(), QPoint(16, 27));
        EXPECT_EQ(dialog.VisibleSlider(), one ? dialog.trckbrpValue : dialog.trckbrpValue2);
        EXPECT_EQ(dialog.trckbrpValue->minimum(), -5);
        EXPECT_EQ(dialog.trckbrpValue->maximum(), 4);
        EXPECT_EQ(dialog.trckbrpValue2->minimum(), 1);
        EXPECT_EQ(dialog.trckbrpValue2->maximum(), 12);
        for (const char* name : {"trckbrpValue", "trckbrpValue2"})
            EXPECT_NE(dialog.findChild<QSlider*>(QLatin1String(name)), nullptr) << name;
        for (const char* name : {"lblValue", "lblValue2", "lblpValue", "lblInfo"})
            EXPECT_NE(dialog.findChild<QLabel*>(QLatin1String(name)), nullptr) << name;
        for (const char* name : {"btnRead", "btnPrn", "btnSet", "btnReturn"})
            EXPECT_NE(dialog.findChild<QPushButton*>(QLatin1String(name)), nullptr) << name;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Parameter picking"));
        EXPECT_EQ(dialog.btnRead->text(), QStringLiteral("Read"));
        EXPECT_EQ(dialog.btnPrn->text(), QStringLiteral("Print"));
        EXPECT_EQ(dialog.btnSet->text(), QStringLiteral("Set"));
        EXPECT_EQ(dialog.btnReturn->text(), QStringLiteral("Return"));
        EXPECT_EQ(dialog.lblpValue->text(), QStringLiteral("The Parameter of picking :"));
        EXPECT_EQ(dialog.grpInfo->title(), QStringLiteral("Explanation :"));
    }
}

TEST(VerticalDialog, OpeningReadsTheUsbPrinterAndShowsTheValue) {
    struct Case {
        const char* name;
        Encoding encoding;
        std::int32_t printerValue;
        const char* request;
        int position;
    };
    // Two-byte values map to position value / 30 + 6: -150 gives 1, 60 gives 8 and 180 gives 12.
    // -15 lies halfway between positions 5 and 6 and shows as 6. One-byte values are the position
    // itself, held within -5 to 4, so -56 shows as -5. The two encodings also use different read
    // requests.
    const std::vector<Case> cases = {
        {"one byte -3", Encoding::OneByte, -3, "12 16 00", -3},
        {"one byte 4", Encoding::OneByte, 4, "12 16 00", 4},
        {"one byte -56 (C8) beyond the slider", Encoding::OneByte, -56, "12 16 00", -5},
        {"two bytes -150", Encoding::TwoBytes, -150, "12 14 00", 1},
        {"two bytes 180", Encoding::TwoBytes, 180, "12 14 00", 12},
        {"two bytes -15 between steps", Encoding::TwoBytes, -15, "12 14 00", 6},
        {"two bytes 60", Encoding::TwoBytes, 60, "12 14 00", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VerticalRig v(c.encoding);
        const auto dialog = v.Show(c.printerValue);
        EXPECT_EQ(v.Frames(), Bodies({c.request}));
        // The member keeps the value as read, so -15 and -56 survive here although the slider
        // cannot show them.
        EXPECT_EQ(dialog->m_iPrinterItemValue, c.printerValue);
        EXPECT_EQ(dialog->VisibleSlider()->value(), c.position);
        EXPECT_TRUE(v.rig->ui.boxes.isEmpty());
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Vertical adjustment"));
        EXPECT_TRUE(dialog->lblInfo->text().startsWith(QStringLiteral("Print the check pattern")));
    }
}

TEST(VerticalDialog, SetWritesTheSliderValueAndReadsItBack) {
    struct Case {
        const char* name;
        Encoding encoding;
        Qt::Key key;  // from the slider's first position
        int steps;
        const char* set;
        const char* read;
        std::int32_t value;
    };
    // Steps count from the slider's minimum. One byte: -5 + 2 = -3, sent as FD. Two bytes: 1 + 6 =
    // position 7, which is (7 - 6) * 30 = 30, sent low byte first as 1E 00; -150 is FF6A and goes
    // out as 6A FF.
    const std::vector<Case> cases = {
        {"one byte -3", Encoding::OneByte, Qt::Key_Right, 2, "11 31 00 FD", "12 16 00", -3},
        {"one byte 4", Encoding::OneByte, Qt::Key_End, 1, "11 31 00 04", "12 16 00", 4},
        {"two bytes -150", Encoding::TwoBytes, Qt::Key_Home, 1, "11 31 00 6A FF", "12 14 00", -150},
        {"two bytes 180", Encoding::TwoBytes, Qt::Key_End, 1, "11 31 00 B4 00", "12 14 00", 180},
        {"two bytes 30", Encoding::TwoBytes, Qt::Key_Right, 6, "11 31 00 1E 00", "12 14 00", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VerticalRig v(c.encoding);
        // The printer holds a value the slider moves away from.
        const auto dialog = v.Show(c.encoding == Encoding::OneByte ? 1 : 90);
        QSlider* slider = dialog->VisibleSlider();
        // Home puts the slider at its minimum whatever the printer held, which gives the steps a
        // fixed start.
        QTest::keyClick(slider, Qt::Key_Home);
        for (int i = 0; i < c.steps; ++i) QTest::keyClick(slider, c.key);
        v.Forget();
        QTest::mouseClick(dialog->btnSet, Qt::LeftButton);

        // Set is three frames in a fixed order: the write, 10 00 01, and a read that confirms the
        // value. The success box needs that read to work.
        EXPECT_EQ(v.Frames(), Bodies({c.set, "10 00 01", c.read}));
        EXPECT_EQ(v.rig->printer->State().verticalAdjust, c.value);
        EXPECT_EQ(dialog->m_iPrinterItemValue, c.value);
        EXPECT_EQ(slider->value(), vertical::PositionFromValue(c.encoding, c.value));
        ASSERT_EQ(v.rig->ui.boxes.size(), 1);
        EXPECT_EQ(v.rig->ui.boxes[0].text, v.Messages().SetPrinterSuccessI);
        EXPECT_EQ(v.rig->ui.boxes[0].caption, v.Messages().HintTitle);
        EXPECT_EQ(v.rig->ui.boxes[0].icon, MsgIcon::Information);
        EXPECT_TRUE(dialog->isVisible());
    }
}

TEST(VerticalDialog, PrintAsksFirstAndSendsThePattern) {
    VerticalRig v(Encoding::TwoBytes);
    const auto dialog = v.Show();
    v.Forget();
    // One answer is queued, so the first question gets Cancel and nothing is sent. The second
    // click finds the queue used up and is answered with OK.
    v.rig->ui.answers = {MsgResult::Cancel};
    QTest::mouseClick(dialog->btnPrn, Qt::LeftButton);
    EXPECT_TRUE(v.Frames().empty());
    ASSERT_EQ(v.rig->ui.boxes.size(), 1);
    EXPECT_EQ(v.rig->ui.boxes[0].text, v.Messages().Adjust);
    EXPECT_EQ(v.rig->ui.boxes[0].icon, MsgIcon::Question);
    EXPECT_EQ(v.rig->ui.boxes[0].buttons, MsgButtons::OkCancel);

    QTest::mouseClick(dialog->btnPrn, Qt::LeftButton);  // answered OK
    EXPECT_EQ(v.Frames(), Bodies({"10 25 00"}));
    EXPECT_EQ(v.rig->printer->State().patternCount, 1);
    // Nothing was forgotten between the clicks, so the two boxes are the two questions: a print
    // that goes through adds no box.
    EXPECT_EQ(v.rig->ui.boxes.size(), 2);
    EXPECT_TRUE(dialog->isVisible());
}

// The read on opening goes through the driver data channel, which serves every port: a printer
// on a socket queue is read as on USB.
TEST(VerticalDialog, OpeningReadsASocketPrinterToo) {
    TempFiles files;
    const QString menuFile = files.WriteUtf8(QStringLiteral("menu.Dat"), MenuText(Encoding::TwoBytes));
    // The queue brings its own rig, so the menu, page and item that VerticalRig would set up are
    // set here by hand.
    test::SocketQueue queue(menuFile, QStringLiteral("Quillory TX-300"));
    AppContext& context = *queue.rig.context;
    queue.LoadMenu(menuFile);
    context.currentPageId = kMaintenancePage;
    context.currentItemIndex = kVerticalItem;
    queue.rig.printer->Modify([](emu::PrinterState& s) { s.verticalAdjust = 60; });
    THorizontal dialog(context);
    dialog.show();
    std::vector<QByteArray> frames;
    for (const emu::ReceivedFrame& frame : queue.rig.printer->Frames()) frames.push_back(frame.bytes);
    EXPECT_EQ(frames, Bodies({"12 14 00"}));
    EXPECT_EQ(dialog.VisibleSlider()->value(), 8);
    EXPECT_TRUE(queue.rig.ui.boxes.isEmpty());
}

TEST(VerticalDialog, PrinterTheDriverCannotReachIsReportedOnOpening) {
    EmulatorRigOptions options;
    options.declareUsbPort = false;  // a socket the driver cannot reach here
    VerticalRig v(Encoding::TwoBytes, options);
    // 90 would put the slider at position 9, so finding it at 1 shows that no value reached the
    // dialog.
    const auto dialog = v.Show(90);
    ASSERT_EQ(v.rig->ui.boxes.size(), 1);
    EXPECT_EQ(v.rig->ui.boxes[0].text, v.Messages().PrinterStatusError);
    EXPECT_EQ(v.rig->ui.boxes[0].caption, v.Messages().ErrorTitle);
    EXPECT_EQ(dialog->VisibleSlider()->value(), 1);  // as designed
    EXPECT_TRUE(v.Frames().empty());
}

TEST(VerticalDialog, ReadAgainShowsTheNewValue) {
    VerticalRig v(Encoding::OneByte);
    const auto dialog = v.Show(2);
    // Changed behind the open dialog, which still shows 2 until Read is clicked.
    v.rig->printer->Modify([](emu::PrinterState& s) { s.verticalAdjust = -4; });
    v.Forget();
    QTest::mouseClick(dialog->btnRead, Qt::LeftButton);
    EXPECT_EQ(v.Frames(), Bodies({"12 16 00"}));
    EXPECT_EQ(dialog->trckbrpValue->value(), -4);
    EXPECT_TRUE(v.rig->ui.boxes.isEmpty());
}

TEST(VerticalDialog, OfflinePrinterIsToldAndGetsNothing) {
    EmulatorRigOptions options;
    options.offline = true;
    VerticalRig v(Encoding::TwoBytes, options);
    const auto dialog = v.Show(90);
    ASSERT_EQ(v.rig->ui.boxes.size(), 1);
    EXPECT_EQ(v.rig->ui.boxes[0].text, v.Messages().PrinterNotFound);
    EXPECT_EQ(v.rig->ui.boxes[0].icon, MsgIcon::Error);
    QTest::mouseClick(dialog->btnSet, Qt::LeftButton);
    QTest::mouseClick(dialog->btnPrn, Qt::LeftButton);
    QTest::mouseClick(dialog->btnRead, Qt::LeftButton);
    EXPECT_TRUE(v.Frames().empty());
    // One box came from opening and one from each of the three clicks. Read was clicked last, so
    // its box has index 3; it differs from the opening one in caption and icon.
    ASSERT_EQ(v.rig->ui.boxes.size(), 4);
    EXPECT_EQ(v.rig->ui.boxes[3].text, v.Messages().PrinterNotFound);
    EXPECT_EQ(v.rig->ui.boxes[3].caption, v.rig->context->printerName);  // the read's own check
    EXPECT_EQ(v.rig->ui.boxes[3].icon, MsgIcon::Warning);
    EXPECT_TRUE(dialog->isVisible());
}

TEST(VerticalDialog, SilentOrShortReplyIsAFailedRead) {
    struct Case {
        const char* name;
        Encoding encoding;
        emu::FaultPlan fault;
    };
    emu::FaultPlan silent;
    silent.silent = true;
    emu::FaultPlan twoShort;  // head, 12 14 00 and the low byte only
    // For -150, which is FF6A, the low byte alone would be 6A or 106. A reply that stops there has
    // to count as failed and not as a value.
    twoShort.truncateTo = 7;
    emu::FaultPlan oneShort;  // ends before the value
    oneShort.truncateTo = 6;
    const std::vector<Case> cases = {
        {"silent, two bytes", Encoding::TwoBytes, silent},
        {"silent, one byte", Encoding::OneByte, silent},
        {"high byte missing", Encoding::TwoBytes, twoShort},
        {"value missing", Encoding::OneByte, oneShort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VerticalRig v(c.encoding);
        // Set before Show, because the read under test is the one that runs on opening.
        v.rig->printer->SetFaults(c.fault);
        const auto dialog = v.Show(-150);
        // In the two-byte variant the value 0 belongs to position 6. A slider still at 1 therefore
        // shows that it was left alone, not moved to the 0 in m_iPrinterItemValue.
        const int designed = c.encoding == Encoding::OneByte ? 0 : 1;
        ASSERT_EQ(v.rig->ui.boxes.size(), 1);
        EXPECT_EQ(v.rig->ui.boxes[0].text, v.Messages().PrinterStatusError);
        EXPECT_EQ(v.rig->ui.boxes[0].caption, v.Messages().ErrorTitle);
        EXPECT_EQ(v.rig->ui.boxes[0].icon, MsgIcon::Warning);
        EXPECT_EQ(dialog->VisibleSlider()->value(), designed);
        EXPECT_EQ(dialog->m_iPrinterItemValue, 0);
        EXPECT_TRUE(dialog->btnRead->isEnabled());
    }
}

TEST(VerticalDialog, WriteTheDriverCouldNotSendClosesTheDialog) {
    VerticalRig v(Encoding::TwoBytes);
    const auto dialog = v.Show(0);
    EmulatedUsbBus emptyBus;
    // This driver gets a bus with no printer on it, so its sends fail. It replaces the working one
    // only after Show, which keeps the opening read successful.
    StandInDriver unplugged(*v.rig->spooler, nullptr, &emptyBus, v.rig->sharedMemory);
    v.rig->context->driver = &unplugged;
    v.Forget();
    QTest::mouseClick(dialog->btnSet, Qt::LeftButton);
    EXPECT_TRUE(v.Frames().empty());
    ASSERT_EQ(v.rig->ui.boxes.size(), 1);
    EXPECT_EQ(v.rig->ui.boxes[0].text, v.Messages().SetPrinterFail);
    EXPECT_EQ(v.rig->ui.boxes[0].caption, v.Messages().HintTitle);
    EXPECT_EQ(v.rig->ui.boxes[0].icon, MsgIcon::Warning);
    // A write that could not be sent closes the dialog, unlike a failed print or a failed
    // read-back.
    EXPECT_FALSE(dialog->isVisible());
}

TEST(VerticalDialog, PrintTheDriverCouldNotSendIsReportedAndTheDialogStays) {
    VerticalRig v(Encoding::OneByte);
    const auto dialog = v.Show(0);
    EmulatedUsbBus emptyBus;
    StandInDriver unplugged(*v.rig->spooler, nullptr, &emptyBus, v.rig->sharedMemory);
    v.rig->context->driver = &unplugged;
    v.Forget();
    QTest::mouseClick(dialog->btnPrn, Qt::LeftButton);
    // The first box is the question, answered with OK; the second reports the failure.
    ASSERT_EQ(v.rig->ui.boxes.size(), 2);
    EXPECT_EQ(v.rig->ui.boxes[1].text, v.Messages().SetPrinterFail);
    EXPECT_EQ(v.rig->ui.boxes[1].icon, MsgIcon::Warning);
    EXPECT_TRUE(dialog->isVisible());
}

TEST(VerticalDialog, WriteThatCannotBeReadBackIsNotCalledSuccessful) {
    VerticalRig v(Encoding::TwoBytes);
    const auto dialog = v.Show(0);
    // Only the read request is silenced, so the write and 10 00 01 still arrive. The fault is set
    // after Show to spare the opening read.
    emu::FaultPlan silentRead;
    silentRead.silent = true;
    silentRead.onlyFor = Hex("12 14 00");
    v.rig->printer->SetFaults(silentRead);
    QTest::keyClick(dialog->trckbrpValue2, Qt::Key_End);
    v.Forget();
    QTest::mouseClick(dialog->btnSet, Qt::LeftButton);
    EXPECT_EQ(v.Frames(), Bodies({"11 31 00 B4 00", "10 00 01", "12 14 00"}));
    EXPECT_EQ(v.rig->printer->State().verticalAdjust, 180);
    ASSERT_EQ(v.rig->ui.boxes.size(), 1);
    // The printer did take 180, from position 12, but without a confirming read the user gets the
    // status error and no success text.
    EXPECT_EQ(v.rig->ui.boxes[0].text, v.Messages().PrinterStatusError);
    EXPECT_EQ(v.rig->ui.boxes[0].caption, v.Messages().ErrorTitle);
    EXPECT_TRUE(dialog->isVisible());
}

}  // namespace
}  // namespace ps

namespace ps {
namespace {

TEST(VerticalDialog, TheMainViewsVerticalItemOpensItWithItsValue) {
    for (const Encoding encoding : {Encoding::OneByte, Encoding::TwoBytes}) {
        VerticalRig v(encoding);
        v.rig->printer->Modify([](emu::PrinterState& s) { s.verticalAdjust = 2; });
        v.rig->context->runMode = kMaintenancePage;  // started by the driver on the maintenance page
        TfrmMainView2 view(*v.rig->context);
        QObject::connect(&view, &TfrmMainView2::dialogRequested, &view,
                         [&](const QString& className) { OpenItemDialog(*v.rig->context, className, &view); });
        view.show();
        THorizontal* opened = nullptr;
        // -100 is outside both sliders, so the check below cannot pass by accident if the callback
        // never runs.
        int position = -100;
        // Registered before the click because the dialog appears while the click is being handled.
        // The position is copied inside the callback, and afterwards the pointer is only compared
        // with null, as the dialog may be gone by then.
        test::OnNextModal(*v.rig->context, [&](QWidget* modal) {
            opened = qobject_cast<THorizontal*>(modal);
            if (opened != nullptr) position = opened->VisibleSlider()->value();
        });
        QTest::mouseClick(view.btn[static_cast<size_t>(kVerticalItem)], Qt::LeftButton);
        EXPECT_NE(opened, nullptr);
        // 2 is a position of its own in one byte; in two bytes it is nearest to 0, which is
        // position 6.
        EXPECT_EQ(position, encoding == Encoding::OneByte ? 2 : 6);
    }
}

}  // namespace
}  // namespace ps

namespace ps {
namespace {

// Writes the documentation's screenshots (both variants) when PS_WRITE_SCREENSHOTS is set.
TEST(VerticalDialogScreenshot, English) {
    // Unset and empty count alike: the test ends here and writes no files.
    if (qEnvironmentVariableIsEmpty("PS_WRITE_SCREENSHOTS")) GTEST_SKIP() << "set PS_WRITE_SCREENSHOTS to write them";
    const QString folder = QStringLiteral(PS_SOURCE_DIR "/docs/screenshots");
    QDir().mkpath(folder);
    for (const Encoding encoding : {Encoding::TwoBytes, Encoding::OneByte}) {
        VerticalRig v(encoding);
        // The pictures show the one-byte slider at -2 and the two-byte slider at position 8, for
        // 60.
        const auto dialog = v.Show(encoding == Encoding::OneByte ? -2 : 60);
        const QString name = encoding == Encoding::OneByte ? QStringLiteral("uHorizontal-one-byte.png")
                                                           : QStringLiteral("uHorizontal.png");
        // save() returns false when the file cannot be written, which makes the test fail.
        EXPECT_TRUE(dialog->grab().save(folder + QLatin1Char('/') + name));
    }
}

}  // namespace
}  // namespace ps
