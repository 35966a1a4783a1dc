// The print alignment dialog against the emulated printer: the read, set and pattern commands
// for one mechanism of each column of the mode codes (the bytes the printer received and the
// slider the dialog then shows), the A120 combo box with its raw positions, the print mode boxes,
// and the refusals and printer faults that end in a message with nothing wrong sent.

#include "tools/uInkSet.h"

#include "emulator/FaultPlan.h"
#include "support/EmulatorRig.h"
#include "support/TempFiles.h"
#include "support/WindowsContext.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <utility>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}

namespace ps {
namespace {

using test::EmulatorRig;
using test::EmulatorRigOptions;
using test::TempFiles;
using test::WindowsContext;

const QString kSampleMenu = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat");
constexpr std::int64_t kLongAfterMs = 24LL * 3600 * 1000;

QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The dialog's printer: the sample menu on a mechanism, with text edits, behind an emulated USB
// printer; the context talks through the windows' own Ui.
class InkSetRig {
public:
    explicit InkSetRig(const QString& mechanism, QList<std::pair<QString, QString>> edits = {},
                       EmulatorRigOptions options = {}) {
        QFile sample(kSampleMenu);
        if (!sample.open(QIODevice::ReadOnly)) ADD_FAILURE() << "cannot read the sample menu";
        QString text = QString::fromUtf8(sample.readAll());
        edits.append({QStringLiteral("SettingCommand=A100\n"),
                      QStringLiteral("SettingCommand=") + mechanism + QLatin1Char('\n')});
        for (const auto& [from, to] : edits) {
            if (!text.contains(from)) ADD_FAILURE() << "the sample menu has no " << from.toStdString();
            text.replace(from, to);
        }
        options.menuFile = m_files.WriteUtf8(QStringLiteral("menu.Dat"), text);
        rig = std::make_unique<EmulatorRig>(options);
        windows = std::make_unique<WindowsContext>(*rig, options.menuFile);
        context().currentPageId = kPageMaintenance;
        for (int i = 0; i < context().menu->GetItemLength(kPageMaintenance); ++i) {
            TSettingItem item;
            context().menu->GetItem(kPageMaintenance, i, item);
            if (item.Icon == QLatin1String("Ink_Adjust")) context().currentItemIndex = i;
        }
    }

    AppContext& context() { return *windows->context; }
    const TGlobalString& text() { return context().messages; }

    // The printer's alignment as it holds it, by mode code.
    void Hold(std::uint8_t mode, std::int32_t value) {
        rig->printer->Modify([&](emu::PrinterState& state) { state.alignment[mode] = value; });
    }
    std::int32_t Held(std::uint8_t mode) {
        std::int32_t value = -999;
        rig->printer->Modify([&](emu::PrinterState& state) {
            if (state.alignment.count(mode)) value = state.alignment[mode];
        });
        return value;
    }

    // The frame bodies the printer received since the last look, as hex text; nothing else may
    // have arrived (bytes outside frames would be printed).
    QStringList TakeFrames() {
        QStringList frames;
        for (const emu::ReceivedFrame& frame : rig->printer->Frames())
            frames << QString::fromLatin1(frame.bytes.toHex(' ').toUpper());
        EXPECT_TRUE(rig->printer->PrintedData().isEmpty());
        rig->printer->ClearRecords();
        return frames;
    }
    QStringList TakeBoxes() {
        QStringList texts = windows->BoxTexts();
        windows->ui.answeredBoxes.clear();
        return texts;
    }

    std::unique_ptr<TfrmInkSet> Show() {
        auto dialog = std::make_unique<TfrmInkSet>(context());
        dialog->show();
        return dialog;
    }

    void TakePrinterOffline() {
        QFile file(rig->dir.filePath(QStringLiteral("printers.ini")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray ini = file.readAll();
        file.close();
        ini.replace("Offline=0", "Offline=1");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ini);
    }

    // From now on the spooler names a port nobody listens on: the driver reaches no printer.
    void MovePrinterToDeadPort() {
        QFile file(rig->dir.filePath(QStringLiteral("printers.ini")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray ini = file.readAll();
        file.close();
        ini.replace(rig->portName.toUtf8(), "SOCKET://127.0.0.1:1");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ini);
    }

    std::unique_ptr<EmulatorRig> rig;
    std::unique_ptr<WindowsContext> windows;

private:
    TempFiles m_files;
};

void Click(QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}
// On the box's indicator: a check box takes clicks on its indicator and text only.
void Click(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// One mechanism of each column of the mode codes: what the printer holds for normal print, where
// the slider shows it, a position to set, the mode and value bytes that must arrive, the value
// the printer then holds, and the check pattern's code.
struct MechanismCase {
    const char* mechanism;
    int readMode;       // q of normal print
    std::int32_t held;  // as the printer holds it
    int shownAt;        // slider position after the read
    int setAt;          // the position the user chooses
    const char* sent;   // mode and value bytes after the item's set head
    std::int32_t heldAfter;
    int patternMode;  // p of normal print
};

void PrintTo(const MechanismCase& c, std::ostream* os) {
    *os << c.mechanism;
}

class AlignmentByMechanism : public testing::TestWithParam<MechanismCase> {};

TEST_P(AlignmentByMechanism, ReadSetAndPrintSendTheMechanismsCodes) {
    const MechanismCase& c = GetParam();
    InkSetRig rig(QLatin1String(c.mechanism));
    const auto mode = static_cast<std::uint8_t>(c.readMode);
    rig.Hold(mode, c.held);
    const auto dialog = rig.Show();

    EXPECT_EQ(dialog->AdjustType(), 2);
    EXPECT_EQ(rig.TakeFrames(), QStringList{QStringLiteral("12 02 01 %1").arg(c.readMode, 2, 16, QLatin1Char('0'))});
    EXPECT_EQ(dialog->trckbrAdjust->value(), c.shownAt);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Print alignment"));
    EXPECT_TRUE(rig.TakeBoxes().isEmpty());

    dialog->trckbrAdjust->setValue(c.setAt);
    ASSERT_TRUE(dialog->btnSet->isEnabled());
    Click(dialog->btnSet);
    const QString readFrame = QStringLiteral("12 02 01 %1").arg(c.readMode, 2, 16, QLatin1Char('0'));
    EXPECT_EQ(rig.TakeFrames(),
              (QStringList{QStringLiteral("10 00 00"), QStringLiteral("11 02 01 ") + QLatin1String(c.sent),
                           QStringLiteral("10 00 01"), readFrame}));
    EXPECT_EQ(rig.Held(mode), c.heldAfter);
    EXPECT_EQ(dialog->trckbrAdjust->value(), c.setAt);  // read back
    EXPECT_EQ(rig.TakeBoxes(), QStringList{rig.text().SetPrinterSuccessI});
    EXPECT_EQ(dialog->btnClose->text(), rig.text().ParametersBtnReturn);
    EXPECT_TRUE(dialog->isVisible());

    Click(dialog->btnPrn);
    EXPECT_EQ(rig.TakeBoxes(), QStringList{rig.text().Adjust});
    EXPECT_EQ(rig.TakeFrames(), QStringList{QStringLiteral("10 10 01 %1").arg(c.patternMode, 2, 16, QLatin1Char('0'))});
}

// A100/A110 and A120 read ascending, A300 reads descending but prints ascending, the others
// descend; A200 and A400 hold the value doubled (21 reads as 10, -7 goes out as F2).
INSTANTIATE_TEST_SUITE_P(Table, AlignmentByMechanism,
                         testing::Values(MechanismCase{"A110", 0x01, 3, 13, 7, "01 FD", -3, 0x01},
                                         MechanismCase{"A120", 0x01, 5, 5, 12, "01 0C", 12, 0x01},
                                         MechanismCase{"A300", 0x02, -4, 6, 20, "02 0A", 10, 0x01},
                                         MechanismCase{"A400", 0x02, -20, 0, 19, "02 12", 18, 0x02},
                                         MechanismCase{"A200", 0x02, 21, 20, 3, "02 F2", -14, 0x02},
                                         MechanismCase{"A600", 0x02, 0, 10, 11, "02 01", 1, 0x02}),
                         [](const testing::TestParamInfo<MechanismCase>& param) {
                             return std::string(param.param.mechanism);
                         });

TEST(AlignmentDialog, ControlsByMechanism) {
    {
        InkSetRig rig(QStringLiteral("A100"));
        const auto dialog = rig.Show();
        EXPECT_TRUE(dialog->chkQuality->isVisible());
        EXPECT_FALSE(dialog->btnResult->isVisible());
        EXPECT_FALSE(dialog->cbbDPI->isVisible());
        EXPECT_EQ(dialog->chkNormal->text(), rig.text().NormalPrint2);
        EXPECT_EQ(dialog->trckbrAdjust->maximum(), 20);
        EXPECT_EQ(dialog->lblInfo->text(), QStringLiteral("Choose the print mode and print the check page. Find the "
                                                          "block whose vertical lines are straightest, move the slider "
                                                          "to its number and press Set."));
    }
    {
        InkSetRig rig(QStringLiteral("A600"));
        const auto dialog = rig.Show();
        EXPECT_FALSE(dialog->chkQuality->isVisible());
        EXPECT_FALSE(dialog->btnResult->isVisible());
        EXPECT_EQ(dialog->chkNormal->text(), rig.text().NormalPrint);
    }
    {
        InkSetRig rig(QStringLiteral("A120"));
        const auto dialog = rig.Show();
        EXPECT_TRUE(dialog->cbbDPI->isVisible());
        EXPECT_EQ(dialog->cbbDPI->x(), 5);
        EXPECT_EQ(dialog->cbbDPI->currentIndex(), -1);
        EXPECT_EQ(dialog->cbbDPI->placeholderText(), QStringLiteral("300DPI"));
        EXPECT_FALSE(dialog->chkDraft->isVisible());
        EXPECT_FALSE(dialog->chkNormal->isVisible());
        EXPECT_FALSE(dialog->chkQuality->isVisible());
        EXPECT_TRUE(dialog->btnResult->isVisible());
        EXPECT_EQ(dialog->trckbrAdjust->maximum(), 12);
    }
}

// On A120 the combo box chooses the mode (entry + 1); the fine tuning entries have 17 raw
// positions, the others 13; the written value is the position itself.
TEST(AlignmentDialog, A120ComboBoxAndRawPositions) {
    InkSetRig rig(QStringLiteral("A120"));
    rig.Hold(0x05, 14);
    rig.Hold(0x06, 2);
    rig.Hold(0x03, 9);
    const auto dialog = rig.Show();
    rig.TakeFrames();

    dialog->cbbDPI->setCurrentIndex(4);  // horizontal fine tuning
    EXPECT_EQ(dialog->AdjustType(), 5);
    EXPECT_EQ(rig.TakeFrames(), QStringList{QStringLiteral("12 02 01 05")});
    EXPECT_EQ(dialog->trckbrAdjust->maximum(), 16);
    EXPECT_EQ(dialog->trckbrAdjust->value(), 14);
    dialog->trckbrAdjust->setValue(16);
    Click(dialog->btnSet);
    EXPECT_EQ(rig.TakeFrames(), (QStringList{QStringLiteral("10 00 00"), QStringLiteral("11 02 01 05 10"),
                                             QStringLiteral("10 00 01"), QStringLiteral("12 02 01 05")}));
    EXPECT_EQ(rig.Held(0x05), 16);
    Click(dialog->btnResult);
    EXPECT_EQ(rig.TakeFrames(), QStringList{QStringLiteral("10 10 02 05")});

    dialog->cbbDPI->setCurrentIndex(5);  // vertical fine tuning: its check pattern is the horizontal one's
    EXPECT_EQ(rig.TakeFrames(), QStringList{QStringLiteral("12 02 01 06")});
    EXPECT_EQ(dialog->trckbrAdjust->value(), 2);
    Click(dialog->btnPrn);
    Click(dialog->btnResult);
    EXPECT_EQ(rig.TakeFrames(), (QStringList{QStringLiteral("10 10 01 05"), QStringLiteral("10 10 02 06")}));

    dialog->cbbDPI->setCurrentIndex(3);  // 2400 DPI
    EXPECT_EQ(rig.TakeFrames(), QStringList{QStringLiteral("12 02 01 03")});
    EXPECT_EQ(dialog->trckbrAdjust->maximum(), 12);
    EXPECT_EQ(dialog->trckbrAdjust->value(), 9);

    // The default button adds 10 to the default on A120 too.
    Click(dialog->btnDefault);
    EXPECT_EQ(dialog->trckbrAdjust->value(), 10);
    Click(dialog->btnSet);
    EXPECT_EQ(rig.TakeFrames()[1], QStringLiteral("11 02 01 03 0A"));
}

TEST(AlignmentDialog, PrintModeBoxesReadTheirMode) {
    InkSetRig rig(QStringLiteral("A100"));
    rig.Hold(0x00, -2);
    rig.Hold(0x02, 4);
    const auto dialog = rig.Show();
    rig.TakeFrames();

    Click(dialog->chkDraft);
    EXPECT_EQ(rig.TakeFrames(), QStringList{QStringLiteral("12 02 01 00")});
    EXPECT_TRUE(dialog->chkDraft->isChecked());
    EXPECT_FALSE(dialog->chkNormal->isChecked());
    EXPECT_EQ(dialog->AdjustType(), 1);
    EXPECT_EQ(dialog->trckbrAdjust->value(), 8);

    Click(dialog->chkQuality);
    EXPECT_EQ(rig.TakeFrames(), QStringList{QStringLiteral("12 02 01 02")});
    EXPECT_FALSE(dialog->chkDraft->isChecked());
    EXPECT_EQ(dialog->trckbrAdjust->value(), 14);

    // Unticking the chosen box reads nothing.
    Click(dialog->chkQuality);
    EXPECT_TRUE(rig.TakeFrames().isEmpty());
    EXPECT_EQ(dialog->AdjustType(), 3);
    EXPECT_TRUE(rig.TakeBoxes().isEmpty());
}

TEST(AlignmentDialog, CancelledPatternSendsNothing) {
    InkSetRig rig(QStringLiteral("A100"));
    const auto dialog = rig.Show();
    rig.TakeFrames();
    rig.windows->ui.answerBoxes = [](const QtUi::Box&) { return MsgResult::Cancel; };
    Click(dialog->btnPrn);
    EXPECT_EQ(rig.TakeBoxes(), QStringList{rig.text().Adjust});
    EXPECT_TRUE(rig.TakeFrames().isEmpty());
}

TEST(AlignmentDialog, BusyPrinterIsReportedAndNothingIsSent) {
    InkSetRig rig(QStringLiteral("A100"));
    const auto dialog = rig.Show();
    rig.TakeFrames();
    const std::int64_t until = rig.rig->clock.NowMs() + kLongAfterMs;
    rig.rig->printer->Modify([&](emu::PrinterState& state) { state.status.StartActivity(0x1F, until); });
    dialog->trckbrAdjust->setValue(3);
    Click(dialog->btnSet);
    Click(dialog->btnPrn);
    EXPECT_EQ(rig.TakeBoxes(), (QStringList{rig.text().WaitingForPrinterWork, rig.text().WaitingForPrinterWork}));
    EXPECT_TRUE(rig.TakeFrames().isEmpty());
    EXPECT_TRUE(dialog->isVisible());
}

// A pattern that does not reach the printer is reported and the dialog stays; a set that does
// not reach it is reported and the dialog closes.
TEST(AlignmentDialog, CommandsThatDoNotReachThePrinter) {
    InkSetRig rig(QStringLiteral("A100"));
    const auto dialog = rig.Show();
    rig.TakeFrames();
    rig.MovePrinterToDeadPort();
    Click(dialog->btnPrn);
    EXPECT_EQ(rig.TakeBoxes(), (QStringList{rig.text().Adjust, rig.text().SetPrinterFail}));
    EXPECT_TRUE(dialog->isVisible());
    dialog->trckbrAdjust->setValue(4);
    Click(dialog->btnSet);
    ASSERT_EQ(rig.windows->ui.answeredBoxes.size(), 1);
    EXPECT_EQ(rig.windows->ui.answeredBoxes[0].text, rig.text().SetPrinterFail);
    EXPECT_EQ(rig.windows->ui.answeredBoxes[0].icon, MsgIcon::Warning);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(rig.TakeFrames().isEmpty());
}

// A silent printer and a reply that ends before the value are failed reads: the slider stays
// where it was and the user is told, unless the menu turns the read-back warning off.
TEST(AlignmentDialog, UnreadableValue) {
    for (const int truncateTo : {-1, 7}) {
        InkSetRig rig(QStringLiteral("A100"));
        rig.Hold(0x01, 4);
        emu::FaultPlan fault;
        fault.onlyFor = Hex("1202");
        fault.silent = truncateTo < 0;
        fault.truncateTo = truncateTo;
        rig.rig->printer->SetFaults(fault);
        const auto dialog = rig.Show();
        EXPECT_EQ(dialog->trckbrAdjust->value(), 0) << truncateTo;
        ASSERT_EQ(rig.windows->ui.answeredBoxes.size(), 1) << truncateTo;
        EXPECT_EQ(rig.windows->ui.answeredBoxes[0].text, rig.text().PrinterStatusError);
        EXPECT_EQ(rig.windows->ui.answeredBoxes[0].caption, rig.text().ErrorTitle);
        EXPECT_EQ(rig.windows->ui.answeredBoxes[0].icon, MsgIcon::Warning);
    }
    InkSetRig quiet(QStringLiteral("A100"),
                    {{QStringLiteral("AffirmReadDisable=0"), QStringLiteral("AffirmReadDisable=1")}});
    emu::FaultPlan silent;
    silent.silent = true;
    quiet.rig->printer->SetFaults(silent);
    const auto dialog = quiet.Show();
    EXPECT_TRUE(quiet.TakeBoxes().isEmpty());
}

// A rule that gives fewer values than the slider has positions: a position without a value is
// refused with a message, and nothing is sent.
TEST(AlignmentDialog, PositionWithoutRuleValueIsRefused) {
    InkSetRig rig(QStringLiteral("A100"),
                  {{QStringLiteral("Min=-10\\rMax=10\\r"), QStringLiteral("Min=-10\\rMax=4\\r")}});
    const auto dialog = rig.Show();
    rig.TakeFrames();
    dialog->trckbrAdjust->setValue(15);
    Click(dialog->btnSet);
    ASSERT_EQ(rig.windows->ui.answeredBoxes.size(), 1);
    EXPECT_EQ(rig.windows->ui.answeredBoxes[0].text,
              QStringLiteral("The rule of [Print alignment] has no value for slider position 15.\r\nNothing was sent. "
                             "Please check the item's rule in the menu file."));
    EXPECT_EQ(rig.windows->ui.answeredBoxes[0].icon, MsgIcon::Error);
    EXPECT_TRUE(rig.TakeFrames().isEmpty());
    EXPECT_TRUE(dialog->isVisible());

    // The last position the rule covers still goes out.
    rig.TakeBoxes();
    dialog->trckbrAdjust->setValue(14);
    Click(dialog->btnSet);
    EXPECT_EQ(rig.TakeFrames()[1], QStringLiteral("11 02 01 01 04"));
    EXPECT_EQ(rig.TakeBoxes(), QStringList{rig.text().SetPrinterSuccessI});
}

// A set command longer than the printer's 80-byte buffer is refused with a message, and
// nothing is sent.
TEST(AlignmentDialog, CommandBeyondTheBufferIsRefused) {
    const QString longHead =
        QStringLiteral("SetInstruction=1B 1D 1E 11 02 01") + QStringLiteral(" 00").repeated(52) + QLatin1Char('\n');
    InkSetRig rig(QStringLiteral("A100"), {{QStringLiteral("SetInstruction=1B 1D 1E 11 02 01\n"), longHead}});
    const auto dialog = rig.Show();
    rig.TakeFrames();
    dialog->trckbrAdjust->setValue(12);
    Click(dialog->btnSet);
    ASSERT_EQ(rig.windows->ui.answeredBoxes.size(), 1);
    EXPECT_EQ(rig.windows->ui.answeredBoxes[0].text,
              QStringLiteral("The set command of [Print alignment] is longer than 80 bytes.\r\nNothing was sent. "
                             "Please check the item in the menu file."));
    EXPECT_TRUE(rig.TakeFrames().isEmpty());
    EXPECT_TRUE(dialog->isVisible());
}

// Writes the documentation's screenshot when PS_SCREENSHOT_DIR names a folder.
TEST(AlignmentDialog, Screenshot) {
    const QString folder = qEnvironmentVariable("PS_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "set PS_SCREENSHOT_DIR to write it";
    InkSetRig rig(QStringLiteral("A100"));
    rig.Hold(0x01, -3);
    const auto dialog = rig.Show();
    QApplication::processEvents();
    EXPECT_TRUE(dialog->grab().save(folder + QStringLiteral("/uInkSet.png")));
}

}  // namespace
}  // namespace ps
